// What the sound server says of its devices, as the pulse backend reports it,
// against a PulseAudio server of the test's own changed with pactl: the capture
// source going and coming, the route (a "Headphones" sink made the default,
// then removed), the volume and the mute, and another stream taking the device
// (module-role-cork) and giving it back. Then the same changes through the
// session watcher: the session's device events and the playback paused and
// resumed around an interruption.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/device/AudioControl.h"
#include "media/device/AudioSession.h"
#include "media/device/PulseDevice.h"
#include "media/device/SessionDeviceWatcher.h"
#include "tests/media/support/PrivatePulseServer.h"

namespace zorva::media {
namespace {

using testing::PrivatePulseServer;
using testing::RolePlayer;
using namespace std::chrono_literals;

// Every report as a line ("microphone 1", "route Headphones 1", "volume 30",
// "interruption 1").
class Reports final : public DeviceWatcher {
 public:
  void microphone(bool present) override { add("microphone " + std::to_string(present ? 1 : 0)); }
  void route(const std::string& name, int reason) override { add("route " + name + " " + std::to_string(reason)); }
  void volume(double level) override { add("volume " + std::to_string(static_cast<int>(level * 100 + 0.5))); }
  void interruption(int state) override { add("interruption " + std::to_string(state)); }

  // Waits for the report `line` (reports before it are passed over); false when
  // it never comes.
  bool await(const std::string& line) {
    std::unique_lock guard(lock_);
    return more_.wait_for(guard, 20s, [&] {
      while (!lines_.empty()) {
        const std::string next = lines_.front();
        lines_.pop_front();
        seen_.push_back(next);
        if (next == line) return true;
      }
      return false;
    });
  }
  std::string seen() {
    std::lock_guard guard(lock_);
    std::string all;
    for (const auto& line : seen_) all += line + "; ";
    for (const auto& line : lines_) all += line + "; ";
    return all;
  }

 private:
  void add(std::string line) {
    std::lock_guard guard(lock_);
    lines_.push_back(std::move(line));
    more_.notify_all();
  }
  std::mutex lock_;
  std::condition_variable more_;
  std::deque<std::string> lines_;
  std::vector<std::string> seen_;
};


// Renders silence and counts the server's requests for more.
struct Silence {
  std::mutex lock;
  std::condition_variable more;
  long asked = 0;
  DeviceCallbacks callbacks() {
    DeviceCallbacks cb;
    cb.user = this;
    cb.render = [](void* user, std::int16_t* samples, int frames) {
      std::fill(samples, samples + frames, std::int16_t{0});
      auto* s = static_cast<Silence*>(user);
      std::lock_guard guard(s->lock);
      ++s->asked;
      s->more.notify_all();
    };
    cb.capture = [](void*, const std::int16_t*, int) {};
    return cb;
  }
  // Waits for the server to ask again after `since` requests.
  bool asked_after(long since) {
    std::unique_lock guard(lock);
    return more.wait_for(guard, 20s, [&] { return asked > since; });
  }
  long count() {
    std::lock_guard guard(lock);
    return asked;
  }
};

class PulseWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.ok()) GTEST_SKIP() << "no private PulseAudio server: " << server_.why();
    if (::access("/usr/bin/pactl", X_OK) != 0) GTEST_SKIP() << "pactl is not installed";
  }
  // A device on the test's server (capturing from `source`, else the default), opened and watched.
  PulseDevice& watched(const std::string& source = {}) {
    PulseDevice::Options o;
    o.server = server_.server();
    o.source = source;
    device_ = std::make_unique<PulseDevice>(o);
    EXPECT_TRUE(device_->open({1, 16000, 16}, {1, 16000, 16}, 20, silence_.callbacks())) << device_->error();
    device_->watch(reports_);
    return *device_;
  }
  PrivatePulseServer server_;
  Silence silence_;
  std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
  std::unique_ptr<PulseDevice> device_;
};

TEST_F(PulseWatchTest, RouteVolumeAndCaptureSourceChangesAreReportedOnce) {
  const std::string mic = server_.pactl("load-module module-null-sink sink_name=mic");
  PulseDevice& device = watched("mic.monitor");
  // What holds now is told at once.
  EXPECT_TRUE(reports_->await("microphone 1")) << reports_->seen();
  EXPECT_TRUE(reports_->await("route Null Output 1")) << reports_->seen();
  EXPECT_TRUE(reports_->await("volume 100")) << reports_->seen();

  server_.pactl("set-sink-volume zorva_test_sink 30%");
  EXPECT_TRUE(reports_->await("volume 30")) << reports_->seen();
  server_.pactl("set-sink-mute zorva_test_sink 1");
  EXPECT_TRUE(reports_->await("volume 0")) << reports_->seen();
  server_.pactl("set-sink-mute zorva_test_sink 0");
  EXPECT_TRUE(reports_->await("volume 30")) << reports_->seen();

  // Headphones become the default output, then are taken away: the old device is gone (reason 2).
  const std::string headphones =
      server_.pactl("load-module module-null-sink sink_name=phones sink_properties=device.description=Headphones");
  server_.pactl("set-default-sink phones");
  EXPECT_TRUE(reports_->await("route Headphones 1")) << reports_->seen();
  server_.pactl("unload-module " + headphones);
  EXPECT_TRUE(reports_->await("route Null Output 2")) << reports_->seen();

  // The capture source goes with its sink and comes back with it.
  server_.pactl("unload-module " + mic);
  EXPECT_TRUE(reports_->await("microphone 0")) << reports_->seen();
  server_.pactl("load-module module-null-sink sink_name=mic");
  EXPECT_TRUE(reports_->await("microphone 1")) << reports_->seen();

  device.watch(nullptr);
  const std::string told = reports_->seen();
  server_.pactl("set-sink-volume zorva_test_sink 60%");
  server_.pactl("list short sinks");  // the server has handled the change (and sent its event)
  EXPECT_EQ(reports_->seen(), told) << "a report after the watch stopped";
}

