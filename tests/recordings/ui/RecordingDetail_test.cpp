// A recording's page against the embedded world: its head, its comments page by page, writing a
// comment and seconding one (each taken once), following its publisher with the fans count, and
// the ways out to the publisher's follows, fans and the report sheet.
#include <gtest/gtest.h>

#include "platform/ui/ActionSheet.h"
#include "protocol/envelope/MessageCodec.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "recordings/ui/RecordingDetailViewController.h"
#include "tests/recordings/ui/WorldRecordingsFixture.h"

namespace zorva::test {
namespace {

class RecordingDetail : public WorldRecordingsFixture {
 protected:
  // 晚风 (1001), published by 10001, whom 10002 follows; two comments in the world.
  std::shared_ptr<RecordingDetailViewController> open(std::uint64_t id = 1001, std::int32_t publisher = 10001) {
    RecordingInfoCoder info;
    info.recordingId = static_cast<std::int64_t>(id);
    info.publisherUid = publisher;
    info.title = "晚风";
    info.tagId = 1;
    info.recordingUrl = "/rec/1001.m4a";
    auto detail = std::make_shared<RecordingDetailViewController>();
    detail->setRecordingInfo(info.encode());
    window->addSubview(detail->viewPtr());
    exchange();
    return detail;
  }
  void close(const std::shared_ptr<RecordingDetailViewController>& detail) { detail->view().removeFromSuperview(); }
  std::string detailLine(RecordingDetailViewController& detail, int row) {
    auto* table = dynamic_cast<ui::TableView*>(detail.view().subviews().back().get());
    auto* cell = table ? table->cellForRowAtIndexPath(ui::IndexPath{0, row}) : nullptr;
    return cell ? cell->detailTextLabel()->text() : "";
  }
  void tapRow(RecordingDetailViewController& detail, int row) {
    auto* table = dynamic_cast<ui::TableView*>(detail.view().subviews().back().get());
    ASSERT_NE(table, nullptr);
    detail.willSelectRowAtIndexPath(*table, ui::IndexPath{0, row});
    exchange();
  }
};

TEST_F(RecordingDetail, ShowsItsHeadItsCommentsAndThePublishersCounts) {
  names = {{10001, "晓风"}, {10002, "青禾"}, {10003, "老周"}};
  auto detail = open();
  EXPECT_EQ(detail->headTitleLabel().text(), "晚风");
  EXPECT_EQ(detail->tagLabel().text(), "标签：流行");  // the tag list was asked for and arrived
  EXPECT_EQ(detail->fansLabel().text(), "粉丝 1");
  EXPECT_EQ(detail->commentLines(), (std::vector<std::string>{"青禾：好听！", "老周：再来一首"}));
  EXPECT_EQ(detail->followButton().titleForState(ui::ControlState::Normal), "+关注");
  close(detail);
}

TEST_F(RecordingDetail, AWrittenCommentShowsOnItsAckAndARepeatIsRefused) {
  names = {{10002, "青禾"}, {10003, "老周"}};
  auto detail = open();
  detail->commentField().setText("   ");
  detail->sendCommentPressed();
  EXPECT_EQ(toasts, (std::vector<std::string>{"请输入评论内容"}));
  EXPECT_TRUE(sender->sent.empty());

  detail->commentField().setText("夜里听正好");
  detail->sendCommentPressed();
  exchange();
  EXPECT_TRUE(peer.did("comment on 1001 by 77: 夜里听正好"));
  EXPECT_EQ(detail->commentLines(), (std::vector<std::string>{"青禾：好听！", "老周：再来一首", "我：夜里听正好"}));
  EXPECT_EQ(detail->commentField().text(), "");

  detail->commentField().setText("夜里听正好");
  detail->sendCommentPressed();
  exchange();
  EXPECT_EQ(toasts.back(), "你已经评论过了");
  EXPECT_EQ(detail->commentLines().size(), 3u);

  // A comment with a listed word is refused before it leaves.
  detail->commentField().setText("一句脏话");
  detail->sendCommentPressed();
  exchange();
  EXPECT_EQ(toasts.back(), "包含敏感词汇");
  EXPECT_FALSE(peer.did("comment on 1001 by 77: 一句脏话"));
  EXPECT_EQ(detail->commentLines().size(), 3u);
  close(detail);
}

// Opening the page asks for the friends' comments by the recording alone (the service knows whom
// the user follows) and asks nothing about how much the publisher sang.
TEST_F(RecordingDetail, OpeningAsksForTheFriendsCommentsByTheRecordingAlone) {
  auto detail = open();
  const auto friends = askedOf(23);
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(MessageCodec::serialize(friends[0].commentbyuidreq()), std::string("\x08\xE9\x07"));  // 1001
  EXPECT_TRUE(askedOf(13).empty());
  close(detail);
}

// Once the service took the user's comment, the recording's top comments and count, which the
// lists draw, are asked for again under the page's own request id; a refused repeat asks nothing.
TEST_F(RecordingDetail, AnAcceptedCommentAsksForTheRecordingsTopCommentsAgain) {
  auto detail = open();
  EXPECT_TRUE(askedOf(19).empty());
  for (int attempt = 0; attempt < 2; ++attempt) {
    detail->commentField().setText("夜里听正好");
    detail->sendCommentPressed();
    exchange();
  }
  EXPECT_EQ(toasts.back(), "你已经评论过了");
  const auto top = askedOf(19);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].context(), "-1");
  EXPECT_EQ(std::vector<std::uint64_t>(top[0].recordingtopcommentreq().recordinglist().begin(),
                                       top[0].recordingtopcommentreq().recordinglist().end()),
            std::vector<std::uint64_t>{1001});
  EXPECT_EQ(top[0].recordingtopcommentreq().hotcommentcount(), 100u);
  close(detail);
}

