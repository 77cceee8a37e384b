// A take of the demo channel recorded while a member of the room speaks holds two speakers: the
// person's own voice and the member's. On the publish screen 试听 plays the take to its end and
// stops by itself: the counter never passes the take's length, and the screen is back to 试听 with
// its hint. Played again and stopped with 停止, it stops at once.
#include <cstdlib>

#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class ChannelTakePreviewJourney : public Journey {};

// "mm:ss" as seconds; -1 for any other text.
int clockSeconds(const std::string& text) {
  if (text.size() != 5 || text[2] != ':') return -1;
  for (std::size_t i : {0u, 1u, 3u, 4u})
    if (text[i] < '0' || text[i] > '9') return -1;
  return std::atoi(text.c_str()) * 60 + std::atoi(text.c_str() + 3);
}

TEST_F(ChannelTakePreviewJourney, ATakeWithTwoSpeakersPlaysToItsEndAndStopsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheHallSignedIn());
  // A member has the microphone: the room is heard.
  ASSERT_TRUE(waitUntil([&] { return voicesHeard() > 0; }, "a member heard in the room"));

  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  ASSERT_TRUE(tap("录音分享"));
  ASSERT_TRUE(waitFor("停止录音"));
  rest(std::chrono::seconds(6));
  ASSERT_TRUE(tap("停止录音"));
  ASSERT_TRUE(waitFor("发布录音"));

  // The take's length, between the sliders.
  int length = -1;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const auto& text : {"00:05", "00:06", "00:07", "00:08", "00:09"})
          if (shows(text)) length = clockSeconds(text);
        return length > 0;
      },
      "the take's length"));

  // Played to its end: the counter runs up to the length and no further, then the screen is as
  // before with 试听 and its hint.
  const auto heardBefore = studioFramesHeard();
  ASSERT_TRUE(waitUntilTappable("试听"));
  ASSERT_TRUE(tap("试听"));
  ASSERT_TRUE(waitFor("正在试听…"));
  ASSERT_TRUE(waitFor("停止"));
  int counted = 0;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const auto& text : {"00:00", "00:01", "00:02", "00:03", "00:04", "00:05", "00:06", "00:07", "00:08",
                                 "00:09", "00:10", "00:11", "00:12", "00:13", "00:14", "00:15", "00:16", "00:17",
                                 "00:18", "00:19", "00:20", "00:21", "00:22", "00:23", "00:24", "00:25", "00:26",
                                 "00:27", "00:28", "00:29", "00:30", "00:31", "00:32", "00:33", "00:34", "00:35",
                                 "00:36", "00:37", "00:38", "00:39", "00:40"})
          if (countShown(text) > (clockSeconds(text) == length ? 1 : 0)) counted = std::max(counted, clockSeconds(text));
        return !shows("正在试听…") && shows("试听") && !shows("停止");
      },
      "the take played to its end"));
  EXPECT_LE(counted, length) << "the counter ran past the take's end";
  EXPECT_GT(studioFramesHeard(), heardBefore) << "the take was heard";

  // Played again and stopped: the screen answers 停止 at once.
  ASSERT_TRUE(tap("试听"));
  ASSERT_TRUE(waitFor("正在试听…"));
  ASSERT_TRUE(tap("停止"));
  EXPECT_TRUE(shows("试听"));
  EXPECT_FALSE(shows("正在试听…"));
  EXPECT_FALSE(shows("停止"));
}

}  // namespace
}  // namespace zorva::journeys
