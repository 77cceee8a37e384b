// The device layer's start and end: the stages in order, a start that resumes where it failed, and
// an end that leaves nothing of the pool behind.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "media/base/TrackedAlloc.h"
#include "media/device/DeviceLayer.h"
#include "media/device/EntryPool.h"
#include "tests/media/support/Hex.h"

namespace zorva::media {
namespace {

struct Events {
  std::vector<std::pair<int, int>> seen;
  static void on(void* user, int kind, int value) { static_cast<Events*>(user)->seen.emplace_back(kind, value); }
};

TEST(DeviceLayer, InitMakesThePoolAndReportsTheSessionCleanupEndsIt) {
  cleanup();  // whatever an earlier test left made
  AudioSession session;
  session.set_volume(0.25);
  Events events;
  ASSERT_EQ(init(session, &Events::on, &events), 0);
  EXPECT_EQ(debug_live_blocks_tagged("entry_init"), 1);
  const std::vector<std::pair<int, int>> reported{{kEventMicrophone, 1}, {kEventHeadset, 0}, {kEventVolume, 25}};
  EXPECT_EQ(events.seen, reported);
  ASSERT_EQ(init(session, &Events::on, &events), 0) << "done once";
  EXPECT_EQ(events.seen.size(), 3u);

  int object = 0;
  const int handle = entry_alloc(&object, nullptr);
  EXPECT_GE(handle, 0);
  cleanup();
  EXPECT_EQ(debug_live_blocks_tagged("entry_init"), 0);
  EXPECT_EQ(entry_alloc(&object, nullptr), -1) << "no pool after the clean-up";
  ASSERT_EQ(entry_init(8), 0);  // as the other tests expect it
}

TEST(DeviceLayer, AStartThatFailedResumesAtThePool) {
  cleanup();
  ASSERT_EQ(entry_init(4), 0);  // a pool of another size stands in the way
  AudioSession session;
  Events events;
  {
    testing::LogCapture log;
    EXPECT_EQ(init(session, &Events::on, &events), -1);
    EXPECT_TRUE(log.contains("entry_init failed"));
  }
  EXPECT_TRUE(events.seen.empty()) << "nothing after the failed stage ran";
  entry_destroy();
  EXPECT_EQ(init(session, &Events::on, &events), 0);
  EXPECT_EQ(events.seen.size(), 3u);
  cleanup();
  ASSERT_EQ(entry_init(8), 0);
}

}  // namespace
}  // namespace zorva::media
