// A voice note recorded in a chat while the person sits in a room, on a sound server of the journey's
// own whose speakers are what the program's microphone hears: the note hears speech, and once it is
// sent the room and the channel bar still name the room's real speaker (or nobody), not the person
// who recorded it; and the room's public text tells of its sound being switched off and on again.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "tests/journeys/Journey.h"
#include "tests/journeys/PacatRun.h"
#include "tests/media/SpeechSamples.h"
#include "tests/media/support/PrivatePulseServer.h"

namespace zorva::journeys {
namespace {

class RoomAfterVoiceNoteJourney : public Journey {
 protected:
  ~RoomAfterVoiceNoteJourney() override {
    endProgram();
    ::unsetenv("PULSE_SERVER");
  }
  std::unique_ptr<media::testing::PrivatePulseServer> server_;
};

TEST_F(RoomAfterVoiceNoteJourney, TheRoomNamesItsRealSpeakerAfterAVoiceNote) {
  server_ = std::make_unique<media::testing::PrivatePulseServer>();
  if (!server_->ok()) GTEST_SKIP() << server_->why();
  if (::access("/usr/bin/pacat", X_OK) != 0) GTEST_SKIP() << "pacat is not installed";
  ::setenv("PULSE_SERVER", server_->server().c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(startProgram(Start{.sound = ""}));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_NO_FATAL_FAILURE(enterTheHallSignedIn());
  ASSERT_TRUE(waitFor("小雨"));  // the hall's speaker
  EXPECT_FALSE(shows("晓风")) << "the person (晓风) does not speak";

  // The room stays open behind the channel bar; a chat with 小红.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("[8701]语音大厅"));
  ASSERT_TRUE(tapImage("icon_tab_haoyou.png"));
  ASSERT_TRUE(tap("小红"));
  ASSERT_TRUE(waitFor("按住 说话"));

  // Speech on the server's speakers, which the microphone hears, while the note is held.
  const auto speechFile = home() / "speech.raw";
  {
    const auto speech = media::testing::speech_at(8000, 20.0);
    std::ofstream out(speechFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(speech.data()), static_cast<std::streamsize>(speech.size() * 2));
  }
  PacatRun speaking({"--playback", "--raw", "--format=s16le", "--rate=8000", "--channels=1",
                     "--device=zorva_test_sink", speechFile.string()});
  ASSERT_TRUE(speaking.started());
  ASSERT_TRUE(tap("晚上一起进频道吗？"));  // her line: the chat has come to rest
  ASSERT_TRUE(hold("按住 说话", std::chrono::seconds(6)));
  ASSERT_TRUE(waitForWorld("message to 1002: "));
  speaking.stop();

  // Back on the channel tab: the bar names the hall's speaker or nobody.
  ASSERT_TRUE(back());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(waitFor("[8701]语音大厅"));
  EXPECT_FALSE(shows("晓风")) << "the channel bar names the person: " << screenTexts();

  // In the room, its speaker list is redrawn every two seconds while it shows: a few rounds pass.
  ASSERT_TRUE(tap("[8701]语音大厅"));
  ASSERT_TRUE(waitFor("公屏"));
  rest(std::chrono::seconds(5));
  EXPECT_FALSE(shows("晓风")) << "the room names the person as its speaker: " << screenTexts();
  // The public text tells that the room's sound was off while the note was held, and on again.
  EXPECT_TRUE(shows("频道声音已关闭", true)) << screenTexts();
  EXPECT_TRUE(shows("频道声音已开启", true)) << screenTexts();

  // And the bar after it.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("[8701]语音大厅"));
  EXPECT_FALSE(shows("晓风")) << "the channel bar names the person: " << screenTexts();
}


}  // namespace
}  // namespace zorva::journeys
