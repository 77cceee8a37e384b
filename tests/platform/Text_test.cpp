#include "platform/Text.h"

#include <gtest/gtest.h>

namespace zorva::text {
namespace {

TEST(Text, Utf16LengthsAndRoundTrips) {
  struct Case {
    std::string utf8;
    std::size_t units;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"频道", 2},
      {"a\xF0\x9F\x98\x80z", 4},  // an emoji is a surrogate pair
      {"\xC3\xA9t\xC3\xA9", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16Length(c.utf8), c.units) << c.utf8;
    EXPECT_EQ(toUtf16(c.utf8).size(), c.units) << c.utf8;
    EXPECT_EQ(toUtf8(toUtf16(c.utf8)), c.utf8) << c.utf8;
  }
}

TEST(Text, InvalidInputBecomesReplacementCharacters) {
  EXPECT_EQ(toUtf16("a\xFFz"), (std::u16string{u'a', 0xFFFD, u'z'}));
  EXPECT_EQ(toUtf16("\xE9\xA2"), (std::u16string{0xFFFD, 0xFFFD}));       // truncated sequence
  EXPECT_EQ(toUtf16("\xC0\xAF"), (std::u16string{0xFFFD, 0xFFFD}));       // overlong slash
  EXPECT_EQ(toUtf16("\xED\xA0\x80"), (std::u16string{0xFFFD, 0xFFFD, 0xFFFD}));  // encoded surrogate
  EXPECT_EQ(toUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}

TEST(Text, SubstringsCountUtf16UnitsAndClamp) {
  EXPECT_EQ(substringUtf16("频道ab", 1, 2), "道a");
  EXPECT_EQ(substringUtf16("abc", 1, 100), "bc");
  EXPECT_EQ(substringUtf16("abc", 5, 1), "");
  EXPECT_EQ(substringUtf16("a\xF0\x9F\x98\x80z", 1, 2), "\xF0\x9F\x98\x80");
  EXPECT_EQ(substringUtf16("a\xF0\x9F\x98\x80z", 1, 1), "\xEF\xBF\xBD");
}

TEST(Text, AsciiCaseFoldingLeavesOtherLettersAlone) {
  EXPECT_EQ(asciiLower("HeLLo ÉCOLE"), "hello École");
  EXPECT_EQ(asciiUpper("dyimg"), "DYIMG");
  EXPECT_TRUE(equalsIgnoringAsciiCase("Content-Type", "content-type"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("abc", "abcd"));
  EXPECT_EQ(findIgnoringAsciiCase("xx[DYIMG]yy", "[dyimg]"), 2u);
  EXPECT_EQ(findIgnoringAsciiCase("abc", "z"), std::string_view::npos);
  EXPECT_EQ(findIgnoringAsciiCase("abc", ""), 0u);
}

}  // namespace
}  // namespace zorva::text
