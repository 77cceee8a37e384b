#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "protocol/envelope/RequiredFields.h"
#include "service/incoming/IncomingResult.h"
#include "service/incoming/SystemMessageText.h"
#include "tests/service/incoming/IncomingFixture.h"

namespace zorva {
namespace {

using testing::IncomingTest;

constexpr int kSystemAck = 294;
constexpr int kAppSubscribe = 221;

std::string systemText(const std::string& platform, const std::string& from, const std::optional<std::string>& to) {
  std::string text = "<platform>" + platform + "</platform><from_version>" + from + "</from_version>";
  if (to) text += "<to_version>" + *to + "</to_version>";
  return text + "<title>T</title><logo>http://logo</logo><content><message>shown</message></content>";
}

class ConfigHandlersTest : public IncomingTest {
 protected:
  std::size_t shownNotices() {
    return store->GetCommunityMessageByTitle("T").value_or(std::vector<DBCommunityMessage>{}).size();
  }
};

TEST_F(ConfigHandlersTest, SystemMessagesAreAcknowledgedAndShownForTheirVersionsAndPlatforms) {
  struct Row {
    std::string platform, from;
    std::optional<std::string> to;
    std::string own;
    bool shown;
  };
  const std::vector<Row> rows = {
      {"iphone", "2.1.0", "2.3.0", "2.2.5", true},  {"iphone", "2.1.0", "2.3.0", "2.3.1", false},
      {"all", "2.1.0", std::nullopt, "9.9.9", true}, {"all", "2.1.0", std::nullopt, "2.0.9", false},
      {"android", "1.0.0", std::nullopt, "2.2.5", false}, {"all", "garbage", "also", "0.0.1", true},
      {"all", "1.0.0", std::nullopt, "not a version", false},
  };
  std::uint32_t id = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.platform + " " + row.from + " " + row.own);
    app->version = row.own;
    const auto before = shownNotices();
    pb::SystemMessageInfo2Notify notice;
    notice.set_id(++id);
    notice.set_message(systemText(row.platform, row.from, row.to));
    BizDataArray data;
    EXPECT_EQ(dispatch(249, notice, data), 0);
    EXPECT_EQ(data.size(), 1u);
    EXPECT_EQ(net->sentOf(kSystemAck).back().systemmessageinfo2ack().id(), id);
    EXPECT_EQ(shownNotices() - before, row.shown ? 1u : 0u);
  }
  const auto notice = store->GetCommunityMessageByTitle("T")->front();
  EXPECT_EQ(notice.content, "shown");
  EXPECT_EQ(notice.reserve3, "http://logo");
}

// Each notice that arrives is answered and kept, the same notice again included; one without an id is
// refused on the link and never reaches the handler (it was answered as 0 and shown).
TEST_F(ConfigHandlersTest, EveryNoticeIsAnsweredAndKeptAgainAndOneWithoutAnIdIsRefused) {
  app->version = "1.0.0";
  pb::SystemMessageInfo2Notify repeated;
  repeated.set_id(3001);
  repeated.set_message(systemText("all", "1.0.0", std::nullopt));
  pb::SystemMessageInfo2Notify withoutId;
  withoutId.set_message(systemText("all", "1.0.0", std::nullopt));
  EXPECT_EQ(RequiredFields::missing(testing::envelopeWith(249, withoutId)), "systemMessageInfo2Notify.id");
  for (const auto* notice : {&repeated, &repeated}) {
    ASSERT_EQ(RequiredFields::missing(testing::envelopeWith(249, *notice)), std::nullopt);
    const auto before = shownNotices();
    BizDataArray data;
    EXPECT_EQ(dispatch(249, *notice, data), 0);
    EXPECT_EQ(data.size(), 1u);
    ASSERT_FALSE(net->sentOf(kSystemAck).empty());
    EXPECT_EQ(net->sentOf(kSystemAck).back().systemmessageinfo2ack().id(), 3001u);
    EXPECT_EQ(shownNotices(), before + 1);
  }
  const auto kept = store->GetCommunityMessageByTitle("T");
  ASSERT_TRUE(kept);
  for (const auto& notice : *kept) EXPECT_EQ(notice.reserve2, 0) << "nothing writes reserve2";
}

