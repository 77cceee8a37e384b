// The playback and capture state machine against a session and ports a test controls:
// interruptions, a resume that fails in the background and is retried in the foreground, the
// microphone going away, and a failed capture start rolling playback back.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "media/device/AudioControl.h"
#include "media/device/SessionDeviceWatcher.h"

namespace zorva::media {
namespace {

struct FakePorts : AudioPorts {
  bool fail_output_start = false, fail_input = false;
  int output_starts = 0, output_stops = 0, input_starts = 0, input_stops = 0;
  int output_start(int, int) override {
    ++output_starts;
    return fail_output_start ? -1 : 1;
  }
  int output_stop(int request, int) override {
    ++output_stops;
    return request == kControlPause ? 2 : 0;
  }
  int start_input() override {
    ++input_starts;
    return fail_input ? -1 : 1;
  }
  int stop_input(bool) override {
    ++input_stops;
    return 0;
  }
};

struct AudioControlTest : ::testing::Test {
  static std::vector<std::pair<int, int>>& events() {
    static std::vector<std::pair<int, int>> list;
    return list;
  }
  AudioSession session;
  FakePorts ports;
  AudioControl control{session, ports};
  const int both = kControlPlayback | kControlCapture;
  void SetUp() override {
    session.audio_session_setup([](void*, int kind, int value) { events().emplace_back(kind, value); }, nullptr);
    events().clear();
  }
};

TEST_F(AudioControlTest, AnInterruptionPausesUntilItEnds) {
  ASSERT_EQ(control.audio_control(kControlStart, both), 0);
  control.on_interrupt(1);
  EXPECT_EQ(events(), (std::vector<std::pair<int, int>>{{kEventCaptureStop, 1}, {kEventInterrupt, 1}}));
  EXPECT_TRUE(control.interrupted());
  EXPECT_EQ(control.output_stat(), 2);
  EXPECT_EQ(control.in_stat(), 0);
  // While interrupted, starts fail and pauses are ignored without touching the ports.
  int starts = ports.output_starts;
  EXPECT_EQ(control.audio_control(kControlStart, kControlPlayback), -1);
  EXPECT_EQ(control.audio_control(kControlPause, kControlPlayback), 1);
  EXPECT_EQ(ports.output_starts, starts);
  control.on_interrupt(0);
  EXPECT_FALSE(control.interrupted());
  EXPECT_EQ(control.output_stat(), 1);
  EXPECT_EQ(events().back(), std::make_pair(kEventInterrupt, 0));
  // A second end of the same interruption resumes nothing.
  control.on_interrupt(0);
  EXPECT_EQ(ports.output_starts, starts + 1);
}

TEST_F(AudioControlTest, AResumeFailedInTheBackgroundIsRetriedOnceInTheForeground) {
  struct Case {
    bool foreground_fails;
    int output_stat_after;
  };
  for (Case c : {Case{false, 1}, Case{true, 1}}) {
    SCOPED_TRACE(c.foreground_fails);
    AudioSession s;
    FakePorts p;
    AudioControl ctl(s, p);
    ASSERT_EQ(ctl.audio_control(kControlStart, kControlPlayback), 0);
    ctl.app_active(0);
    ctl.on_interrupt(1);
    p.fail_output_start = true;
    ctl.on_interrupt(0);  // fails in the background: waits for the foreground
    EXPECT_TRUE(ctl.interrupted());
    p.fail_output_start = c.foreground_fails;
    int starts = p.output_starts;
    ctl.app_active(1);
    EXPECT_EQ(p.output_starts, starts + 1);
    EXPECT_FALSE(ctl.interrupted());  // resumed, or reset so that later requests work
    EXPECT_EQ(ctl.output_stat(), c.output_stat_after);
    ctl.app_active(0);
    ctl.app_active(1);
    EXPECT_EQ(p.output_starts, starts + 1);  // never scheduled twice
  }
}

// The foreground retry ends the interruption as its end would: playback resumes and the next
// interruption pauses it and is reported again.
TEST_F(AudioControlTest, TheForegroundRetryEndsTheInterruptionSoTheNextOneIsHeard) {
  ASSERT_EQ(control.audio_control(kControlStart, kControlPlayback), 0);
  control.on_interrupt(1);
  ASSERT_EQ(events().back(), std::make_pair(kEventInterrupt, 1));
  control.trylock_audev();
  EXPECT_FALSE(control.interrupted());
  EXPECT_EQ(events().back(), std::make_pair(kEventInterrupt, 0));
  events().clear();
  control.on_interrupt(1);
  EXPECT_TRUE(control.interrupted());
  EXPECT_EQ(events().back(), std::make_pair(kEventInterrupt, 1));
  // Nothing interrupted: the retry resumes nothing.
  control.on_interrupt(0);
  const int starts = ports.output_starts;
  control.trylock_audev();
  EXPECT_EQ(ports.output_starts, starts);
}

TEST_F(AudioControlTest, AFailedResumeInTheForegroundResetsAtOnce) {
  control.audio_control(kControlStart, kControlPlayback);
  control.on_interrupt(1);
  ports.fail_output_start = true;
  control.on_interrupt(0);
  EXPECT_FALSE(control.interrupted());
  EXPECT_EQ(control.output_stat(), 1);
  EXPECT_EQ(control.audio_control(kControlStop, kControlPlayback), 0);
}

TEST_F(AudioControlTest, LosingTheMicrophonePausesCaptureBeforeItIsReported) {
  ASSERT_EQ(control.audio_control(kControlStart, both), 0);
  session_property_change gone;
  gone.property = session_property_change::kInputAvailable;
  gone.present = false;
  audio_property_listener(session, control, gone);
  EXPECT_EQ(control.in_stat(), 0);
  EXPECT_EQ(control.output_stat(), 1);  // playback goes on
  // A device callback hears "capture stopped" before "no microphone".
  EXPECT_EQ(events(), (std::vector<std::pair<int, int>>{{kEventCaptureStop, 1}, {kEventMicrophone, 0}}));
  // Without a microphone capture cannot start, and playback started in the same call is undone.
  control.audio_control(kControlStop, kControlPlayback);
  int stops = ports.output_stops;
  EXPECT_EQ(control.audio_control(kControlStart, both), -1);
  EXPECT_EQ(control.output_stat(), 0);
  EXPECT_EQ(ports.output_stops, stops + 1);
}

// Each property the listener is told reaches the session and is reported once, by its kind.
TEST_F(AudioControlTest, ThePropertyListenerDispatchesEachProperty) {
  struct Case {
    const char* name;
    session_property_change change;
    std::vector<std::pair<int, int>> events;
    bool headset, microphone;
    int in_stat;
  };
  auto mic = [](bool present) {
    session_property_change c;
    c.property = session_property_change::kInputAvailable;
    c.present = present;
    return c;
  };
  auto route = [](const char* name, int reason) {
    session_property_change c;
    c.property = session_property_change::kRoute;
    c.route = name;
    c.reason = reason;
    return c;
  };
  session_property_change volume;
  volume.property = session_property_change::kVolume;
  volume.volume = 0.42;
  for (const Case& c : {
           Case{"microphone back", mic(true), {{kEventMicrophone, 1}}, false, true, 1},
           Case{"microphone gone", mic(false), {{kEventCaptureStop, 1}, {kEventMicrophone, 0}}, false, false, 0},
           Case{"new device", route("Headphones", 1), {{kEventHeadset, 1}}, true, true, 1},
           Case{"old device gone", route("Speaker", 2), {{kEventHeadset, 0}}, false, true, 1},
           Case{"other reason", route("Headphones", 3), {}, false, true, 1},
           Case{"volume", volume, {{kEventVolume, 42}}, false, true, 1},
       }) {
    AudioSession s;
    FakePorts p;
    AudioControl ctl(s, p);
    s.audio_session_setup([](void*, int kind, int value) { events().emplace_back(kind, value); }, nullptr);
    ASSERT_EQ(ctl.audio_control(kControlStart, kControlCapture), 0) << c.name;
    events().clear();
    audio_property_listener(s, ctl, c.change);
    EXPECT_EQ(events(), c.events) << c.name;
    EXPECT_EQ(s.headset(), c.headset) << c.name;
    EXPECT_EQ(s.input_available(), c.microphone) << c.name;
    EXPECT_EQ(ctl.in_stat(), c.in_stat) << c.name;
  }
  EXPECT_EQ(volume.volume, 0.42);
}

// A null device open for 16 kHz mono both ways, on a clock the test moves.
struct OpenNullDevice {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  NullDevice device{clock};
  DeviceCallbacks callbacks;
  const bool opened = device.open({1, 16000, 16}, {1, 16000, 16}, 20, callbacks);
  // The callbacks the device runs over the next 40 ms.
  int pump_40ms() {
    clock->advance(std::chrono::milliseconds(40));
    return device.pump();
  }
};

// Capture through a real input unit on the null device: what becomes of the unit when capture
// stops depends on whether the microphone is still there.
struct UnitPorts : AudioPorts {
  explicit UnitPorts(AudioDevice& device) : unit(&device) {}
  int output_start(int, int) override { return 1; }
  int output_stop(int request, int) override { return request == kControlPause ? 2 : 0; }
  int start_input() override { return audio_start_input(unit); }
  int stop_input(bool keep) override { return audio_stop_input(unit, keep); }
  input_unit unit;
};

TEST(InputUnitLifetime, LosingTheMicrophoneDestroysTheUnitAnInterruptionKeepsIt) {
  struct Case {
    const char* name;
    void (*pause)(AudioSession&, AudioControl&);
    bool unit_after;
  };
  for (const Case& c : {
           Case{"microphone gone",
                [](AudioSession& s, AudioControl& ctl) {
                  session_property_change gone;
                  gone.property = session_property_change::kInputAvailable;
                  gone.present = false;
                  audio_property_listener(s, ctl, gone);
                },
                false},
           Case{"interruption", [](AudioSession&, AudioControl& ctl) { ctl.on_interrupt(1); }, true},
       }) {
    OpenNullDevice null;
    ASSERT_TRUE(null.opened);
    AudioSession session;
    UnitPorts ports(null.device);
    AudioControl control(session, ports);
    ASSERT_EQ(control.audio_control(kControlStart, kControlPlayback | kControlCapture), 0) << c.name;
    ASSERT_TRUE(ports.unit.exists) << c.name;
    c.pause(session, control);
    EXPECT_EQ(control.in_stat(), 0) << c.name;
    EXPECT_EQ(ports.unit.exists, c.unit_after) << c.name;
    EXPECT_EQ(null.pump_40ms(), 0) << c.name << ": capture still runs";
  }
}

TEST_F(AudioControlTest, AFailedCaptureStartRollsPlaybackBack) {
  ports.fail_input = true;
  EXPECT_EQ(control.audio_control(kControlStart, both), -1);
  EXPECT_EQ(control.output_stat(), 0);
  EXPECT_EQ(control.in_stat(), 0);
  EXPECT_EQ(ports.output_starts, 1);
  EXPECT_EQ(ports.output_stops, 1);
  // Playback already running stays running.
  ports.fail_input = false;
  ASSERT_EQ(control.audio_control(kControlStart, kControlPlayback), 0);
  ports.fail_input = true;
  EXPECT_EQ(control.audio_control(kControlStart, both), -1);
  EXPECT_EQ(control.output_stat(), 1);
}

TEST(DevicePorts, DriveTheNullDevice) {
  OpenNullDevice null;
  ASSERT_TRUE(null.opened);
  AudioSession session;
  DevicePorts ports(null.device);
  AudioControl control(session, ports);
  EXPECT_EQ(control.audio_control(kControlStart, kControlPlayback | kControlCapture), 0);
  EXPECT_EQ(null.pump_40ms(), 2);
  EXPECT_EQ(control.audio_control(kControlStop, kControlPlayback | kControlCapture), 0);
  EXPECT_EQ(null.pump_40ms(), 0);
}

}  // namespace
}  // namespace zorva::media
