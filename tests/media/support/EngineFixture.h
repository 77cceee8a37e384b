#pragma once
// An engine on the null device and the manual clock, without its own media thread: the test runs
// each pass, pumps the device's periods and scripts the channel through FakeNet.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "media/base/MediaClock.h"
#include "media/device/EntryPool.h"
#include "media/engine/MediaEngine.h"
#include "tests/media/support/EngineSupport.h"

namespace zorva::media::testing {

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<ManualClock>();
    media_clock_use(clock_);
    clock_->advance(std::chrono::seconds(100));
    ASSERT_EQ(entry_init(8), 0);
    backend_init();
  }
  void TearDown() override {
    engine_.reset();
    backend_cleanup();
    media_clock_use(nullptr);
  }

  // Makes the engine (8 kHz mono both ways), its player and a voice-channel stream in slot 0. The
  // test runs the media thread's passes unless the options ask for the thread.
  void start(engine_options o = {}, bool media_thread = false) {
    o.media_thread = media_thread;
    o.render_format = {1, 8000, 16};
    o.user = this;
    o.speaker_events = [](void* user, std::uint32_t uid, std::uint32_t ssid, int flag) {
      static_cast<EngineFixture*>(user)->speakers_.emplace_back(uid, ssid, flag);
    };
    o.device_events = [](void* user, int kind, int value) {
      if (kind == kEventCaptureState) static_cast<EngineFixture*>(user)->capture_states_.push_back(value);
    };
    engine_ = std::make_unique<MediaEngine>(device_, session_, o);
    ASSERT_TRUE(engine_->device_ready());
    player_ = engine_->player_create(nullptr, 1, 16, 8000);
    ASSERT_NE(player_, nullptr);
    slot_ = engine_->network_stream_play(net_stream_config{0, FakeNet::channel(), FakeNet::ops()}, player_, &stat_);
    ASSERT_EQ(slot_, 0);
  }

  // Queues `count` Speex frames (payload type 0) of a speaker, numbered from `first`.
  void speak(std::uint32_t uid, int count, std::uint32_t first = 1, std::uint32_t payload_type = 0) {
    const auto frames = speex_tone_frames(count, 8);
    for (int i = 0; i < count; ++i)
      net_.queue(pulled_frame(uid, kSsid, payload_type, first + static_cast<std::uint32_t>(i),
                              frames[static_cast<std::size_t>(i)]));
  }

  // Moves the clock one pass on and runs the pass.
  bool pass() {
    clock_->advance(std::chrono::milliseconds(kMediaPassMs));
    return engine_->pass();
  }

  std::vector<std::int32_t> playing() {
    std::vector<std::int32_t> uids;
    for (const render_slot& r : engine_->render_slots())
      if (r.uid != -1) uids.push_back(r.uid);
    return uids;
  }

  static constexpr std::uint32_t kSsid = 501;
  std::shared_ptr<ManualClock> clock_;
  FakeNet net_;
  NullDevice device_{nullptr};
  AudioSession session_;
  std::unique_ptr<MediaEngine> engine_;
  player* player_ = nullptr;
  int slot_ = -1;
  net_stream_stat stat_;
  std::vector<std::tuple<std::uint32_t, std::uint32_t, int>> speakers_;
  std::vector<int> capture_states_;
};

}  // namespace zorva::media::testing
