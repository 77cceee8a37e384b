// The program's voice start-up on a sound server watches that server's devices:
// headphones made the default output and a new volume reach the audio session
// (and so the device events the engine reports) on the main loop; once the
// start-up is gone, a change reaches nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/voice/VoiceStartup.h"
#include "platform/RunLoop.h"
#include "tests/media/support/PrivatePulseServer.h"

namespace zorva::app {
namespace {

TEST(VoiceStartupSoundServer, HeadphonesAndTheVolumeReachTheSessionOnTheMainLoop) {
  media::testing::PrivatePulseServer server;
  if (!server.ok()) GTEST_SKIP() << server.why();
  if (::access("/usr/bin/pactl", X_OK) != 0) GTEST_SKIP() << "pactl is not installed";
  RunLoop loop;
  loop.bindToCurrentThread();
  RunLoop::setMain(&loop);
  {
    VoiceStartupOptions options;
    options.device = "pulse";
    options.pulse_server = server.server();
    auto voice = VoiceStartup::start(options);
    ASSERT_TRUE(voice);
    ASSERT_STREQ(voice->device_name(), "pulse");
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

}  // namespace
}  // namespace zorva::app
