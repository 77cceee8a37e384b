#include <gtest/gtest.h>

#include <string>

#include "protocol/messages/im/SystemNotice.h"

namespace zorva {
namespace {

// Stands in for the version converter: "a.b.c" -> a*10^12 + b*10^6 + c, anything else 0.
std::int64_t versionToInt(std::optional<std::string_view> text) {
  if (!text) return 0;
  std::int64_t parts[3] = {0, 0, 0};
  int part = 0;
  for (char c : *text) {
    if (c == '.') {
      if (++part > 2) return 0;
    } else if (c >= '0' && c <= '9') {
      parts[part] = parts[part] * 10 + (c - '0');
    }
  }
  return part == 2 ? parts[0] * 1000000000000 + parts[1] * 1000000 + parts[2] : 0;
}

const std::int64_t kClient = versionToInt("2.1.5");

std::optional<SystemNotice> read(const std::string& text) {
  pb::SystemMessageInfo2Notify notify;
  notify.set_id(1);
  notify.set_message(text);
  return SystemNotice::fromNotify(notify, kClient, versionToInt);
}

std::string markup(const char* platform, const char* from, const char* to, const char* extra = "") {
  std::string text = std::string("<platform>") + platform + "</platform><from_version>" + from + "</from_version>";
  if (to != nullptr) text += std::string("<to_version>") + to + "</to_version>";
  return text + "<content><message>hello</message></content>" + extra;
}

TEST(SystemNotice, ElementReader) {
  EXPECT_EQ(SystemNotice::findXmlTag("a<t>x</t>", "<t>", "</t>"), "x");
  EXPECT_EQ(SystemNotice::findXmlTag("<t></t>", "<t>", "</t>"), std::nullopt);
  EXPECT_EQ(SystemNotice::findXmlTag("</t><t>x", "<t>", "</t>"), std::nullopt);
  EXPECT_EQ(SystemNotice::findXmlTag("<t>x", "<t>", "</t>"), std::nullopt);
  EXPECT_EQ(SystemNotice::findXmlTag(std::nullopt, "<t>", "</t>"), std::nullopt);
  EXPECT_EQ(SystemNotice::findXmlTag("<t><t>x</t></t>", "<t>", "</t>"), "<t>x");  // no nesting
}

TEST(SystemNotice, PlatformAndVersionRule) {
  struct Case { std::string text; bool stored; };
  const Case cases[] = {
      {markup("all", "2.1.5", nullptr), true},
      {markup("iphone", "1.0.0", "2.1.5"), true},
      {markup("iphone", "1.0.0", "2.1.4"), false},
      {markup("iphone", "2.1.6", nullptr), false},
      {markup("iphone", "2.1", "3.0.0"), true},   // two parts count as 0
      {markup("iphone", "1.0.0", "3.0"), true},   // no upper bound
      {markup("iPhone", "1.0.0", nullptr), false},
      {markup("android", "1.0.0", nullptr), false},
      {"<platform>all</platform><from_version>1.0.0</from_version><message>x</message><content>c</content>", false},
      {"<platform>all</platform><content><message>x</message></content>", false},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text).has_value(), c.stored) << c.text;
  pb::SystemMessageInfo2Notify noMessage;
  noMessage.set_id(1);
  EXPECT_FALSE(SystemNotice::fromNotify(noMessage, kClient, versionToInt).has_value());
}

TEST(SystemNotice, TitleContentAndLogo) {
  std::optional<SystemNotice> notice = read(markup("all", "1.0.0", nullptr, "<title></title><logo>http://l</logo>"));
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->title, "社区消息");
  EXPECT_EQ(notice->content, "hello");
  EXPECT_EQ(notice->logo, "http://l");
  notice = read(markup("all", "1.0.0", nullptr, "<title>T</title>"));
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->title, "T");
  EXPECT_FALSE(notice->logo.has_value());
}

}  // namespace
}  // namespace zorva
