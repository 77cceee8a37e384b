// Interruptions of the sound device on their way to a streamed recording: each source (the engine's
// device, each device a recording plays on) begins and ends its interruption once, on the main
// loop; a device that goes while interrupted ends its interruption. Against a sound server of the
// test's own, another stream taking the device (module-role-cork) pauses the streamed recording
// playing on the device the program makes for recordings, and giving the device back plays it on.
#include "app/voice/StreamInterruptions.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <vector>

#include "platform/RunLoop.h"
#include "recordings/AudioStreamer.h"
#include "recordings/RecordingPlayers.h"
#include "tests/media/support/PrivatePulseServer.h"
#include "tests/platform/audio/AudioFileFixtures.h"
#include "tests/support/TempDir.h"

namespace zorva::app {
namespace {

struct Posted {
  std::vector<std::function<void()>> work;
  StreamInterruptions::Post post() {
    return [this](std::function<void()> w) { work.push_back(std::move(w)); };
  }
  void run() {
    auto now = std::move(work);
    work.clear();
    for (auto& w : now) w();
  }
};

TEST(StreamInterruptions, EachSourceBeginsAndEndsOnceOnThePostedThread) {
  Posted posted;
  std::vector<bool> told;
  StreamInterruptions interruptions([&](bool began) { told.push_back(began); }, posted.post());

  interruptions.engine(true);
  interruptions.engine(true);  // the same interruption told again
  EXPECT_TRUE(told.empty()) << "nothing is told on the reporting thread";
  posted.run();
  EXPECT_EQ(told, (std::vector<bool>{true}));

  auto device = interruptions.watcher();
  device->volume(0.5);
  device->route("Headphones", 1);
  device->interruption(1);
  posted.run();
  EXPECT_EQ(told, (std::vector<bool>{true, true})) << "a second source begins its own";
  interruptions.engine(false);
  interruptions.engine(false);
  posted.run();
  EXPECT_EQ(told, (std::vector<bool>{true, true, false}));
  // The device goes while interrupted: its interruption ends with it.
  device.reset();
  posted.run();
  EXPECT_EQ(told, (std::vector<bool>{true, true, false, false}));

  // A device that was never interrupted ends nothing; after detach nothing is told.
  interruptions.watcher().reset();
  posted.run();
  EXPECT_EQ(told.size(), 4u);
  auto late = interruptions.watcher();
  late->interruption(1);
  interruptions.detach();
  interruptions.engine(true);
  posted.run();
  EXPECT_EQ(told.size(), 4u);
}


TEST(StreamInterruptionsSoundServer, AnotherStreamPausesTheStreamedRecordingAndGivingTheDeviceBackPlaysItOn) {
  media::testing::PrivatePulseServer server;
  if (!server.ok()) GTEST_SKIP() << server.why();
  if (::access("/usr/bin/pactl", X_OK) != 0 || ::access("/usr/bin/pacat", X_OK) != 0)
    GTEST_SKIP() << "pactl or pacat is not installed";
  // Streams without a role make way while an alarm plays.
  server.pactl("load-module module-role-cork trigger_roles=alarm cork_roles=no_role");
  RunLoop loop;
  loop.bindToCurrentThread();
  RunLoop::setMain(&loop);
  zorva::test::TempDir dir;
  const auto recording = dir / "long.aac";
  {
    const auto encoded = platform::audio::testing::encodeSpeech(platform::audio::testing::Container::ADTS, 12);
    std::ofstream(recording, std::ios::binary)
        .write(reinterpret_cast<const char*>(encoded.bytes.data()), static_cast<std::streamsize>(encoded.bytes.size()));
  }
  std::vector<bool> told;
  StreamedRecordingPlayer* playing = nullptr;
  auto interruptions = std::make_shared<StreamInterruptions>(
      [&](bool began) {
        told.push_back(began);
        if (playing) playing->interruption(began);
      },
      [](std::function<void()> work) { RunLoop::performOnMain(std::move(work), false); });
  {
    RecordingPlayerOptions o;
    o.downloadUrls = [] { return std::vector<std::string>{"file://"}; };
    o.tempFile = dir / "streamed.part";
    o.makeDevice = [&] { return makeRecordingDevice("pulse", server.server(), interruptions); };
    o.postMain = [](std::function<void()> work) { RunLoop::performOnMain(std::move(work), false); };
    StreamedRecordingPlayer player(o);
    playing = &player;
    ASSERT_TRUE(player.start(std::filesystem::absolute(recording).string(), nullptr));
    AudioStreamer* streamer = player.streamer();
    ASSERT_NE(streamer, nullptr);
    ASSERT_TRUE(loop.runUntil([&] { return streamer->isPlaying(); }, std::chrono::seconds(20))) << streamer->state();
    {
      media::testing::RolePlayer alarm(server, "alarm");
      ASSERT_TRUE(loop.runUntil([&] { return streamer->isPaused(); }, std::chrono::seconds(20)))
          << "the recording played on under the alarm: " << streamer->state();
      EXPECT_EQ(told, (std::vector<bool>{true}));
    }
    ASSERT_TRUE(loop.runUntil([&] { return streamer->isPlaying(); }, std::chrono::seconds(20)))
        << "the recording did not play on after the alarm: " << streamer->state();
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_EQ(streamer->errorCode(), AudioStreamer::kNoError);
    playing = nullptr;
    player.stop();
  }
  interruptions->detach();
  loop.runUntilIdle();
  RunLoop::setMain(nullptr);
}

}  // namespace
}  // namespace zorva::app
