// The recordings lists filled by the embedded world's recordings service: the pages the lists ask
// for are answered by the world and its replies go through the client's dispatch into the cache.
#include <gtest/gtest.h>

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