TEST_F(PulseWatchTest, AnotherStreamTakingTheDeviceInterruptsAndGivesItBack) {
  // Streams with no role are corked while an alarm plays.
  server_.pactl("load-module module-role-cork trigger_roles=alarm cork_roles=no_role");
  PulseDevice& device = watched();
  ASSERT_TRUE(device.start_render()) << device.error();
  {
    RolePlayer alarm(server_, "alarm");
    EXPECT_TRUE(reports_->await("interruption 1")) << reports_->seen();
    // Paused as an interruption asks: the stream is corked, not ended, so that the server can say
    // when the device is ours again.
    device.stop_render();
  }
  EXPECT_TRUE(reports_->await("interruption 0")) << reports_->seen();
  const long before = silence_.count();
  EXPECT_TRUE(device.start_render()) << device.error();
  EXPECT_TRUE(silence_.asked_after(before)) << "playing again, the server asks for more";
  device.stop_render();
}

TEST_F(PulseWatchTest, TheServerGoingAwayInterruptsAndTheNextStartConnectsAgain) {
  PulseDevice& device = watched();
  ASSERT_TRUE(device.start_render()) << device.error();
  server_.stop();
  EXPECT_TRUE(reports_->await("interruption 1")) << reports_->seen();
  EXPECT_FALSE(device.start_render());  // nobody answers: connecting again fails
  device.stop_render();
}

// The session watcher: changes reach the session (device events) and the state
// machine on the thread that runs the posted work, and none after detach.
class CountingPorts final : public AudioPorts {
 public:
  int output_start(int, int) override { return ++starts, 1; }
  int output_stop(int request, int) override { return ++stops, request == kControlPause ? 2 : 0; }
  int start_input() override { return 1; }
  int stop_input(bool keep) override { return ++input_stops, kept = keep, 0; }
  int starts = 0, stops = 0, input_stops = 0;
  bool kept = true;
};

TEST(SessionDeviceWatcher, ChangesReachTheSessionAndTheStateMachineOnThePostedThread) {
  AudioSession session;
  CountingPorts ports;
  AudioControl control(session, ports);
  std::vector<std::pair<int, int>> events;
  session.audio_session_setup(
      [](void* user, int kind, int value) {
        static_cast<std::vector<std::pair<int, int>>*>(user)->push_back({kind, value});
      },
      &events);
  events.clear();
  std::vector<std::function<void()>> posted;
  SessionDeviceWatcher watcher(session, control,
                               [&](std::function<void()> work) { posted.push_back(std::move(work)); });
  auto run_posted = [&] {
    auto work = std::move(posted);
    posted.clear();
    for (auto& w : work) w();
  };
  ASSERT_EQ(control.audio_control(kControlStart, kControlPlayback | kControlCapture), 0);

  watcher.route("Headphones", 1);
  watcher.volume(0.3);
  EXPECT_TRUE(events.empty()) << "nothing runs on the sound server's thread";
  run_posted();
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{kEventHeadset, 1}, {kEventVolume, 30}}));
  EXPECT_TRUE(session.headset());

  events.clear();
  watcher.microphone(false);
  run_posted();
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{kEventCaptureStop, 1}, {kEventMicrophone, 0}}))
      << "the pause is reported before the microphone's absence";
  EXPECT_EQ(ports.input_stops, 1);
  EXPECT_FALSE(ports.kept) << "the microphone is gone: the input is not kept";

  events.clear();
  watcher.interruption(1);
  run_posted();
  EXPECT_TRUE(control.interrupted());
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{kEventInterrupt, 1}}));
  watcher.interruption(0);
  run_posted();
  EXPECT_FALSE(control.interrupted());
  EXPECT_EQ(control.output_stat(), 1);
  EXPECT_EQ(events.back(), (std::pair<int, int>{kEventInterrupt, 0}));

  events.clear();
  watcher.volume(0.9);
  watcher.detach();
  run_posted();
  EXPECT_TRUE(events.empty()) << "a change handed on before detach ran after it";
}

}  // namespace
}  // namespace zorva::media
