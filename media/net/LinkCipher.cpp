#define OPENSSL_SUPPRESS_DEPRECATED
#include "media/net/LinkCipher.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rc4.h>
#include <openssl/rsa.h>

#include <mutex>

namespace zorva::media {

struct link_rc4::state {
  RC4_KEY key;
};

link_rc4::link_rc4() : state_(std::make_unique<state>()) {}
link_rc4::~link_rc4() { clear(); }

void link_rc4::set_key(const std::string& key) {
  RC4_set_key(&state_->key, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
  keyed_ = true;
}

void link_rc4::clear() {
  OPENSSL_cleanse(&state_->key, sizeof state_->key);
  keyed_ = false;
}

void link_rc4::apply(std::uint8_t* data, std::size_t length) {
  if (length > 0) RC4(&state_->key, length, data, data);
}

namespace {

EVP_PKEY* generate() {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  BIGNUM* e = BN_new();
  EVP_PKEY* key = nullptr;
  if (ctx != nullptr && e != nullptr && BN_set_word(e, 3) == 1 && EVP_PKEY_keygen_init(ctx) == 1 &&
      EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 512) == 1 && EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e) == 1) {
    if (EVP_PKEY_keygen(ctx, &key) != 1) key = nullptr;
  }
  BN_free(e);
  EVP_PKEY_CTX_free(ctx);
  return key;
}

std::string number(EVP_PKEY* key, const char* name) {
  BIGNUM* n = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &n) != 1) return {};
  std::string out(static_cast<std::size_t>(BN_num_bytes(n)), '\0');
  BN_bn2bin(n, reinterpret_cast<unsigned char*>(out.data()));
  BN_free(n);
  return out;
}

}  // namespace

const static_rsa* static_rsa::instance() {
  static std::once_flag once;
  static static_rsa* made = nullptr;
  std::call_once(once, [] {
    EVP_PKEY* key = generate();
    if (key == nullptr) return;
    made = new static_rsa();
    made->key_ = key;
    made->modulus_ = number(key, OSSL_PKEY_PARAM_RSA_N);
    made->exponent_ = number(key, OSSL_PKEY_PARAM_RSA_E);
  });
  return made;
}

static_rsa::~static_rsa() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

std::optional<std::string> static_rsa::open(const std::string& sealed) const {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, static_cast<EVP_PKEY*>(key_), nullptr);
  std::optional<std::string> out;
  std::size_t length = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
  if (ctx != nullptr && EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1) {
    // Explicit failure on a bad padding rather than a random key.
    EVP_PKEY_CTX_ctrl_str(ctx, "rsa_pkcs1_implicit_rejection", "0");
    if (EVP_PKEY_decrypt(ctx, nullptr, &length, in, sealed.size()) == 1) {
      std::string plain(length, '\0');
      if (EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(plain.data()), &length, in, sealed.size()) == 1) {
        plain.resize(length);
        out = std::move(plain);
      }
    }
  }
  EVP_PKEY_CTX_free(ctx);
  return out;
}

}  // namespace zorva::media
