#define OPENSSL_SUPPRESS_DEPRECATED
#include "tools/mediapeer/PeerKey.h"

#include <openssl/bn.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <utility>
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

void PeerRc4::key(const std::string& k) {
  for (int n = 0; n < 256; ++n) s_[n] = static_cast<std::uint8_t>(n);
  std::uint8_t j = 0;
  for (std::size_t n = 0; n < 256; ++n) {
    j = static_cast<std::uint8_t>(j + s_[n] + static_cast<std::uint8_t>(k[n % k.size()]));
    std::swap(s_[n], s_[j]);
  }
  i_ = j_ = 0;
  keyed_ = !k.empty();
}

void PeerRc4::apply(std::uint8_t* data, std::size_t length) {
  for (std::size_t n = 0; n < length; ++n) {
    i_ = static_cast<std::uint8_t>(i_ + 1);
    j_ = static_cast<std::uint8_t>(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    data[n] ^= s_[static_cast<std::uint8_t>(s_[i_] + s_[j_])];
  }
}

}  // namespace zorva::mediapeer
