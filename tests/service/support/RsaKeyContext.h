#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "service/link/RSA_Helper.h"
#include "service/link/ZTcp.h"

namespace zorva::testing {

// A link context with a fresh key pair of its own, as a network centre holds for one selection:
// it hands out the public key and decrypts the link key the peer sends back. The rest does
// nothing unless a test overrides it.
class RsaKeyContext : public ZTcpContext {
 public:
  RsaKeyContext() { rsa.getPublicKey(n, e); }
  std::string eND() const override { return e; }
  std::string nND() const override { return n; }
  std::string DecodeRc4(std::string_view encrypted) override {
    std::string key;
    rsa.decryptKey(reinterpret_cast<const std::uint8_t*>(encrypted.data()), encrypted.size(), key);
    return key;
  }
  int currentNetType() const override { return 1; }
  void setNetMediaType(int) override {}
  void keyExchangeFailed() override {}
  void keyExchanged() override {}

  RSA_Helper rsa;
  std::string n, e;
};

}  // namespace zorva::testing
