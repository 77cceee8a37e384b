// The media thread's passes on the manual clock: render slots for speakers, the end-of-speaker
// marker, payload changes, speakers that cannot be played, the studio hook, statistics periods,
// and the network stream driver's rules.
#include <gtest/gtest.h>

#include <thread>

#include "media/base/TrackedAlloc.h"
#include "media/engine/EngineApi.h"
#include "media/processing/DeviceMixer.h"
#include "tests/media/support/EngineFixture.h"
#include "tests/media/support/Hex.h"

namespace zorva::media {
namespace {

using testing::FakeNet;
using Speaker = std::tuple<std::uint32_t, std::uint32_t, int>;

struct MediaThread : testing::EngineFixture {};

TEST_F(MediaThread, ASpeakerIsPlayedUntilItsEndMarker) {
  start();
  EXPECT_EQ(net_.delays, std::vector<int>{400});  // the stream's first jitter delay
  speak(9, 25);
  ASSERT_TRUE(pass());
  EXPECT_EQ(speakers_, (std::vector<Speaker>{{9, kSsid, 0}}));
  EXPECT_EQ(playing(), std::vector<std::int32_t>{9});
  std::uint32_t uids[4];
  EXPECT_EQ(engine_->network_active_uids(kSsid, uids, 4), 1);
  EXPECT_EQ(uids[0], 9u);
  EXPECT_EQ(engine_->network_active_uids(kSsid + 1, uids, 4), 0);
  EXPECT_EQ(engine_->audio_switch().users(), 1);
  EXPECT_EQ(engine_->control().output_stat(), kOutputRunning);
  // 25 frames reach the start level (80 / 4 = 20): the output plays the tone.
  const auto silent = engine_->output().silent_cycles();
  device_.pump_periods(10);
  EXPECT_EQ(engine_->output().silent_cycles(), silent);
  net_.queue(testing::end_marker(9, kSsid));
  ASSERT_TRUE(pass());
  EXPECT_EQ(speakers_, (std::vector<Speaker>{{9, kSsid, 0}, {9, kSsid, 1}}));
  EXPECT_TRUE(playing().empty());
  EXPECT_EQ(engine_->audio_switch().users(), 0);
  EXPECT_EQ(engine_->control().output_stat(), kOutputStopped);
}

TEST_F(MediaThread, APayloadChangeEndsTheStreamAndTheNextFrameMakesANewOne) {
  start();
  speak(9, 3);
  ASSERT_TRUE(pass());
  const int first_stream = engine_->render_slots()[0].stream;
  speak(9, 1, 4, 21);
  ASSERT_TRUE(pass());
  EXPECT_TRUE(playing().empty());  // the first frame of the new type only ended the old stream
  speak(9, 1, 5, 21);
  ASSERT_TRUE(pass());
  ASSERT_EQ(playing(), std::vector<std::int32_t>{9});
  EXPECT_EQ(engine_->render_slots()[0].payload_type, 21u);
  EXPECT_NE(engine_->render_slots()[0].stream, first_stream);
  EXPECT_EQ(speakers_, (std::vector<Speaker>{{9, kSsid, 0}, {9, kSsid, 0}}));
}

TEST_F(MediaThread, AnEighthSpeakerIsNotPlayed) {
  start();
  for (std::uint32_t uid = 1; uid <= 8; ++uid) speak(uid, 2);
  ASSERT_TRUE(pass());
  EXPECT_EQ(playing(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
  // Once a speaker ends, the eighth takes its slot with its next frame.
  net_.queue(testing::end_marker(3, kSsid));
  speak(8, 1, 3);
  ASSERT_TRUE(pass());
  EXPECT_EQ(playing(), (std::vector<std::int32_t>{1, 2, 8, 4, 5, 6, 7}));
}

TEST_F(MediaThread, ASpeakerWhoseStreamCannotBeMadeIsDropped) {
  start();
  struct Case {
    const char* name;
    std::uint32_t payload_type;
    int streams_taken;  // decoding streams in use elsewhere
  };
  const Case cases[] = {
      {"a payload type that is not played", 99, 0},
      {"SILK without its tables", 2, 0},
      {"no decoding stream left", 0, kStreamSlots},
  };
  for (const Case& c : cases) {
    std::vector<int> taken;
    for (int i = 0; i < c.streams_taken; ++i) taken.push_back(backend_create(-1, {0, 38, 8000, 1, 16}, nullptr));
    speak(20, 3, 1, c.payload_type);
    ASSERT_TRUE(pass()) << c.name;
    EXPECT_TRUE(playing().empty()) << c.name;
    EXPECT_TRUE(speakers_.empty()) << c.name;
    for (int h : taken) backend_destroy(h);
    // Another speaker is played as before.
    speak(30, 2);
    ASSERT_TRUE(pass()) << c.name;
    EXPECT_EQ(playing(), std::vector<std::int32_t>{30}) << c.name;
    net_.queue(testing::end_marker(30, kSsid));
    ASSERT_TRUE(pass());
    speakers_.clear();
  }
}

std::vector<int> g_hooked;  // 1 for a frame offered, 0 for a list of late frames
int keep_none(audio_buffer* packet, audio_buffer*) {
  g_hooked.push_back(packet ? 1 : 0);
  return 0;
}

TEST_F(MediaThread, OwnVoiceGoesOnlyToTheStudioHook) {
  start();
  g_hooked.clear();
  engine_->network_audio_hook(keep_none);
  const auto frame = testing::speex_tone_frames(1)[0];
  net_.queue(testing::pulled_frame(7, kSsid, 0, 1, frame, 2));  // the user's own copy
  speak(9, 1);
  ASSERT_TRUE(pass());
  EXPECT_EQ(playing(), std::vector<std::int32_t>{9});
  EXPECT_EQ(g_hooked, (std::vector<int>{1, 1}));  // both frames offered, neither taken
  engine_->network_audio_hook(nullptr);
  net_.queue(testing::pulled_frame(7, kSsid, 0, 2, frame, 2));
  ASSERT_TRUE(pass());
  EXPECT_EQ(g_hooked.size(), 2u);
}

TEST_F(MediaThread, StatisticsFollowThePeriodOnTheMediaClock) {
  start();
  // A reading with late frames on the UDP link, then clean ones.
  net_.readings.push_back(testing::reading(100, 0, 0, {{0, 0}, {100, 60}}));
  for (int i = 0; i < 3; ++i) net_.readings.push_back(testing::reading(100, 0, 0, {{0, 0}, {100, 0}}));
  ASSERT_TRUE(pass());  // the first pass only starts the period
  EXPECT_EQ(net_.stat_calls, 0);
  ASSERT_TRUE(pass());
  EXPECT_EQ(net_.stat_calls, 1);
  EXPECT_EQ(engine_->slot_state(slot_).flush_ms, 520);
  clock_->advance(std::chrono::milliseconds(15000 - 3 * kMediaPassMs));
  ASSERT_TRUE(pass());
  EXPECT_EQ(net_.stat_calls, 1);
  ASSERT_TRUE(pass());
  EXPECT_EQ(net_.stat_calls, 2);
  EXPECT_EQ(engine_->slot_state(slot_).flush_ms, 510);
  EXPECT_EQ(net_.delays, (std::vector<int>{400, 520, 510}));
  EXPECT_EQ(stat_.frames_in, 200);
}

TEST_F(MediaThread, TheDriverKeepsTwoStreamsOfOnePlayer) {
  start();
  const mc_net_ops other = *FakeNet::ops();
  // The same channel again, or other operations: refused.
  EXPECT_EQ(engine_->network_stream_play({0, FakeNet::channel(), FakeNet::ops()}, player_, nullptr), -1);
  EXPECT_EQ(engine_->network_stream_play({1, FakeNet::channel() + 1, &other}, player_, nullptr), -1);
  EXPECT_EQ(engine_->network_stream_play({1, kNoChannel, FakeNet::ops()}, player_, nullptr), -1);
  EXPECT_EQ(engine_->network_stream_play({1, FakeNet::channel() + 1, FakeNet::ops()}, player_, nullptr), 1);
  EXPECT_EQ(engine_->slot_state(1).flush_ms, 150);  // a call
  EXPECT_EQ(engine_->network_stream_play({1, FakeNet::channel() + 2, FakeNet::ops()}, player_, nullptr), -1);
  speak(9, 2);
  ASSERT_TRUE(pass());
  engine_->network_stream_stop(0);
  ASSERT_TRUE(pass());  // the call still runs
  EXPECT_EQ(playing(), std::vector<std::int32_t>{9});
  engine_->network_stream_stop(1);
  EXPECT_FALSE(pass());
  EXPECT_TRUE(playing().empty());
  EXPECT_EQ(engine_->audio_switch().users(), 0);
}

// Stopping a stream frees its slot; only the last one ends the media thread and lets go of the
// player and the network operations the streams shared, so that the next first stream may bring
// others.
TEST_F(MediaThread, StoppingTheLastStreamForgetsThePlayerAndOperations) {
  start({}, true);
  const mc_net_ops other_ops = *FakeNet::ops();
  player other_player = *player_;
  const net_stream_config call{1, FakeNet::channel() + 1, FakeNet::ops()};
  ASSERT_EQ(engine_->network_stream_play(call, player_, nullptr), 1);
  engine_->network_stream_stop(slot_);
  EXPECT_TRUE(engine_->media_thread_running()) << "the call still runs";
  EXPECT_EQ(engine_->slot_state(0).channel, kNoChannel);
  {
    testing::LogCapture log;
    EXPECT_EQ(engine_->network_stream_play({0, FakeNet::channel(), &other_ops}, &other_player, nullptr), -1);
    EXPECT_TRUE(log.contains("driver_start: invalid argments"));
  }
  // The same slot stopped twice changes nothing: the call goes on.
  engine_->network_stream_stop(slot_);
  EXPECT_TRUE(engine_->media_thread_running());
  engine_->network_stream_stop(1);
  EXPECT_FALSE(engine_->media_thread_running());
  EXPECT_EQ(engine_->slot_state(1).channel, kNoChannel);
  testing::LogCapture log;
  ASSERT_EQ(engine_->network_stream_play({0, FakeNet::channel(), &other_ops}, &other_player, nullptr), 0);
  EXPECT_FALSE(log.contains("driver_start: invalid argments"));
  EXPECT_TRUE(engine_->media_thread_running());
  engine_->network_stream_stop(0);
}

TEST_F(MediaThread, TheRenderPathAllocatesNothingOnceStreamsPlay) {
  start();
  speak(9, 60);
  speak(10, 60);
  ASSERT_TRUE(pass());
  device_.pump_periods(2);  // first pulls (the mixer's resampler-free slots are warm)
  const auto allocations = debug_alloc_count();
  device_.pump_periods(40);
  EXPECT_EQ(debug_alloc_count(), allocations);
  EXPECT_EQ(engine_->output().silent_cycles(), 0);
}

TEST_F(MediaThread, ThePlayerIsSharedByCount) {
  start();
  EXPECT_EQ(engine_->player_create(nullptr, 2, 16, 44100), player_);  // another format: the same player
  EXPECT_EQ(player_->nr, 2);
  EXPECT_EQ(player_->ops, &ios_mop) << "without a table of its own the player mixes on the device's mixer";
  EXPECT_EQ(player_->format.rate, 8000);
  engine_->network_stream_stop(slot_);
  engine_->player_destroy(player_);
  EXPECT_TRUE(engine_->output().created());
  engine_->player_destroy(player_);
  EXPECT_FALSE(engine_->output().created());
  // Without an output, playback cannot start.
  EXPECT_EQ(engine_->control().audio_control(kControlStart, kControlPlayback), -1);
}

TEST_F(MediaThread, TheThreadRunsWhileAStreamIsActive) {
  start({}, true);
  ASSERT_TRUE(engine_->media_thread_running());
  speak(9, 3);
  // The bound only keeps a broken thread from hanging the test.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (playing().empty() && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(playing(), std::vector<std::int32_t>{9});
  engine_->network_stream_stop(slot_);
  EXPECT_FALSE(engine_->media_thread_running());
  EXPECT_TRUE(playing().empty());  // released by the thread's last pass
  EXPECT_EQ(engine_->audio_switch().users(), 0);
  // A new stream starts a new thread.
  ASSERT_EQ(engine_->network_stream_play({0, FakeNet::channel(), FakeNet::ops()}, player_, nullptr), 0);
  EXPECT_TRUE(engine_->media_thread_running());
}

TEST_F(MediaThread, ThePlainFunctionsActOnTheInstalledEngine) {
  capture_writer w;
  const decoder_format speex{0, 38, 8000, 1, 16};
  const std::vector<std::pair<const char*, bool>> without = {
      {"player_create", player_create(nullptr, 1, 16, 8000) == nullptr},
      {"local_stream_play", local_stream_play(0, nullptr, speex, nullptr) == -1},
      {"local_stream_input", local_stream_input(0, nullptr, 0) == -1},
      {"local_stream_position", local_stream_position(0) == std::nullopt},
      {"capture_start", local_stream_capture_start(&w, {}) == nullptr},
      {"network_stream_play", network_stream_play({0, 1, FakeNet::ops()}, nullptr, nullptr) == -1},
      {"upload_start", network_stream_upload_start(0, {}) == nullptr},
      {"audio_control", audio_control(kControlStart, kControlPlayback) == -1},
  };
  for (const auto& [name, refused] : without) EXPECT_TRUE(refused) << name;
  start();
  media_engine_install(engine_.get());
  EXPECT_EQ(player_create(nullptr, 1, 16, 8000), player_);
  player_destroy(player_);
  // A voice note played through a local stream.
  const int note = local_stream_play(0, player_, speex, nullptr);
  ASSERT_GE(note, 0);
  EXPECT_EQ(engine_->audio_switch().users(), 1);
  const auto frames = testing::speex_tone_frames(3);
  for (const auto& f : frames) EXPECT_EQ(local_stream_input(note, f.data(), static_cast<int>(f.size())), 38);
  device_.pump_periods(2);
  ASSERT_NE(local_stream_position(note), std::nullopt);
  EXPECT_EQ(*local_stream_position(note), 2u * 320);
  local_stream_destroy(0, player_, note);
  EXPECT_EQ(engine_->audio_switch().users(), 0);
  EXPECT_EQ(local_stream_position(note), std::nullopt);
  media_engine_install(nullptr);
}

TEST(OutputUnit, StartAndStopFollowTheRequestedAndCurrentStates) {
  NullDevice device;
  ASSERT_TRUE(device.open({1, 8000, 16}, {1, 8000, 16}, 20, {}));
  OutputUnit unit(device);
  EXPECT_EQ(unit.output_start(1, 0, 15), -1);  // no unit yet
  EXPECT_EQ(unit.output_stop(0, 1), -1);
  ASSERT_EQ(unit.output_create({1, 8000, 16}, &generic_mop, -1, false), 0);
  EXPECT_EQ(unit.output_create({1, 8000, 16}, &generic_mop, -1, false), -1);  // one at a time
  struct Case {
    bool start;
    int request, current, expected;
  };
  const Case cases[] = {
      {true, 3, 0, 0},   // resume while stopped: ignored
      {true, 1, 2, 2},   // start while paused: ignored
      {true, 1, 0, 1},   // start
      {true, 3, 2, 1},   // resume
      {false, 2, 0, 0},  // pause while stopped: ignored
      {false, 0, 2, 0},  // stop while paused: stopped
      {false, 2, 1, 2},  // pause
      {false, 0, 1, 0},  // stop
  };
  for (const Case& c : cases) {
    const int got = c.start ? unit.output_start(c.request, c.current, 15) : unit.output_stop(c.request, c.current);
    EXPECT_EQ(got, c.expected) << c.start << " " << c.request << " " << c.current;
  }
  // Rendering with no mixer is silence.
  std::int16_t samples[160];
  std::fill(std::begin(samples), std::end(samples), 7);
  unit.render(samples, 160);
  EXPECT_EQ(unit.silent_cycles(), 1);
  EXPECT_EQ(samples[0], 0);
  EXPECT_EQ(samples[159], 0);
}

}  // namespace
}  // namespace zorva::media
