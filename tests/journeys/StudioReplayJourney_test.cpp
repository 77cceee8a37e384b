// A take performed on the recordings page's own tab is listened to on the publish screen's clip bar
// before it is published: 试听 plays it (the stop button shows while the sound device receives the
// replayed take), and 停止 ends the playing.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class StudioReplayJourney : public Journey {};

TEST_F(StudioReplayJourney, TheTakeIsHeardOnTheClipBarBeforeItIsPublished) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(performATake(std::chrono::seconds(5)));
  EXPECT_FALSE(shows("保存录音失败"));
  ASSERT_EQ(studioFramesHeard(), 0u) << "nothing replayed before 试听";
  ASSERT_TRUE(waitUntilTappable("试听"));
  ASSERT_TRUE(tap("试听"));
  // Playing: the person sees the stop button and hears the take.
  ASSERT_TRUE(waitUntil([&] { return shows("停止") && studioFramesHeard() > 0; }, "the take heard while 停止 shows"));
  ASSERT_TRUE(tap("停止"));
  ASSERT_TRUE(waitFor("试听"));
  EXPECT_FALSE(shows("停止"));
}

}  // namespace
}  // namespace zorva::journeys
