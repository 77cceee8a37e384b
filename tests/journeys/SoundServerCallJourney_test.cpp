// A call with the sound on a sound server of the journey's own, found where the program looks for
// one (PULSE_SERVER): the person's microphone (a tone source, the server's default) is recorded and
// reaches the world's media peer, the called user's voice comes out of the server's speakers, mute
// gives the microphone back to the server and takes it again, hands-free lights its button, and the
// call ends when the world's user hangs up.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/journeys/Journey.h"
#include "tests/journeys/PacatRun.h"
#include "tests/media/support/PrivatePulseServer.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

extern char** environ;

namespace zorva::journeys {
namespace {

class SoundServerCallJourney : public Journey {
 protected:
  // The first call of the client is taken and the world's user hangs up after 8 s of talk.
  SoundServerCallJourney() { ::setenv("ZORVA_WORLD_CALL_ANSWERS", "take@8", 1); }
  ~SoundServerCallJourney() override {
    endProgram();
    ::unsetenv("ZORVA_WORLD_CALL_ANSWERS");
    ::unsetenv("PULSE_SERVER");
  }
  // Whether the program records from the server: a recording stream of the client named "zorva"
  // (the journey's own recorder of the speakers is another client's).
  bool programRecords() const {
    return server_->pactl("list source-outputs").find("application.name = \"zorva\"") != std::string::npos;
  }

  std::unique_ptr<media::testing::PrivatePulseServer> server_;
};

TEST_F(SoundServerCallJourney, TheMicrophoneReachesTheWorldAndTheCalledUserIsHeardOnTheSpeakers) {
  server_ = std::make_unique<media::testing::PrivatePulseServer>();
  if (!server_->ok()) GTEST_SKIP() << server_->why();
  if (::access("/usr/bin/pactl", X_OK) != 0 || ::access("/usr/bin/pacat", X_OK) != 0)
    GTEST_SKIP() << "pactl or pacat is not installed";
  // The person's microphone: a steady tone, the server's default source.
  server_->pactl("load-module module-sine-source source_name=zorva_test_mic frequency=440");
  server_->pactl("set-default-source zorva_test_mic");
  ::setenv("PULSE_SERVER", server_->server().c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(startProgram(Start{.sound = ""}));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));

  // His friend group opens, and his row takes the tap (a tap while the list reloads for a presence
  // change may miss either).
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!shows("小明") && waitFor("我的Z友 (", std::chrono::seconds(10), true) && tap("我的Z友 (", true))
      (void)scrollUntil("小明", 4);
    if (shows("小明") && tap("小明")) break;
  }
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(tapImage("icon_conv_call.png"));
  ASSERT_TRUE(waitForWorld("call to 1001"));
  ASSERT_TRUE(waitForWorld("call to 1001 taken"));
  ASSERT_TRUE(waitFor("正在通话中"));

  // The microphone is recorded and its voice reaches the world's media peer.
  ASSERT_TRUE(waitUntil([&] { return programRecords(); }, "the program recording on the server"));
  ASSERT_TRUE(waitUntil([&] { return world().peers().voicePacketsFrom(10001) > 0; },
                        "the person's voice at the world's media peer"));
  // The called user's speech comes out of the server's speakers.
  const auto speakersFile = home() / "speakers.raw";
  PacatRun speakers(speakersInto(speakersFile));
  ASSERT_TRUE(speakers.started());
  ASSERT_TRUE(waitUntil([&] { return fileHoldsSound(speakersFile); }, "the called user's voice on the server's speakers"));

  // Mute gives the microphone back to the server; a second tap takes it again.
  ASSERT_TRUE(tapImage("btn_call_mute.png"));
  ASSERT_TRUE(showsImage("btn_call_mute_down.png"));
  ASSERT_TRUE(waitUntil([&] { return !programRecords(); }, "the microphone given back"));
  ASSERT_TRUE(tapImage("btn_call_mute_down.png"));
  ASSERT_TRUE(showsImage("btn_call_mute.png"));
  ASSERT_TRUE(waitUntil([&] { return programRecords(); }, "the microphone taken again"));
  ASSERT_TRUE(tapImage("btn_call_handfree.png"));
  ASSERT_TRUE(showsImage("btn_call_handfree_down.png"));

  // The world's user hangs up: the screen says the call ended and how long it took.
  ASSERT_TRUE(waitForWorld("call with 1001 hung up by the world"));
  ASSERT_TRUE(waitFor("通话结束"));
  ASSERT_TRUE(shows("通话时长 ", true));
  ASSERT_TRUE(tap("关闭"));
  ASSERT_TRUE(waitUntilTappable("按住 说话"));
  // The chat keeps the call's record with its length.
  ASSERT_TRUE(waitFor("通话时长 ", kDefaultLimit, true));
}

}  // namespace
}  // namespace zorva::journeys
