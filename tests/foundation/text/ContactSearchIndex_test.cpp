#include "foundation/text/ContactSearchIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/text/ContactSearchUtils.h"

namespace zorva {
namespace {

using Tokens = std::vector<std::int32_t>;

struct Case {
  std::string sentence;
  std::uint32_t sentenceFlag;
  std::string query;
  std::uint32_t queryFlag;
  bool matches;
};

class ContactSearchIndexTest : public ::testing::Test {
 protected:
  bool matches(const Case& c) {
    index.removeAllSentences();
    index.addSentence(std::string_view(c.sentence), c.sentenceFlag, 42);
    return index.search(std::string_view(c.query), c.queryFlag) == Tokens{42};
  }
  ContactSearchIndex index;
};

TEST_F(ContactSearchIndexTest, MatchTable) {
  const std::vector<Case> cases = {
      // Spelling by whole syllables, initials and a mix; the buddy list's sentence flag 1024.
      {"张三", 1024, "zs", 2, true},
      {"张三", 1024, "zsan", 2, true},
      {"张三", 1024, "zhang", 2, true},
      {"张三", 1024, "zhangs", 2, true},
      {"张三", 1024, "zhangsan", 2, true},
      {"张三", 1024, "san", 2, true},
      {"张三", 1024, "ZS", 2, true},
      {"张三", 1024, "zhsan", 2, false},
      {"张三", 1024, "hang", 2, false},
      {"张三", 1024, "三", 1, true},
      // Keypad: digits of the initials and of the full spelling; off with flag 1024.
      {"张三", 0, "94", 4, true},
      {"张三", 0, "97", 4, true},
      {"张三", 0, "94264726", 4, true},
      {"张三", 0, "9426", 4, true},
      {"张三", 0, "98", 4, false},
      {"张三", 1024, "94", 4, false},
      {"张三", 1024, "97", 7, false},
      {"Li Lei", 0, "5534", 4, true},
      // Several readings.
      {"长", 0, "c", 2, true},
      {"长", 0, "chang", 2, true},
      {"长", 0, "z", 2, true},
      {"长", 0, "zh", 2, true},
      {"行长", 0, "hz", 2, true},
      {"行长", 0, "xingchang", 2, true},
      // Letter runs: flag 1 breaks before upper-case letters and lets the query skip words.
      {"ZhangSan", 1, "zs", 2, true},
      {"ZhangSan", 0, "zs", 2, false},
      {"ZhangSan", 0, "zhangs", 2, true},
      {"ABC", 1, "abc", 2, true},
      {"ABC", 1, "ac", 2, true},
      {"Li Xiao Long", 1, "ll", 2, true},
      {"Li Xiao Long", 0, "ll", 2, false},
      {"Li Xiao Long", 0, "xl", 2, true},
      {"Li Xiao Long", 0, "lxl", 2, true},
      // Flag 2: every character is a word.
      {"abc", 2, "abc", 2, true},
      {"abc", 2, "b", 2, true},
      {"abc", 0, "b", 2, false},
      // Digit words.
      {"800", 0, "80", 2, true},
      {"800", 0, "00", 2, false},
      {"800", 0, "80", 1, true},
      {"800", 0, "00", 1, true},
      {"800", 0, "800", 4, false},  // "0" is no keypad key: the flag becomes 0
      {"800", 0, "80", 6, true},
      // Query normalisation.
      {"zhang san", 0, "Zhang San", 3, false},
      {"zhang san", 0, "zhang san", 3, true},
      {"zhang san", 0, "ZHANG", 1, false},
      {"zhang san", 0, "ZHANG", 3, true},
      {"张三", 0, "12", 4, false},
      // Not split: text only.
      {"张三", 0x600, "zs", 3, false},
      {"张三", 0x600, "张三", 3, true},
      {"张三", 0x100, "张", 3, false},
      {"张三", 0x100, "zs", 3, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches(c), c.matches) << c.sentence << " (" << c.sentenceFlag << ") ? " << c.query << " ("
                                     << c.queryFlag << ")";
  }
}

TEST_F(ContactSearchIndexTest, TokensInOrderOnce) {
  index.addSentence(std::string_view("张三"), 1024, 7);
  index.addSentence(std::string_view("李四"), 1024, 3);
  index.addSentence(std::string_view("三毛"), 1024, 7);
  index.addSentence(std::string_view("王五"), 1024, 5);
  EXPECT_EQ(index.search(std::string_view("s"), 3), (Tokens{7, 3}));
  EXPECT_EQ(index.search(std::string_view(""), 3), (Tokens{7, 3, 5}));
  EXPECT_EQ(index.search(std::string_view(""), 0), Tokens{});
  EXPECT_EQ(index.search(std::string_view("xyz"), 3), Tokens{});
  index.removeAllSentences();
  EXPECT_EQ(index.search(std::string_view(""), 3), Tokens{});
  EXPECT_EQ(index.search(std::string_view("s"), 3), Tokens{});
}

TEST_F(ContactSearchIndexTest, SentenceWords) {
  SearchSentence sentence(u"Zhang三 7x", 0, 1);
  ASSERT_EQ(sentence.words().size(), 4u);
  EXPECT_EQ(sentence.words()[0].spellings, std::vector<std::string>{"zhang"});
  EXPECT_EQ(sentence.words()[1].spellings, std::vector<std::string>{"san"});
  EXPECT_TRUE(sentence.words()[2].isDigitWord);
  EXPECT_FALSE(sentence.allDigits());
  EXPECT_EQ(sentence.text(), u"zhang三 7x");
  EXPECT_TRUE(SearchSentence(u"12 34", 0, 1).allDigits());
  EXPECT_TRUE(SearchSentence(u"!?", 0, 1).allDigits());
  EXPECT_EQ(SearchSentence(std::u16string(u"ab\0cd", 5), 0, 1).text(), u"ab");
}

// The matching rules written out without any shortcut, to compare the index against.
bool naiveFrom(const SearchSentence& s, const std::string& q, bool keypad, std::size_t p, std::size_t w) {
  const auto& words = s.words();
  if (w >= words.size()) return false;
  auto same = [&](char a, char b) { return a == b || (keypad && CharacterMask::keypadDigit(a) == b); };
  const std::size_t rest = q.size() - p;
  const CharacterMask& initials = keypad ? words[w].keypadInitials : words[w].initials;
  if (initials.test(CharacterMask::classOf(q[p]))) {
    if (rest == 1) return true;
    CharacterMask tried;
    for (const std::string& sp : words[w].spellings) {
      if (!same(sp[0], q[p])) continue;
      if (sp.size() >= 2) {
        bool equal = true;
        for (std::size_t i = 0; i < std::min(rest, sp.size()); ++i) equal = equal && same(sp[i], q[p + i]);
        if (equal && (rest <= sp.size() || naiveFrom(s, q, keypad, p + sp.size(), w + 1))) return true;
      }
      const int cls = CharacterMask::classOf(keypad ? CharacterMask::keypadDigit(sp[0]) : sp[0]);
      if (!tried.test(cls)) {
        tried.set(cls);
        if (naiveFrom(s, q, keypad, p + 1, w + 1)) return true;
      }
    }
  }
  return (s.flag() & 1) && naiveFrom(s, q, keypad, p, w + 1);
}

bool naiveMatch(const SearchSentence& s, const std::string& q, bool keypad) {
  const CharacterMask& initials = keypad ? s.keypadInitials() : s.initials();
  if (!initials.test(CharacterMask::classOf(q[0]))) return false;
  if (s.flag() & 1) return naiveFrom(s, q, keypad, 0, 0);
  for (std::size_t w = 0; w < s.words().size(); ++w) {
    if (naiveFrom(s, q, keypad, 0, w)) return true;
  }
  return false;
}

TEST(SearchSentence, AgreesWithPlainRecursion) {
  std::mt19937 random(1234);
  const std::u16string alphabet = u"张三长行重大李aAbBhz19 ";
  const std::string queryAlphabet = "abchngsz2946";
  std::vector<std::uint8_t> memo;
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    for (int i = random() % 7; i > 0; --i) text += alphabet[random() % alphabet.size()];
    std::string query;
    for (int i = 1 + random() % 6; i > 0; --i) query += queryAlphabet[random() % queryAlphabet.size()];
    const SearchSentence sentence(text, random() % 4, 1);
    for (bool keypad : {false, true}) {
      ASSERT_EQ(sentence.matchWords(query, keypad, memo), naiveMatch(sentence, query, keypad))
          << query << " keypad " << keypad << " flag " << sentence.flag();
      for (std::size_t p = 0; p < query.size(); ++p) {
        for (std::size_t w = 0; w <= sentence.words().size(); ++w)
          ASSERT_EQ(sentence.matchFrom(query, keypad, p, w), naiveFrom(sentence, query, keypad, p, w))
              << query << " from " << p << " at word " << w << " keypad " << keypad << " flag " << sentence.flag();
      }
    }
  }
}

// matchFrom walks from one query position and one word: the words before it take no part, words
// follow each other without gaps unless the sentence lets the query skip them, and no word is left
// past the last one. The words of "张三 Li" are zhang, san, li.
TEST(SearchSentence, MatchFromStartsAtTheGivenPositionAndWord) {
  const SearchSentence plain(u"张三 Li", 0, 1);
  const SearchSentence skipping(u"张三 Li", SearchSentence::kBreakBeforeUpperAndSkipWords, 1);
  ASSERT_EQ(plain.words().size(), 3u);
  ASSERT_EQ(skipping.words().size(), 3u);
  const struct {
    const char* name;
    const SearchSentence& sentence;
    const char* query;
    bool keypad;
    std::size_t p, w;
    bool matches;
  } cases[] = {
      {"whole spellings from the second word", plain, "sanli", false, 0, 1, true},
      {"the first word is not san", plain, "sanli", false, 0, 0, false},
      {"initials from the first word", plain, "zsl", false, 0, 0, true},
      {"a prefix of the last spelling", plain, "zhangsanl", false, 0, 0, true},
      {"from the query's second character", plain, "xsl", false, 1, 1, true},
      {"from the query's second character, a word too early", plain, "xsl", false, 1, 0, false},
      {"a gap without skipping", plain, "zl", false, 0, 0, false},
      {"a gap the sentence lets the query skip", skipping, "zl", false, 0, 0, true},
      {"skipping to the last word", skipping, "li", false, 0, 0, true},
      {"keypad digits of san li", plain, "72654", true, 0, 1, true},
      {"keypad digits without keypad", plain, "72654", false, 0, 1, false},
      {"past the last word", plain, "l", false, 0, 3, false},
      {"the last word alone", plain, "l", false, 0, 2, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.sentence.matchFrom(c.query, c.keypad, c.p, c.w), c.matches) << c.name;
}

TEST(SearchSentence, WordSkippingStaysBoundedOnLongNames) {
  // Without remembering failures this walk visits about C(80, 40) paths.
  std::u16string text;
  for (int i = 0; i < 80; ++i) text += u"Ab";
  const SearchSentence sentence(text, 1, 1);
  ASSERT_EQ(sentence.words().size(), 80u);
  std::vector<std::uint8_t> memo;
  EXPECT_FALSE(sentence.matchWords(std::string(40, 'a') + "z", false, memo));
  EXPECT_TRUE(sentence.matchWords(std::string(40, 'a') + "b", false, memo));
}

TEST(ContactSearchIndex, SharedIndexRebuildAndSearch) {
  auto& index = ContactSearchIndex::shared();
  index.removeAllSentences();
  index.addSentence(std::string_view("张三"), 1024, 10001);
  index.addSentence(std::string_view("老张"), 1024, 10001);
  index.addSentence(std::string_view("李四"), 1024, 10002);
  EXPECT_EQ(index.search(std::string_view("zhang"), 3), Tokens{10001});
  EXPECT_EQ(index.search(std::string_view("LS"), 3), Tokens{10002});
  index.removeAllSentences();
  EXPECT_EQ(index.search(std::string_view(""), 3), Tokens{});
}

// The three entries of the process's one index, as the buddy list's search uses them.
TEST(ContactSearchUtilsTest, TheEntriesReachTheProcesssIndex) {
  Utils::removeAllSentences();
  Utils::addSentence(std::string_view("张三"), 1024, 7);
  Utils::addSentence(std::string_view("李四"), 1024, 8);
  EXPECT_EQ(Utils::search(std::string_view("zs"), 3), Tokens{7});
  EXPECT_EQ(ContactSearchIndex::shared().search(std::string_view("ls"), 3), Tokens{8});
  Utils::removeAllSentences();
  EXPECT_EQ(Utils::search(std::string_view("zs"), 3), Tokens{});
}

}  // namespace
}  // namespace zorva
