#include "foundation/text/ChatMarkup.h"

#include <gtest/gtest.h>

#include <regex>

namespace zorva {
namespace {

using Ranges = std::vector<TextRange>;

TEST(ChatMarkupTest, BuildsTags) {
  EXPECT_EQ(Utils::formatImageTag("u"), "[dyimg]u[/dyimg]");
  EXPECT_EQ(Utils::formatAudioTag("u"), "[dyimg][dysnd]u[/dysnd][/dyimg]");
}

TEST(ChatMarkupTest, ParsesPairedTags) {
  const struct {
    const char* name;
    std::string text;
    std::optional<Ranges> images;
  } cases[] = {
      {"voice note is a picture holding the sound tags", Utils::formatAudioTag("u"), Ranges{{7, 16}}},
      {"two pictures left to right", "[dyimg]ab[/dyimg] x [dyimg]c[/dyimg]", Ranges{{7, 2}, {27, 1}}},
      {"begin without end", "[dyimg]no end here", std::nullopt},
      {"end before begin is skipped", "[/dyimg][dyimg]a[/dyimg]", Ranges{{15, 1}}},
      {"nested begin belongs to content", "[dyimg]a[dyimg]b[/dyimg]", Ranges{{7, 9}}},
      {"empty content", "[dyimg][/dyimg]", Ranges{{7, 0}}},
      {"plain text", "hello", std::nullopt},
      {"tags are case-sensitive", "[DYIMG]a[/DYIMG]", std::nullopt},
      {"positions count UTF-16 units", "图片😀[dyimg]a[/dyimg]", Ranges{{11, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Utils::parseImageUrl(c.text), c.images) << c.name;

  EXPECT_EQ(Utils::parseSocialmsgTag("x[dyurl]y[/dyurl]"), (Ranges{{1, 16}}));
}

TEST(ChatMarkupTest, FirstElementAndMessageKind) {
  const struct {
    const char* name;
    std::string text;
    TextRange audio;
    TextRange action;
    int kind;
  } cases[] = {
      {"voice note", "  00:05  " + Utils::formatAudioTag("http://h/a.aud"), {23, 14}, {}, Utils::kMessageTypeAudio},
      {"picture", Utils::formatImageTag("p.jpg"), {}, {}, Utils::kMessageTypeImage},
      {"plain text", "hi /{01", {}, {}, Utils::kMessageTypeText},
      {"action then picture", "[dyset]2[/dyset][dyimg]p[/dyimg]", {}, {7, 1}, Utils::kMessageTypeText},
      {"sound end tag before begin", "[/dysnd][dysnd]a[/dysnd]", {}, {}, Utils::kMessageTypeText},
      {"empty sound element with picture", "[dyimg][dysnd][/dysnd][/dyimg]", {}, {}, Utils::kMessageTypeImage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TextRange audio = Utils::parseAudioUrl(c.text);
    EXPECT_EQ(audio.length, c.audio.length);
    if (c.audio.length) {
      EXPECT_EQ(audio, c.audio);
    }
    const TextRange action = Utils::parseActionStr(c.text);
    EXPECT_EQ(action.length, c.action.length);
    if (c.action.length) {
      EXPECT_EQ(action, c.action);
    }
    EXPECT_EQ(Utils::getMessageType(c.text), c.kind);
  }
  const std::string note = Utils::formatAudioTag("http://h/a.aud");
  EXPECT_EQ(Utils::substringForRange(note, Utils::parseAudioUrl(note)), "http://h/a.aud");
}

TEST(ChatMarkupTest, FindsWebAddresses) {
  const struct {
    std::string text;
    std::vector<std::string> found;
  } cases[] = {
      {"see www.abc.com and 3g.qq.com/x?a=1 ok", {"www.abc.com", "3g.qq.com/x?a=1"}},
      {"HTTPS://Example.org/path#frag", {"HTTPS://Example.org/path#frag"}},
      {"www2.site.cn,next", {"www2.site.cn"}},
      {"wap.a.b\\c`d 中文", {"wap.a.b\\c`d"}},
      {"http://localhost only", {}},
      {"no address here. www.", {}},
      {"x12g.a.b", {"12g.a.b"}},
      {"中文http://a.b中文", {"http://a.b"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> found;
    for (const auto& range : Utils::getUrlFromString(c.text)) found.push_back(Utils::substringForRange(c.text, range));
    EXPECT_EQ(found, c.found) << c.text;
  }
}

// The scanner must mean what the expression means: compare with a regex engine on many short texts.
TEST(ChatMarkupTest, AddressScannerAgreesWithTheExpression) {
  const std::regex expression(
      R"((http(s?)://|www[0-9]*\.|wap\.|[0-9]+g\.)([a-zA-Z0-9\-_]+)(\.[a-zA-Z0-9\-_]+)+[a-zA-Z0-9\-_.:/+%?&=#|;~!@$\^\\`]*)",
      std::regex::icase);
  const std::string alphabet = "hHtps:/wWa.9gG1-_ x?#%\\`";
  std::uint32_t seed = 12345;
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int length = 1 + static_cast<int>(seed % 24);
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245 + 12345;
      text.push_back(alphabet[(seed >> 16) % alphabet.size()]);
    }
    if (round % 5 == 0) text = "http://" + text;
    if (round % 7 == 0) text = "www." + text;
    std::vector<TextRange> expected;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it) {
      expected.push_back(TextRange{static_cast<std::size_t>(it->position()), static_cast<std::size_t>(it->length())});
    }
    ASSERT_EQ(Utils::getUrlFromString(text), expected) << text;
  }
}

TEST(ChatMarkupTest, SubStringBetweenTags) {
  const struct {
    std::string text;
    std::optional<std::string> between;
  } cases[] = {
      {"a<b>mid</B>z", "mid"},
      {"a<B>mid</b>z", std::nullopt},
      {"<b></b>", ""},
      {"<b>open", std::nullopt},
      {"none", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Utils::getSubString(c.text, "<b>", "</b>"), c.between) << c.text;
}

TEST(ChatMarkupTest, EscapesAndHexDigits) {
  EXPECT_EQ(Utils::escapeString("http://h/a b?x=1&y=中#f"), "http://h/a%20b?x=1&y=%E4%B8%AD#f");
  EXPECT_EQ(Utils::escapeString("\"<>\\^`{|}%[]~"), "%22%3C%3E%5C%5E%60%7B%7C%7D%[]~");
  EXPECT_EQ(Utils::escapeString(""), "");

  const struct {
    char16_t unit;
    int value;
  } digits[] = {{u'0', 0}, {u'9', 9}, {u'a', 10}, {u'f', 15}, {u'F', 15}, {u'A', 10}, {u'g', 103}, {u'G', 71}};
  for (const auto& d : digits) EXPECT_EQ(Utils::getIntFromChar(d.unit), d.value) << static_cast<int>(d.unit);
}

}  // namespace
}  // namespace zorva
