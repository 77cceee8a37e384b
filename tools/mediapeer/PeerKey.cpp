#define OPENSSL_SUPPRESS_DEPRECATED
#include "tools/mediapeer/PeerKey.h"

#include <openssl/bn.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <vector>

namespace zorva::mediapeer {

std::string seal_to_client(const std::string& modulus, const std::string& exponent, const std::string& plain) {
  if (modulus.empty() || exponent.empty()) return {};
  RSA* rsa = RSA_new();
  BIGNUM* n = BN_bin2bn(reinterpret_cast<const unsigned char*>(modulus.data()), static_cast<int>(modulus.size()), nullptr);
  BIGNUM* e =
      BN_bin2bn(reinterpret_cast<const unsigned char*>(exponent.data()), static_cast<int>(exponent.size()), nullptr);
  if (!rsa || !n || !e || RSA_set0_key(rsa, n, e, nullptr) != 1) {
    BN_free(n);
    BN_free(e);
    RSA_free(rsa);
    return {};
  }
  std::vector<unsigned char> out(static_cast<std::size_t>(RSA_size(rsa)));
  const int written = RSA_public_encrypt(static_cast<int>(plain.size()), reinterpret_cast<const unsigned char*>(plain.data()),
                                         out.data(), rsa, RSA_PKCS1_PADDING);
  RSA_free(rsa);
  if (written <= 0) return {};
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(written));
}

std::string random_key(std::size_t count) {
  std::string key(count, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(count));
  return key;
}

}  // namespace zorva::mediapeer
