// The program's voice start-up on a sound server watches that server's devices:
// headphones made the default output and a new volume reach the audio session
// (and so the device events the engine reports) on the main loop; once the
// start-up is gone, a change reaches nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "app/voice/VoiceStartup.h"
#include "media/device/AudioControl.h"
#include "platform/RunLoop.h"
#include "tests/media/support/PrivatePulseServer.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva::app {
namespace {

// The voice start-up on the private server's device, or none.
std::unique_ptr<VoiceStartup> startOn(const media::testing::PrivatePulseServer& server) {
  VoiceStartupOptions options;
  options.device = "pulse";
  options.pulse_server = server.server();
  auto voice = VoiceStartup::start(options);
  if (voice && std::string(voice->device_name()) != "pulse") return nullptr;
  return voice;
}

TEST(VoiceStartupSoundServer, HeadphonesAndTheVolumeReachTheSessionOnTheMainLoop) {
  media::testing::PrivatePulseServer server;
  if (!server.ok()) GTEST_SKIP() << server.why();
  if (::access("/usr/bin/pactl", X_OK) != 0) GTEST_SKIP() << "pactl is not installed";
  RunLoop loop;
  loop.bindToCurrentThread();
  RunLoop::setMain(&loop);
  {
    auto voice = startOn(server);
    ASSERT_TRUE(voice);
    EXPECT_FALSE(voice->session().headset());

    server.pactl("load-module module-null-sink sink_name=phones sink_properties=device.description=Headphones");
    server.pactl("set-default-sink phones");
    EXPECT_TRUE(loop.runUntil([&] { return voice->session().headset(); }, std::chrono::seconds(20)))
        << "route: " << voice->session().route();
    EXPECT_EQ(voice->session().route(), "Headphones");
    server.pactl("set-sink-volume phones 40%");
    EXPECT_TRUE(
        loop.runUntil([&] { return std::fabs(voice->session().volume() - 0.4) < 0.01; }, std::chrono::seconds(20)))
        << "volume: " << voice->session().volume();
    server.pactl("set-sink-volume phones 70%");
  }
  // Whatever the last change handed to the main loop finds nothing to change.
  loop.runUntilIdle();
  RunLoop::setMain(nullptr);
}


TEST(VoiceStartupSoundServer, TheDeviceTakenAwayAndBackReachesTheGlueTheStreamedRecordingAndTheRetry) {
  media::testing::PrivatePulseServer server;
  if (!server.ok()) GTEST_SKIP() << server.why();
  if (::access("/usr/bin/pactl", X_OK) != 0 || ::access("/usr/bin/pacat", X_OK) != 0)
    GTEST_SKIP() << "pactl or pacat is not installed";
  // Streams without a role make way while an alarm plays.
  server.pactl("load-module module-role-cork trigger_roles=alarm cork_roles=no_role");
  zorva::test::TempDir dir;
  zorva::test::LogTrap log{dir / "log"};
  RunLoop loop;
  loop.bindToCurrentThread();
  RunLoop::setMain(&loop);
  auto logged = [&](const std::string& line) {
    return loop.runUntil([&] { return log.everything().find(line) != std::string::npos; }, std::chrono::seconds(20));
  };
  auto count = [&](const std::string& line) {
    const std::string all = log.everything();
    int n = 0;
    for (std::size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++n;
    return n;
  };
  {
    auto voice = startOn(server);
    ASSERT_TRUE(voice);
    // The set-up's reports, at once.
    EXPECT_TRUE(logged("micro is present: true"));
    EXPECT_TRUE(logged("headphone is present: false"));
    EXPECT_TRUE(logged("set category to PlayAndRecord"));

    // The engine plays (a channel's voice); another program takes the device.
    ASSERT_EQ(voice->engine().control().audio_control(media::kControlStart, media::kControlPlayback), 0);
    {
      media::testing::RolePlayer alarm(server, "alarm");
      ASSERT_TRUE(logged("audio dev lost: 1"));
      EXPECT_TRUE(logged("streamed recording: an interruption of the sound device began"));
      // Away and back to the foreground while the device is gone: it is tried again.
      const int resumes = count("audio_control returns");
      voice->audio().enterBackground();
      voice->audio().enterForeground();
      EXPECT_GT(count("audio_control returns"), resumes) << "no retry on coming back to the foreground";
    }
    // The device is given back: the glue hears it and the streamed recording plays on.
    ASSERT_TRUE(logged("audio dev lost: 0"));
    EXPECT_TRUE(logged("streamed recording: an interruption of the sound device ended"));
    voice->engine().control().audio_control(media::kControlStop, media::kControlPlayback);
  }
  loop.runUntilIdle();
  RunLoop::setMain(nullptr);
}

}  // namespace
}  // namespace zorva::app
