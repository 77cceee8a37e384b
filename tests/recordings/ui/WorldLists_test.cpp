// The recordings lists filled by the embedded world's recordings service: the pages the lists ask
// for are answered by the world and its replies go through the client's dispatch into the cache.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "recordings/ui/RecordingListCell.h"
#include "recordings/ui/RecordingListPages.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/recordings/ui/WorldRecordingsFixture.h"
#include "tools/servicepeer/RecordingsWorld.h"

namespace zorva::test {
namespace {

using WorldLists = WorldRecordingsFixture;

TEST_F(WorldLists, TheHotAndLatestListsShowTheWorldsRecordingsWithTheirComments) {
  AttachedList<HotestListViewController> hot(*window);
  AttachedList<LatestListViewController> latest(*window);
  exchange();
  auto& hotTable = hot.table;
  ASSERT_EQ(hotTable->numberOfRowsInSection(0), 20);  // the first page
  EXPECT_EQ(latest.table->numberOfRowsInSection(0), 20);
  EXPECT_TRUE(hot.empty->hidden());
  // The most commented first, drawn with its top comments.
  auto* first = hot.cell(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->recordingId, 1001);
  EXPECT_FALSE(first->recordingContentView().hidden());
  EXPECT_EQ(first->recordingCommentCountLabel().text(), "2人评论");
  EXPECT_EQ(first->commentsView().lines().size(), 2u);
  EXPECT_FALSE(first->recordingTitle().text().empty());
  // Tapping its card streams it from the world's address.
  first->startPlayButtonPressed();
  EXPECT_EQ(audio->calls.back(), "startPlayUrl /rec/1001.m4a");
}

// Someone comments on a recording the list shows: the refreshed row has the new comment's id among
// its top comments but not the comment; it asks the service for it by id and then shows it.
TEST_F(WorldLists, ARefreshedRowAsksForANewTopCommentAndShowsIt) {
  AttachedList<HotestListViewController> hot(*window);
  exchange();
  ASSERT_NE(hot.cell(0), nullptr);
  ASSERT_EQ(hot.cell(0)->recordingId, 1001);
  ASSERT_EQ(hot.cell(0)->commentsView().lines().size(), 2u);
  pb::ZSoc comment;
  comment.set_uri(static_cast<pb::SocUri>(27));
  comment.mutable_commentcreatereq()->set_recordingid(1001);
  comment.mutable_commentcreatereq()->set_comment("第三句");
  ASSERT_TRUE(world.answer(comment, 10003));
  EXPECT_TRUE(askedOf(25).empty());

  dragPastTheEnd(*hot.table, false);
  exchange();
  const auto byId = askedOf(25);
  ASSERT_EQ(byId.size(), 1u);
  EXPECT_EQ(byId[0].context(), "1001");
  ASSERT_EQ(byId[0].commentdetailbyidreq().commentidlist_size(), 1);
  auto* row = hot.cell(0);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->recordingId, 1001);
  const auto lines = row->commentsView().lines();
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "第三句"), lines.end());
}

TEST_F(WorldLists, NobodyFollowedLeavesTheSubscribedListEmpty) {
  AttachedList<SubscribeListViewController> subscribed(*window);
  exchange();
  subscribed.table->reloadData();
  EXPECT_EQ(subscribed.table->numberOfRowsInSection(0), 0);
  EXPECT_FALSE(subscribed.empty->hidden());
}

// Every recording of the world is reached by dragging past the end of the list, ten rows at a time.
TEST_F(WorldLists, DraggingPastTheEndPagesThroughTheWholeWorld) {
  AttachedList<LatestListViewController> latest(*window);
  exchange();
  const int all = static_cast<int>(servicepeer::RecordingsWorld::initialRecordings().size());
  ASSERT_GT(all, 45);
  int shown = latest.table->numberOfRowsInSection(0);
  EXPECT_EQ(shown, 20);
  for (int drag = 0; drag < 6 && shown < all; ++drag) {
    dragPastTheEnd(*latest.table, true);
    exchange();
    const int now = latest.table->numberOfRowsInSection(0);
    EXPECT_EQ(now, std::min(shown + 10, all));
    shown = now;
  }
  EXPECT_EQ(shown, all);
}

