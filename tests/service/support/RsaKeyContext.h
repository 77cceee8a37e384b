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
  RsaKeyContext() { rsa->getPublicKey(n, e); }
  std::shared_ptr<const RSA_Helper> linkKey() const override { return rsa; }
  int currentNetType() const override { return 1; }
  void setNetMediaType(int) override {}
  void keyExchangeFailed() override {}
  void keyExchanged() override {}

  std::shared_ptr<RSA_Helper> rsa = std::make_shared<RSA_Helper>();
  std::string n, e;
};

}  // namespace zorva::testing
