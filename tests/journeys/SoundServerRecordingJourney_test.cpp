// A recording played on a sound server of the journey's own, found where the program looks for
// one (PULSE_SERVER): it comes out of the server's speakers; while another program takes the sound
// (an alarm, for which the server pauses the other streams) the play stands still, and once the
// alarm is over it plays on to its end.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "recordings/ui/VirtualRecordingListViewController.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/PacatRun.h"
#include "tests/media/support/PrivatePulseServer.h"

extern char** environ;

namespace zorva::journeys {
namespace {


class SoundServerRecordingJourney : public Journey {
 protected:
  ~SoundServerRecordingJourney() override {
    endProgram();
    ::unsetenv("PULSE_SERVER");
  }
  // The program's playback streams on the server, as `pactl list sink-inputs` tells them: whether
  // one plays and whether one is paused by the server.
  bool programStream(const char* state) const {
    const std::string all = server_->pactl("list sink-inputs");
    std::size_t at = 0;
    while ((at = all.find("Sink Input #", at)) != std::string::npos) {
      const std::size_t next = all.find("Sink Input #", at + 1);
      const std::string one = all.substr(at, next == std::string::npos ? std::string::npos : next - at);
      if (one.find("application.name = \"zorva\"") != std::string::npos && one.find(state) != std::string::npos)
        return true;
      at = next;
    }
    return false;
  }
  // The row's "played/length" text ("00:02/00:07"), empty when it shows none.
  std::string progressOf(std::string_view row) const {
    for (const auto& text : rowTexts(row))
      if (text.find('/') != std::string::npos && text.find(':') != std::string::npos) return text;
    return {};
  }

  std::unique_ptr<media::testing::PrivatePulseServer> server_;
};

TEST_F(SoundServerRecordingJourney, ARecordingIsHeardAndStandsStillWhileAnotherProgramHasTheSound) {
  server_ = std::make_unique<media::testing::PrivatePulseServer>();
  if (!server_->ok()) GTEST_SKIP() << server_->why();
  if (::access("/usr/bin/pactl", X_OK) != 0 || ::access("/usr/bin/pacat", X_OK) != 0)
    GTEST_SKIP() << "pactl or pacat is not installed";
  // An alarm pauses the streams that name no role, as a desktop's server does for a call or alarm.
  server_->pactl("load-module module-role-cork trigger_roles=alarm cork_roles=no_role");
  ::setenv("PULSE_SERVER", server_->server().c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(startProgram(Start{.sound = ""}));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));

  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tapImage("icon_yuyin_huiyin.png"));  // "voz" of the channel grid
  ASSERT_TRUE(tap("最新录音"));
  ASSERT_TRUE(waitFor("[经典] 童年"));
  PacatRun speakers(speakersInto(home() / "speakers.raw"));
  ASSERT_TRUE(speakers.started());
  ASSERT_TRUE(tapImageInRowOf("icon_huiyin_maipian.png", "[经典] 童年"));
  ASSERT_TRUE(waitUntil([&] { return !progressOf("[经典] 童年").empty(); }, "the play's progress"));
  ASSERT_TRUE(waitUntil([&] { return fileHoldsSound(home() / "speakers.raw"); }, "the recording on the speakers"));

  // Another program's alarm: the server pauses the recording's stream, and the play stands still.
  PacatRun alarm({"--property=media.role=alarm", "--raw", "/dev/zero"});
  ASSERT_TRUE(alarm.started());
  ASSERT_TRUE(waitUntil([&] { return programStream("Corked: yes"); }, "the server pausing the program's play"));
  // The program hears the server's request and pauses its stream; the row's next refresh tick after
  // that shows where the play stands.
  ASSERT_TRUE(waitUntil([&] { return soundTakenOver(); }, "the program pausing its play for the alarm"));
  runTimersDueWithin(2 * VirtualRecordingListViewController::kDurationTick);
  const std::string standing = progressOf("[经典] 童年");
  ASSERT_FALSE(standing.empty()) << "the play ended under the alarm";
  rest(std::chrono::seconds(2));
  EXPECT_EQ(progressOf("[经典] 童年"), standing) << "the play went on under the alarm";

  // The alarm is over: the play goes on from where it stood, to its end.
  alarm.stop();
  ASSERT_TRUE(waitUntil([&] { return progressOf("[经典] 童年") != standing; }, "the play going on"));
  ASSERT_TRUE(waitUntil([&] { return progressOf("[经典] 童年").empty(); }, "the end of the play"));
}

}  // namespace
}  // namespace zorva::journeys
