#include "foundation/digest/Digest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>

#include "foundation/digest/Md5Context.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

std::string opensslMd5(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0x0f]);
  }
  return hex;
}

TEST(DigestTest, PublishedVectors) {
  struct Case {
    std::string text;
    std::string sha1;
    std::optional<std::string> md5;
  };
  const Case cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "900150983cd24fb0d6963f7d28e17f72"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709", std::nullopt},
      {"message digest", "c12252ceda8be8994d5fa0290a47231c1d16aae3", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "50abf5706a150990a08b2c5ea40fa0e585554732", "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utils::getSHA1Hashed(c.text), c.sha1);
    EXPECT_EQ(Utils::strMd5(c.text), c.md5);
  }
}

TEST(DigestTest, NonAsciiTextCoversOnlyAsManyBytesAsUtf16Units) {
  // "密码" is two UTF-16 units but six UTF-8 bytes: only the first two bytes are digested.
  const std::string text = "密码";
  EXPECT_EQ(Utils::getSHA1Hashed(text), Utils::getSHA1Hashed(text.substr(0, 2)));
  EXPECT_EQ(Utils::strMd5(text), opensslMd5(text.substr(0, 2)));
  EXPECT_NE(Utils::getSHA1Hashed(text), Utils::getSHA1Hashed(text.substr(0, 3)));
}

TEST(Md5ContextTest, MatchesOpenSslForAnyChunking) {
  std::mt19937 random(7);
  for (std::size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u, 10000u}) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    Md5Context context;
    for (std::size_t at = 0; at < size;) {
      const std::size_t piece = std::min<std::size_t>(size - at, 1 + random() % 97);
      context.add(bytes.data() + at, piece);
      at += piece;
    }
    EXPECT_EQ(context.hex(), "") << "not finished yet";
    context.finish();
    EXPECT_EQ(context.hex(), opensslMd5(bytes)) << size;
    context.add("more", 4);
    context.finish();
    EXPECT_EQ(context.hex(), opensslMd5(bytes)) << "adding after finish is ignored";
  }
}

TEST(DigestTest, FileMd5ReadsInPiecesAndTreatsUnreadableAsEmpty) {
  test::TempDir dir;
  for (std::size_t size : {0u, 8191u, 8192u, 8193u, 3 * 8192u}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    const auto path = dir / ("f" + std::to_string(size));
    test::writeWholeFile(path, bytes);
    EXPECT_EQ(Utils::fileMd5(path), opensslMd5(bytes)) << size;
  }
  EXPECT_EQ(Utils::fileMd5(dir / "missing"), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Utils::fileMd5(""), std::nullopt);
}

}  // namespace
}  // namespace zorva
