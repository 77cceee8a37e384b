#include "foundation/text/WordFilterWrapper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Text.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

// A word-list file's bytes: UTF-16LE, optionally with a byte-order mark.
std::string listBytes(const std::u16string& content, bool byteOrderMark = false) {
  std::string bytes;
  if (byteOrderMark) bytes += "\xFF\xFE";
  for (char16_t unit : content) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

class WordFilterTest : public ::testing::Test {
 protected:
  std::unique_ptr<WordFilterWrapper> loaded(const std::u16string& content, bool byteOrderMark = false) {
    const auto path = dir / "HighKWordlist.txt";
    test::writeWholeFile(path, listBytes(content, byteOrderMark));
    auto wrapper = std::make_unique<WordFilterWrapper>();
    EXPECT_TRUE(wrapper->loadFromFilter(path.string()));
    return wrapper;
  }
  std::vector<std::u16string> words(const WordFilterWrapper& wrapper) {
    auto list = wrapper.wordFilter().list();
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < list->wordCount(); ++i) out.emplace_back(list->word(i));
    return out;
  }
  test::TempDir dir;
};

TEST_F(WordFilterTest, MaskTable) {
  struct Case {
    std::u16string list;
    std::string text;
    std::string filtered;
  };
  const std::vector<Case> cases = {
      {u"Abc", "xxABCxx", "xx***xx"},
      {u"Abc\r\n", "xxABCxx", "xx***xx"},
      {u"abc\r", "abcabc", "******"},
      {u"ab\nbc", "abc", "**c"},
      {u"ab\nabc", "abcd", "***d"},
      {u"abc\nab", "abxd", "**xd"},
      {u"a\nab\nb", "ac", "*c"},  // every listed word is found, whatever the list's order
      {u"a\nab\nb", "ab", "**"},
      {u"a\nab\nb", "cab", "c**"},
      {u"aa\nab\nac\nb\nba", "ad", "ad"},
      {u"ä", "Ä", "Ä"},
      {u"ä", "xäy", "x*y"},
      {u"敏感\n词", "这是敏感词吗", "这是***吗"},
      {u"x y", "ax yb", "a***b"},
      {u"abc", "ab", "ab"},
      {u"abc", "", ""},
  };
  for (const Case& c : cases) {
    auto wrapper = loaded(c.list);
    EXPECT_EQ(wrapper->filter(c.text, u'*'), c.filtered) << c.text;
    EXPECT_EQ(wrapper->needFilter(c.text), c.filtered != c.text) << c.text;
  }
}

TEST_F(WordFilterTest, MaskZeroOnlyDetects) {
  auto wrapper = loaded(u"ab\ncd");
  std::u16string text = u"xxabcd";
  EXPECT_TRUE(wrapper->wordFilter().maskWords(text, 0));
  EXPECT_EQ(text, u"xxabcd");
  EXPECT_EQ(wrapper->filter("xxabcd", 0), "xxabcd");
}

TEST_F(WordFilterTest, FileFormsLoadTheSameWords) {
  const std::vector<std::u16string> expected = {u"abc", u"b c", u"def"};
  EXPECT_EQ(words(*loaded(u"ABC\nb c\ndef")), expected);
  EXPECT_EQ(words(*loaded(u"\r\n\r\nABC\r\n\r\nb c\r\ndef\r\n", true)), expected);
  EXPECT_EQ(words(*loaded(u"def\rABC\r\rb c", true)), expected);
  // An odd trailing byte is dropped.
  const auto path = dir / "odd.txt";
  test::writeWholeFile(path, listBytes(u"abc\ndef") + "x");
  WordFilterWrapper odd;
  ASSERT_TRUE(odd.loadFromFilter(path.string()));
  EXPECT_EQ(words(odd), (std::vector<std::u16string>{u"abc", u"def"}));
}

TEST_F(WordFilterTest, LineLengthLimit) {
  const std::u16string longest(WordFilterList::kMaxWordLength, u'q');
  const std::u16string tooLong(WordFilterList::kMaxWordLength + 1, u'r');
  auto wrapper = loaded(u"a\n" + longest + u"\n" + tooLong + u"\nz");
  const auto list = words(*wrapper);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].size(), WordFilterList::kMaxWordLength);
  EXPECT_FALSE(wrapper->needFilter("rrr"));
}

TEST_F(WordFilterTest, FailedLoadKeepsTheList) {
  auto wrapper = loaded(u"abc");
  EXPECT_FALSE(wrapper->loadFromFilter((dir / "missing.txt").string()));
  EXPECT_FALSE(wrapper->loadFromFilter(dir.path().string()));  // a folder cannot be read
  EXPECT_TRUE(wrapper->needFilter("xabc"));

  WordFilterWrapper fresh;
  EXPECT_FALSE(fresh.loadFromFilter((dir / "missing.txt").string()));
  EXPECT_FALSE(fresh.needFilter("abc"));
  EXPECT_EQ(fresh.filter("abc", u'*'), "abc");
}

TEST_F(WordFilterTest, ReloadWhileScanning) {
  auto loadedWrapper = loaded(u"abc");
  WordFilterWrapper& wrapper = *loadedWrapper;
  const auto first = dir / "first.txt";
  const auto second = dir / "second.txt";
  test::writeWholeFile(first, listBytes(u"abc\nzzz"));
  test::writeWholeFile(second, listBytes(u"abc\nyyy"));
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> scanners;
  for (int i = 0; i < 4; ++i) {
    scanners.emplace_back([&] {
      while (!stop) {
        if (wrapper.filter("1abc2abc3", u'*') != "1***2***3") ++wrong;
      }
    });
  }
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(wrapper.loadFromFilter((i % 2 ? first : second).string()));
  stop = true;
  for (auto& t : scanners) t.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace zorva
