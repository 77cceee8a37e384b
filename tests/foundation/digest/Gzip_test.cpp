#include "foundation/digest/Gzip.h"

#include <gtest/gtest.h>

#include "tests/support/Compression.h"

namespace zorva {
namespace {

using test::gzipFile;

std::string sampleText() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the log\r\n";
  return text;
}

TEST(GzipTest, DeflateMakesZlibStreamThatInflatesBack) {
  const std::string input = sampleText();
  const auto packed = gzipDeflate(input);
  ASSERT_TRUE(packed);
  ASSERT_GE(packed->size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>((*packed)[0]), 0x78);
  EXPECT_LT(packed->size(), input.size());
  EXPECT_EQ(gzipInflate(*packed), input);
}

TEST(GzipTest, GzipAndZlibFormsInflateAlike) {
  const std::string input = sampleText();
  EXPECT_EQ(gzipInflate(gzipFile(input)), input);
  EXPECT_EQ(gzipInflate(*gzipDeflate(input)), input);
}

TEST(GzipTest, BadInputGivesNothingNeverPartialResult) {
  const std::string packed = *gzipDeflate(sampleText());
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"cut short", packed.substr(0, packed.size() / 2)},
      {"missing trailer", packed.substr(0, packed.size() - 2)},
      {"one byte", "x"},
      {"not compressed", "plain text that is not a zlib stream"},
      {"corrupt body", [&] { std::string d = packed; d[d.size() / 2] ^= 0x55; return d; }()},
  };
  for (const auto& c : cases) EXPECT_EQ(gzipInflate(c.data), std::nullopt) << c.name;
}

TEST(GzipTest, EmptyInputComesBackEmpty) {
  EXPECT_EQ(gzipInflate(""), std::string());
  EXPECT_EQ(gzipDeflate(""), std::string());
}

TEST(GzipTest, HighlyCompressedInputInflatesCompletelyWithinTheLimit) {
  const std::string zeros(8 * 1024 * 1024, '\0');
  const auto packed = gzipDeflate(zeros);
  ASSERT_TRUE(packed);
  EXPECT_LT(packed->size(), 20000u);
  EXPECT_EQ(gzipInflate(*packed), zeros);
}

TEST(GzipTest, OutputBeyondTheLimitIsRefused) {
  const std::string zeros(100000, '\0');
  const auto packed = *gzipDeflate(zeros);
  EXPECT_EQ(gzipInflate(packed, zeros.size()), zeros) << "exactly at the limit";
  EXPECT_EQ(gzipInflate(packed, zeros.size() - 1), std::nullopt);
  EXPECT_EQ(gzipInflate(packed, 10), std::nullopt);
}

}  // namespace
}  // namespace zorva