TEST_F(RecordingDetail, CommentsAreShownWithTheListedWordsMasked) {
  names = {{10002, "青禾"}, {10003, "老周"}};
  sensitiveWord = "再来";
  auto detail = open();
  EXPECT_EQ(detail->commentLines(), (std::vector<std::string>{"青禾：好听！", "老周：**一首"}));
  close(detail);
}

TEST_F(RecordingDetail, ASecondedCommentCountsOnceAndItsCountIsAskedAgain) {
  auto detail = open();
  EXPECT_NE(detailLine(*detail, 0).find("顶 0"), std::string::npos) << detailLine(*detail, 0);
  tapRow(*detail, 0);
  EXPECT_TRUE(peer.did("comment 9001 seconded by 77"));
  EXPECT_NE(detailLine(*detail, 0).find("顶 1"), std::string::npos) << detailLine(*detail, 0);
  tapRow(*detail, 0);
  EXPECT_EQ(toasts.back(), "你已经评论过了");
  close(detail);
}

// The service holds back the same recording's comment query for a while whatever its offset: the
// next page still comes when asked for.
TEST_F(RecordingDetail, MoreCommentsThanAPageComeInTwoPages) {
  names = {{10003, "老周"}};
  for (int i = 0; i < 23; ++i) {
    pb::ZSoc request;
    request.set_uri(static_cast<pb::SocUri>(27));
    request.mutable_commentcreatereq()->set_recordingid(1002);
    request.mutable_commentcreatereq()->set_comment("第" + std::to_string(i) + "条");
    world.answer(request, 10003);
  }
  auto detail = open(1002, 10002);
  ASSERT_EQ(detail->commentIds().size(), 20u);
  auto* table = dynamic_cast<ui::TableView*>(detail->view().subviews().back().get());
  ASSERT_EQ(table->numberOfRowsInSection(0), 21);  // the way to the next page
  tapRow(*detail, 20);
  EXPECT_EQ(detail->commentIds().size(), 23u);
  EXPECT_EQ(detail->commentLines().back(), "老周：第22条");
  EXPECT_EQ(table->numberOfRowsInSection(0), 23);
  close(detail);
}

TEST_F(RecordingDetail, FollowingThePublisherRaisesTheFansAndUnfollowingLowersThem) {
  auto detail = open();
  detail->followButtonPressed();
  exchange();
  EXPECT_TRUE(peer.did("77 follows 10001"));
  EXPECT_EQ(detail->fansLabel().text(), "粉丝 2");
  EXPECT_EQ(detail->followButton().titleForState(ui::ControlState::Normal), "取消关注");
  detail->followButtonPressed();
  exchange();
  EXPECT_TRUE(peer.did("77 no longer follows 10001"));
  EXPECT_EQ(detail->fansLabel().text(), "粉丝 1");
  EXPECT_EQ(detail->followButton().titleForState(ui::ControlState::Normal), "+关注");
  close(detail);
}

TEST_F(RecordingDetail, LeadsToThePublishersFollowsAndFans) {
  auto detail = open();
  detail->publisherPressed();
  detail->fansPressed();
  EXPECT_EQ(facade.opened, (std::vector<std::string>{"followed 10001", "fans 10001"}));
  close(detail);
}

// The report sheet: the first reason goes to the service as it is, the second opens the report page
// for the person's own words, cancel does neither.
TEST_F(RecordingDetail, TheReportSheetSendsTheFirstReasonAndOpensThePageForTheSecond) {
  struct Case {
    const char* button;
    std::vector<std::string> opened;
    bool sent;
  };
  // The world keeps what it was sent, so the case that sends comes last.
  for (const Case& c : {Case{"此内容侵犯了我的权益", {"report 1001"}, false},
                        Case{"取消", {}, false},
                        Case{"包含色情、政治等违规内容", {}, true}}) {
    SCOPED_TRACE(c.button);
    facade.opened.clear();
    auto detail = open();
    detail->reportButtonPressed();
    auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u);
    ui::ActionSheet& sheet = *sheets[0];
    EXPECT_EQ(sheet.title(), "举报");
    int index = -1;
    for (int i = 0; i < sheet.numberOfButtons(); ++i) {
      if (sheet.buttonTitleAtIndex(i) == c.button) index = i;
    }
    ASSERT_GE(index, 0);
    detail->actionSheet(sheet, index);
    sheet.dismissWithClickedButtonIndex(index, false);
    exchange();
    EXPECT_EQ(facade.opened, c.opened);
    EXPECT_EQ(peer.did("recording 1001 reported by 77: 包含色情、政治等违规内容"), c.sent);
    close(detail);
  }
}

}  // namespace
}  // namespace zorva::test
