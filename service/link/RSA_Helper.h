#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace zorva {

// The client's RSA key pair of the key exchange: 512 bits, public exponent 3, as the service expects.
class RSA_Helper {
 public:
  // Generates the key pair, again until the library's key check accepts it.
  RSA_Helper();
  ~RSA_Helper();
  RSA_Helper(const RSA_Helper&) = delete;
  RSA_Helper& operator=(const RSA_Helper&) = delete;

  bool isValid() const { return key_ != nullptr; }
  // Big-endian unsigned bytes without leading zeros.
  void getPublicKey(std::string& modulus, std::string& exponent) const;
  // PKCS #1 v1.5 private decryption: 16 with the 16 bytes in `output`; 0, `output` untouched, otherwise.
  int decryptKey(const std::uint8_t* input, std::size_t length, std::string& output) const;

 private:
  EVP_PKEY* key_ = nullptr;
};

}  // namespace zorva
