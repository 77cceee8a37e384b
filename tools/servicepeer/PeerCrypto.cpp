#include "tools/servicepeer/PeerCrypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

namespace zorva::servicepeer {

std::string rsaEncryptPkcs1(const std::string& modulus, const std::string& exponent, const std::string& plain) {
  std::string out;
  BIGNUM* n = BN_bin2bn(reinterpret_cast<const unsigned char*>(modulus.data()), static_cast<int>(modulus.size()), nullptr);
  BIGNUM* e = BN_bin2bn(reinterpret_cast<const unsigned char*>(exponent.data()), static_cast<int>(exponent.size()), nullptr);
  OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* enc = nullptr;
  if (n && e && builder && ctx && OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, n) == 1 &&
      OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, e) == 1 &&
      (params = OSSL_PARAM_BLD_to_param(builder)) != nullptr && EVP_PKEY_fromdata_init(ctx) == 1 &&
      EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) == 1 &&
      (enc = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr)) != nullptr && EVP_PKEY_encrypt_init(enc) == 1 &&
      EVP_PKEY_CTX_set_rsa_padding(enc, RSA_PKCS1_PADDING) == 1) {
    std::size_t length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
    if (EVP_PKEY_encrypt(enc, nullptr, &length, in, plain.size()) == 1) {
      out.resize(length);
      if (EVP_PKEY_encrypt(enc, reinterpret_cast<unsigned char*>(out.data()), &length, in, plain.size()) == 1) {
        out.resize(length);
      } else {
        out.clear();
      }
    }
  }
  EVP_PKEY_CTX_free(enc);
  EVP_PKEY_free(key);
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(builder);
  BN_free(n);
  BN_free(e);
  return out;
}

std::string randomBytes(std::size_t count) {
  std::string out(count, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count));
  return out;
}

}  // namespace zorva::servicepeer
