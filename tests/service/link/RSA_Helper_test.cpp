
#include <gtest/gtest.h>

#include "service/link/RSA_Helper.h"
#include "tools/servicepeer/PeerCrypto.h"

namespace zorva {
namespace {

std::string encryptTo(const std::string& n, const std::string& e, const std::string& plain) {
  return servicepeer::rsaEncryptPkcs1(n, e, plain);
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
