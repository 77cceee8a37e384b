#include "foundation/text/PinyinTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "foundation/text/PinyinSortingKey.h"

namespace zorva {
namespace {

std::vector<std::string> all(char16_t unit) {
  std::vector<std::string_view> views;
  PinyinTable::allSyllables(unit, views);
  return {views.begin(), views.end()};
}

TEST(PinyinTable, WholeTableInvariants) {
  std::size_t entries = 0;
  for (int c = PinyinTable::kFirstCodePoint; c <= PinyinTable::kLastCodePoint; ++c) {
    const std::uint32_t word = PinyinTable::word(static_cast<char16_t>(c));
    EXPECT_EQ(word >> 30, 0u) << std::hex << c;
    for (int group = 0; group < 3; ++group) EXPECT_LT((word >> (10 * group)) & 0x3FF, 417u) << std::hex << c;
    if (c >= 0x9FA6) {
      EXPECT_EQ(word, 0u) << std::hex << c;
    }
    if (word != 0) {
      ++entries;
      EXPECT_FALSE(PinyinTable::firstSyllable(static_cast<char16_t>(c)).empty()) << std::hex << c;
    }
  }
  EXPECT_GT(entries, 20000u);
  EXPECT_EQ(PinyinTable::syllable(1), "a");
  EXPECT_EQ(PinyinTable::syllable(416), "zuo");
  EXPECT_EQ(PinyinTable::syllable(0), "");
  EXPECT_EQ(PinyinTable::syllable(417), "");
}

TEST(PinyinTable, FixedRows) {
  struct Row {
    char16_t unit;
    std::uint32_t word;
    std::vector<std::string> syllables;
  };
  const std::vector<Row> rows = {
      {u'一', 370, {"yi"}},
      {u'丁', 71 | 397u << 10, {"ding", "zheng"}},
      {u'三', 287, {"san"}},
      {u'中', 399, {"zhong"}},
      {u'大', 57 | 58u << 10, {"da", "dai"}},
      {u'寽', 189u << 10, {"luo"}},
      {u'张', 392, {"zhang"}},
      {u'率', 306u << 10 | 311u << 20, {"shuai", "shuo"}},
      {u'行', 358 | 116u << 10 | 121u << 20, {"xing", "hang", "heng"}},
      {u'重', 399 | 39u << 10, {"zhong", "chong"}},
      {u'长', 392 | 33u << 10, {"zhang", "chang"}},
      {u'龥', 378, {"yue"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.unit));
    EXPECT_EQ(PinyinTable::word(row.unit), row.word);
    EXPECT_TRUE(PinyinTable::hasEntry(row.unit));
    EXPECT_EQ(PinyinTable::firstSyllable(row.unit), row.syllables.front());
    EXPECT_EQ(all(row.unit), row.syllables);
  }
}

TEST(PinyinTable, CodeUnitsWithoutEntry) {
  for (char16_t unit : {u'\x4DFF', u'\x9FA6', u'\x9FBE', u'\x9FBF', u'A', u'\0', u'\xFFFF'}) {
    EXPECT_FALSE(PinyinTable::hasEntry(unit)) << static_cast<int>(unit);
    EXPECT_TRUE(PinyinTable::firstSyllable(unit).empty());
    EXPECT_TRUE(all(unit).empty());
  }
}

TEST(PinyinSortingKey, Vectors) {
  struct Case {
    std::u16string name;
    std::string key;
  };
  const std::vector<Case> cases = {
      {u"", ""},
      {u"Tom", " T` o` m`"},
      {u"张三", "zhang_ `san_\t`"},
      {u"行", "xing_L`"},
      {u"一", "yi_\xE2\x90\x80`"},     // low byte 0x00 never becomes a NUL
      {u"\x9FA6", " \xC2\xA6`"},       // a Chinese character without entry: space, byte, accent
      {u"é", " \xC3\xA9`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utils::getPinyinSortingKeyOfHanziString(c.name), c.key);
  }
  EXPECT_EQ(Utils::getPinyinSortingKeyOfHanziString(std::string_view("张三")), "zhang_ `san_\t`");
}

TEST(PinyinSortingKey, OrdersNamesByPinyin) {
  const std::vector<std::string> names = {"赵六", "张三", "Tom", "李四", "王五", "阿明", "陈七", "张伟", "长城"};
  auto lessIgnoringCase = [](const std::string& a, const std::string& b) {
    const std::string ka = Utils::getPinyinSortingKeyOfHanziString(std::string_view(a));
    const std::string kb = Utils::getPinyinSortingKeyOfHanziString(std::string_view(b));
    for (std::size_t i = 0; i < ka.size() && i < kb.size(); ++i) {
      const int x = std::tolower(static_cast<unsigned char>(ka[i]));
      const int y = std::tolower(static_cast<unsigned char>(kb[i]));
      if (x != y) return x < y;
    }
    return ka.size() < kb.size();
  };
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end(), lessIgnoringCase);
  // Latin names first (their keys start with a space), then by first syllable; 长 reads zhang.
  const std::vector<std::string> expected = {"Tom", "阿明", "陈七", "李四", "王五", "张三", "张伟", "长城", "赵六"};
  EXPECT_EQ(sorted, expected);
}

}  // namespace
}  // namespace zorva
