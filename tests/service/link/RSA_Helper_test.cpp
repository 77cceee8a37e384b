#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include "service/link/RSA_Helper.h"

namespace zorva {
namespace {

// Encrypts to the exported public key, as the service does.
std::string encryptTo(const std::string& n, const std::string& e, const std::string& plain) {
  BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()), static_cast<int>(n.size()), nullptr);
  BIGNUM* be = BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()), static_cast<int>(e.size()), nullptr);
  OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, bn);
  OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, be);
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_fromdata_init(ctx);
  EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
  EVP_PKEY_CTX* enc = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  EVP_PKEY_encrypt_init(enc);
  EVP_PKEY_CTX_set_rsa_padding(enc, RSA_PKCS1_PADDING);
  std::size_t length = 0;
  EVP_PKEY_encrypt(enc, nullptr, &length, reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  std::string out(length, '\0');
  EVP_PKEY_encrypt(enc, reinterpret_cast<unsigned char*>(out.data()), &length,
                   reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  out.resize(length);
  EVP_PKEY_CTX_free(enc);
  EVP_PKEY_free(key);
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(builder);
  BN_free(bn);
  BN_free(be);
  return out;
}

TEST(RSA_HelperTest, ExportsA512BitModulusAndExponentThree) {
  RSA_Helper helper;
  ASSERT_TRUE(helper.isValid());
  std::string n, e;
  helper.getPublicKey(n, e);
  EXPECT_EQ(n.size(), 64u);
  EXPECT_EQ(e, std::string("\x03", 1));
  EXPECT_NE(static_cast<unsigned char>(n[0]) & 0x80, 0);
  RSA_Helper other;
  std::string n2, e2;
  other.getPublicKey(n2, e2);
  EXPECT_NE(n, n2);  // the fixed seed only adds to the entropy
}

TEST(RSA_HelperTest, DecryptsOnlyA16ByteKey) {
  RSA_Helper helper;
  std::string n, e;
  helper.getPublicKey(n, e);
  struct Case {
    std::string plain;
    int expected;
  };
  const Case cases[] = {{std::string(16, '\x5a'), 16}, {std::string(15, 'a'), 0}, {std::string(17, 'a'), 0}};
  for (const auto& c : cases) {
    const std::string cipher = encryptTo(n, e, c.plain);
    std::string out = "unchanged";
    EXPECT_EQ(helper.decryptKey(reinterpret_cast<const std::uint8_t*>(cipher.data()), cipher.size(), out), c.expected);
    EXPECT_EQ(out, c.expected == 16 ? c.plain : "unchanged");
  }
  std::string garbage(64, '\x11');
  std::string out = "unchanged";
  EXPECT_EQ(helper.decryptKey(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size(), out), 0);
  EXPECT_EQ(helper.decryptKey(nullptr, 0, out), 0);
  EXPECT_EQ(out, "unchanged");
}

}  // namespace
}  // namespace zorva
