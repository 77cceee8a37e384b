// A take trimmed before it is published: on the publish screen the person drags the bar's right
// slider to about half the take, listens to the stretch kept (and jumps in it by dragging its
// progress mark), stops, and publishes; the world receives the shorter recording.
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class TrimTakeJourney : public Journey {};

// The seconds in the world's deed "... published by 10001: <title> (<seconds> s)".
int publishedSeconds(const std::vector<std::string>& deeds, std::string_view title) {
  for (auto deed = deeds.rbegin(); deed != deeds.rend(); ++deed) {
    const auto at = deed->find(std::string("published by 10001: ") + std::string(title) + " (");
    if (at == std::string::npos) continue;
    return std::atoi(deed->c_str() + deed->rfind('(') + 1);
  }
  return -1;
}

TEST_F(TrimTakeJourney, TheKeptStretchIsHeardAndPublished) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(performATake(std::chrono::seconds(12)));
  // The whole take is kept at first: its length shows between the sliders.
  const auto showsOneOf = [&](std::initializer_list<const char*> texts) {
    for (const char* text : texts)
      if (shows(text)) return true;
    return false;
  };
  ASSERT_TRUE(waitUntil([&] { return showsOneOf({"00:11", "00:12", "00:13"}); }, "the take's length"));

  // The right slider dragged towards the middle of the bar: a little over half the take is kept.
  ASSERT_TRUE(dragImage("icon_huiyin_clip_slider_r", -110));
  ASSERT_TRUE(waitUntil([&] { return showsOneOf({"00:05", "00:06", "00:07", "00:08"}); }, "the stretch kept"));
  EXPECT_FALSE(showsOneOf({"00:11", "00:12", "00:13"}));

  // Listening to the stretch: the studio plays it, and its progress mark can be dragged to jump.
  const auto heardBefore = studioFramesHeard();
  ASSERT_TRUE(tap("试听"));
  ASSERT_TRUE(waitFor("正在试听…"));
  ASSERT_TRUE(waitFor("停止"));
  ASSERT_TRUE(waitUntil([&] { return studioFramesHeard() > heardBefore; }, "the stretch heard"));
  ASSERT_TRUE(dragImage("icon_huiyin_clip_prog", 40));
  ASSERT_TRUE(waitFor("正在试听…"));
  ASSERT_TRUE(tap("停止"));
  ASSERT_TRUE(waitFor("试听"));
  ASSERT_TRUE(waitUntilGone("正在试听…"));

  ASSERT_TRUE(typeInto("给录音起个名字", "剪短的歌"));
  ASSERT_TRUE(pressReturn());
  // The upload waits until the banner of the upload under way has been read.
  holdUploads();
  ASSERT_TRUE(tap("发布"));
  ASSERT_TRUE(waitFor("1条录音上传中，点此查看"));
  releaseUploads();
  ASSERT_TRUE(waitForWorld("published by 10001: 剪短的歌"));
  // The world received the stretch, not the whole take of 12 s.
  const int seconds = publishedSeconds(world().deeds(), "剪短的歌");
  EXPECT_GE(seconds, 4);
  EXPECT_LE(seconds, 9);
}

}  // namespace
}  // namespace zorva::journeys