// A shown notice without a title element is kept under "社区消息", with its own title under that;
// each shown notice, and only a shown one, has the unread numbers counted again.
TEST_F(ConfigHandlersTest, ShownNoticesTakeTheDefaultTitleAndRefreshTheUnreadNumbers) {
  app->version = "2.0.0";
  const std::string body = "<content><message>hello</message></content>";
  struct Row {
    const char* name;
    std::string text;
    std::optional<std::string> keptAs;
  };
  const Row rows[] = {
      {"without a title", "<platform>all</platform><from_version>1.0.0</from_version>" + body, "社区消息"},
      {"with its own title", "<platform>all</platform><from_version>1.0.0</from_version><title>公告</title>" + body,
       "公告"},
      {"for a later version", "<platform>all</platform><from_version>3.0.0</from_version>" + body, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto kept = [&](const std::string& title) {
      return store->GetCommunityMessageByTitle(title).value_or(std::vector<DBCommunityMessage>{}).size();
    };
    const auto before = std::pair{kept("社区消息"), kept("公告")};
    const auto refreshes = app->refreshes;
    pb::SystemMessageInfo2Notify notice;
    notice.set_id(7);
    notice.set_message(row.text);
    BizDataArray data;
    EXPECT_EQ(dispatch(249, notice, data), 0);
    const auto after = std::pair{kept("社区消息"), kept("公告")};
    const auto expected = std::pair{before.first + (row.keptAs == "社区消息" ? 1u : 0u),
                                    before.second + (row.keptAs == "公告" ? 1u : 0u)};
    EXPECT_EQ(after, expected);
    EXPECT_EQ(app->refreshes - refreshes, row.keptAs ? 1 : 0);
  }
  // The account's own welcome notice is kept under the same title.
  const auto untitled = store->GetCommunityMessageByTitle("社区消息");
  ASSERT_TRUE(untitled);
  EXPECT_TRUE(std::any_of(untitled->begin(), untitled->end(), [](const auto& m) { return m.content == "hello"; }));
}

TEST(SystemMessageTextTest, FindsTheFirstElementAndRefusesEmptyOrReversedOnes) {
  EXPECT_EQ(SystemMessageText::findXmlTag("<a>x</a><a>y</a>", "<a>", "</a>"), "x");
  EXPECT_EQ(SystemMessageText::findXmlTag("<a></a>", "<a>", "</a>"), std::nullopt);
  EXPECT_EQ(SystemMessageText::findXmlTag("</a>x<a>", "<a>", "</a>"), std::nullopt);
  EXPECT_EQ(SystemMessageText::findXmlTag(std::nullopt, "<a>", "</a>"), std::nullopt);
  EXPECT_EQ(SystemMessageText::findXmlTag("<a>x", "<a>", "</a>"), std::nullopt);
  const auto parts = SystemMessageText::parse("<platform>all</platform><from_version>1.0.0</from_version>"
                                              "<content>no message tag</content>");
  EXPECT_FALSE(parts.shownText);
  EXPECT_FALSE(parts.isForClient("2.0.0"));
}

TEST_F(ConfigHandlersTest, RecordingDownloadServersAreStoredInARandomOrderAndUploadsAsGiven) {
  std::set<std::vector<std::string>> orders;
  for (std::uint32_t seed = 0; seed < 12; ++seed) {
    std::uint32_t next = seed;
    handler->services().random = [&next] { return next++ * 7; };
    pb::ClientConfigAck ack;
    for (const char* server : {"A", "B", "C"}) ack.add_recordingdownload(server);
    ack.add_recordingupload("U1");
    ack.add_recordingupload("U2");
    BizDataArray data;
    EXPECT_EQ(dispatch(242, ack, data), 0);
    auto order = myInfo->urlList("recordDownloadUrlList");
    EXPECT_EQ(myInfo->urlList("recordUploadUrlList"), (std::vector<std::string>{"U1", "U2"}));
    orders.insert(order);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
  }
  EXPECT_GT(orders.size(), 1u);

  BizDataArray data;
  EXPECT_EQ(dispatch(242, pb::ClientConfigAck{}, data), 0);
  EXPECT_EQ(myInfo->urlList("recordUploadUrlList"), (std::vector<std::string>{"U1", "U2"}));
}

TEST_F(ConfigHandlersTest, AHugeAddressListIsShuffledAndOnlyItsBoundIsKept) {
  std::uint32_t next = 12345;
  handler->services().random = [&next] { return next = next * 1103515245u + 12345u; };
  pb::ClientConfigAck ack;
  constexpr int kSent = 50000;
  for (int i = 0; i < kSent; ++i) {
    ack.add_recordingdownload("d" + std::to_string(i));
    ack.add_recordingupload("u" + std::to_string(i));
  }
  BizDataArray data;
  EXPECT_EQ(dispatch(242, ack, data), 0);
  const auto downloads = myInfo->urlList("recordDownloadUrlList");
  const auto uploads = myInfo->urlList("recordUploadUrlList");
  ASSERT_EQ(downloads.size(), DBMyInfo::kMaxUrlListLength);
  ASSERT_EQ(uploads.size(), DBMyInfo::kMaxUrlListLength);
  EXPECT_EQ(uploads.front(), "u0");
  EXPECT_EQ(uploads.back(), "u" + std::to_string(DBMyInfo::kMaxUrlListLength - 1));
  const std::set<std::string> distinct(downloads.begin(), downloads.end());
  EXPECT_EQ(distinct.size(), downloads.size());
  // A random sample of the whole list, not its head.
  EXPECT_TRUE(std::any_of(downloads.begin(), downloads.end(),
                          [](const std::string& server) { return std::stoi(server.substr(1)) >= kSent / 2; }));
}

TEST_F(ConfigHandlersTest, PerformerCardsAreKeptAsTheirBytesAndReachNoListener) {
  const std::vector<std::vector<std::string>> galleries = {
      {"http://g/1"},
      {"http://g/\xff\xfe", "\xc3", std::string("a\0b", 3)},  // not UTF-8: kept byte for byte
      {},
  };
  for (const auto& gallery : galleries) {
    pb::SingerCardPush push;
    push.set_singer(42);
    for (const auto& picture : gallery) push.add_gallery(picture);
    BizDataArray data;
    EXPECT_EQ(dispatch(240, push, data), incoming::kDrop);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(myInfo->currentChannelCardUrl(), (DBMyInfo::ChannelCards{{42u, gallery}}));
  }
}

// Cards of several performers stand side by side until the user leaves the channel, which empties
// the table before the service is told.
TEST_F(ConfigHandlersTest, PerformerCardsOfSeveralSingersAreKeptUntilTheChannelIsLeft) {
  for (const std::uint32_t singer : {42u, 7u}) {
    pb::SingerCardPush push;
    push.set_singer(singer);
    push.add_gallery("http://g/" + std::to_string(singer));
    BizDataArray data;
    EXPECT_EQ(dispatch(240, push, data), incoming::kDrop);
  }
  EXPECT_EQ(myInfo->currentChannelCardUrl(), (DBMyInfo::ChannelCards{{7u, {"http://g/7"}}, {42u, {"http://g/42"}}}));
  biz->leaveChannel(500);
  EXPECT_TRUE(myInfo->currentChannelCardUrl().empty());
  ASSERT_EQ(net->sentOf(pb::ZProto_TypeQuitSessionReq).size(), 1u);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeQuitSessionReq)[0].quitsessionreq().topsid(), 500u);
}

TEST_F(ConfigHandlersTest, ApplicationNoticesSubscribeOnlyToKnownTypesAndUserChannelsReachTheCache) {
  for (int type : {1, 3}) {
    pb::AppAddedNotify notice;
    notice.set_apptype(static_cast<pb::AppType>(type));
    BizDataArray data;
    EXPECT_EQ(dispatch(219, notice, data), 0);
    EXPECT_EQ(data.size(), 1u);
  }
  EXPECT_EQ(net->sentOf(kAppSubscribe).size(), 1u);

  pb::ImUserChannelChanged moved;
  moved.set_uid(7);
  moved.set_sid(900);
  moved.set_description("lobby");
  BizDataArray data;
  EXPECT_EQ(dispatch(243, moved, data), 0);
  ASSERT_EQ(app->channels.size(), 1u);
  EXPECT_EQ(app->channels[0].name, "lobby");
}

}  // namespace
}  // namespace zorva