// A recording just published is the newest of the world: the latest list, already open, shows it
// first once the service took it.
TEST_F(WorldLists, ARecordingJustPublishedLeadsTheLatestList) {
  AttachedList<LatestListViewController> latest(*window);
  exchange();
  ASSERT_EQ(latest.table->numberOfRowsInSection(0), 20);
  pb::ZSoc publish;
  publish.set_uri(static_cast<pb::SocUri>(7));
  auto* request = publish.mutable_recordingpublishreq();
  request->set_requestid(5);
  request->mutable_info()->set_title("夜里的歌");
  request->mutable_info()->set_duration(7);
  request->mutable_info()->set_publishtime(1700000000);
  request->mutable_info()->add_starlist(static_cast<std::uint32_t>(kMe));
  const auto answer = world.answer(publish, kMe);
  ASSERT_TRUE(answer);
  handler->processPack(*answer);
  loop->runUntilIdle();
  exchange();
  latest.table->reloadData();
  auto* first = latest.cell(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->recordingId, static_cast<std::int64_t>(answer->recordingpublishack().info().recordingid()));
  EXPECT_NE(first->recordingTitle().text().find("夜里的歌"), std::string::npos) << first->recordingTitle().text();
}

// At the end of the list the service says there is no more: further turns of the wheel ask nothing
// (the footer that offers more is gone) until the list is refreshed from the top.
TEST_F(WorldLists, AfterTheServiceSaysThereIsNoMoreTheEndAsksNothing) {
  AttachedList<LatestListViewController> latest(*window);
  exchange();
  const int all = static_cast<int>(servicepeer::RecordingsWorld::initialRecordings().size());
  auto& table = *latest.table;
  for (int drag = 0; drag < 6 && table.numberOfRowsInSection(0) < all; ++drag) {
    dragPastTheEnd(table, true);
    exchange();
  }
  ASSERT_EQ(table.numberOfRowsInSection(0), all);
  // One more pull at the end asks once and hears that there is no more.
  dragPastTheEnd(table, true);
  const auto asked = [&] {
    int pages = 0;
    for (const auto& request : sender->sent) pages += request.uri() == 1 ? 1 : 0;
    return pages;
  };
  EXPECT_LE(asked(), 1);
  exchange();
  for (int step = 0; step < 30; ++step) {
    table.scrollByWheel(ui::Point{0, 120});
    seconds(0.1);
  }
  EXPECT_EQ(asked(), 0) << "the end asks again after the service said there is no more";
  exchange();
  EXPECT_EQ(table.numberOfRowsInSection(0), all);
  // A refresh from the top starts over: its first page comes, and the end pages on again.
  dragPastTheEnd(table, false);
  EXPECT_EQ(asked(), 1);
  exchange();
  EXPECT_EQ(table.numberOfRowsInSection(0), 20);
  dragPastTheEnd(table, true);
  exchange();
  EXPECT_EQ(table.numberOfRowsInSection(0), 30) << "the next rows after a refresh";
}

// With a followed performer, each redraw of the subscribed rows asks whether people are followed:
// the follow list is asked for once, not again on each reload that its answer causes.
TEST_F(WorldLists, TenReloadsAskForTheFollowListOnce) {
  worldSoc->addFollow(10001);
  exchange();
  worldSoc->queryRecentActionByFollowListFrom(0, 50);
  AttachedList<SubscribeListViewController> subscribed(*window);
  exchange();
  subscribed.table->reloadData();
  exchange();
  ASSERT_GE(subscribed.table->numberOfRowsInSection(0), 2);
  const int before = followListQueries;
  EXPECT_LE(before, 1);
  for (int reload = 0; reload < 10; ++reload) {
    subscribed.table->reloadData();
    exchange();
  }
  EXPECT_EQ(followListQueries - before, 0);
}

}  // namespace
}  // namespace zorva::test
