// The device layer's building blocks on their own: the stream descriptions handed to the
// hardware, reading the route, delivering device events, and the capture input unit's
// create/start/stop/destroy over a device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/device/AudioCapture.h"
#include "media/device/AudioSession.h"
#include "media/device/InputUnit.h"
#include "media/device/StreamDescription.h"
#include "tests/media/support/Hex.h"

namespace zorva::media {
namespace {

TEST(StreamDescription, AufmtBuildsSignedPackedPcmOfTheFormat) {
  struct Case {
    const char* name;
    audio_format format;
    std::uint32_t extra;
    stream_description want;  // rate, id, flags, bytes/packet, frames/packet, bytes/frame, channels, bits
  };
  const std::uint32_t sp = kFormatFlagSignedInteger | kFormatFlagPacked;
  for (const Case& c : {
           Case{"mono capture", {1, 8000, 16}, 0, {8000, kFormatLinearPcm, sp, 2, 1, 2, 1, 16}},
           Case{"stereo output", {2, 44100, 16}, 0, {44100, kFormatLinearPcm, sp, 4, 1, 4, 2, 16}},
           // Non-interleaved: two channels described, the sizes still those of the format's count.
           Case{"non-interleaved mono",
                {1, 16000, 16},
                kFormatFlagNonInterleaved,
                {16000, kFormatLinearPcm, sp | kFormatFlagNonInterleaved, 2, 1, 2, 2, 16}},
           Case{"non-interleaved stereo",
                {2, 48000, 16},
                kFormatFlagNonInterleaved,
                {48000, kFormatLinearPcm, sp | kFormatFlagNonInterleaved, 4, 1, 4, 2, 16}},
       }) {
    stream_description got;
    got.format_flags = 0xffffffff;  // whatever was there before is replaced
    aufmt(c.format, &got, c.extra);
    EXPECT_EQ(got, c.want) << c.name;
  }
  EXPECT_EQ(kFormatFlagSignedInteger | kFormatFlagPacked, 12u);
  EXPECT_EQ(kFormatFlagNonInterleaved, 32u);
}

// The capture description is what the capture is made with, and only a given format changes it.
TEST(StreamDescription, CapFormatIsReplacedOnlyByAFormatGiven) {
  FileDevice device{"", "", std::make_shared<ManualClock>()};
  AudioSession session;
  DevicePorts ports{device};
  AudioControl control{session, ports};
  AudioCapture capture{control, nullptr};
  const decoder_format wide{0, 0, 16000, 2, 16};
  stream_description want;
  aufmt({2, 16000, 16}, &want, 0);
  EXPECT_EQ(capture.cap_format(&wide), want);
  EXPECT_EQ(capture.cap_format(nullptr), want);
  EXPECT_EQ(capture.cap_format(nullptr).bytes_per_frame, 4u);

  // capture_create gives its format to cap_format, even when the capture then cannot start.
  session.set_input_available(false);
  const decoder_format narrow{0, 0, 8000, 1, 16};
  EXPECT_EQ(capture.capture_create(narrow, 4, false, false, nullptr, nullptr), -1);
  aufmt({1, 8000, 16}, &want, 0);
  EXPECT_EQ(capture.cap_format(nullptr), want);
}

TEST(ReadRoute, TheRouteNameDecidesTheHeadsetAndIsLogged) {
  struct Case {
    std::string route;
    bool headset;
    const char* log;
  };
  for (const Case& c : {
           Case{"Headphones", true, "new route as: Headphones"},
           Case{"HeadsetInOut", true, "new route as: HeadsetInOut"},
           Case{"Speaker", false, "new route as: Speaker"},
           Case{"ReceiverAndMicrophone", false, "new route as: ReceiverAndMicrophone"},
           Case{"headset", false, "new route as: headset"},  // the prefix is matched as written
           Case{"", false, "get route failed -1"},           // a route that cannot be read
       }) {
    static std::vector<std::pair<int, int>> events;
    events.clear();
    AudioSession session;
    session.set_route("Headset");  // a headset before: an unreadable route must not keep it
    session.audio_session_setup([](void*, int kind, int value) { events.emplace_back(kind, value); }, nullptr);
    events.clear();
    testing::LogCapture log;
    session.set_route(c.route, 1);
    EXPECT_EQ(session.headset(), c.headset) << c.route;
    EXPECT_TRUE(log.contains(c.log)) << c.route;
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{kEventHeadset, c.headset ? 1 : 0}})) << c.route;
  }
  // The set-up reads the route too.
  AudioSession session;
  testing::LogCapture log;
  session.audio_session_setup(nullptr, nullptr);
  EXPECT_TRUE(log.contains("new route as: Speaker"));
}

TEST(AudioDevEvent, DeliveryFollowsTheKindsRules) {
  static std::vector<std::pair<int, int>> events;
  events.clear();
  AudioSession session;
  // Without a callback nothing is delivered, and nothing counts as reported: the set-up's first
  // events still arrive.
  for (int kind : {kEventMicrophone, kEventHeadset, kEventVolume, kEventInterrupt})
    session.audio_dev_event(kind, 1, false);
  session.audio_session_setup([](void*, int kind, int value) { events.emplace_back(kind, value); }, nullptr);
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {3, 50}}));
  events.clear();

  struct Step {
    int kind, value;
    bool from_setup, delivered;
  };
  for (const Step& s : {
           Step{kEventMicrophone, 1, true, false},  // already reported: the set-up repeats nothing
           Step{kEventMicrophone, 1, false, true},  // a listener's change always
           Step{kEventVolume, 70, true, false},
           Step{kEventVolume, 70, false, true},
           Step{kEventInterrupt, 0, false, false},  // 0 before any 1
           Step{kEventInterrupt, 1, false, true},
           Step{kEventInterrupt, 1, false, false},  // unchanged
           Step{kEventInterrupt, 0, false, true},
           Step{kEventCaptureStop, 1, false, true},  // other kinds: always
           Step{kEventCaptureStop, 1, false, true},
           Step{6, 2, true, true},
       }) {
    events.clear();
    session.audio_dev_event(s.kind, s.value, s.from_setup);
    const auto want = s.delivered ? std::vector<std::pair<int, int>>{{s.kind, s.value}}
                                  : std::vector<std::pair<int, int>>{};
    EXPECT_EQ(events, want) << "kind " << s.kind << " value " << s.value << " setup " << s.from_setup;
  }
}

// A device whose capture start can be refused.
struct RefusingDevice final : PacedDevice {
  RefusingDevice() : PacedDevice(std::make_shared<ManualClock>()) {}
  const char* name() const override { return "refusing"; }
  bool refuse = false;
  bool start_capture() override { return !refuse && PacedDevice::start_capture(); }
};

TEST(InputUnit, MadeOnStartForgottenWhenTheMicrophoneGoes) {
  RefusingDevice device;
  ASSERT_TRUE(device.open({1, 8000, 16}, {1, 8000, 16}, 20, DeviceCallbacks{}));
  input_unit unit(&device);
  const int running = PacedDevice::running_devices();
  {
    testing::LogCapture log;
    EXPECT_EQ(audio_start_input(unit), 1);
    EXPECT_TRUE(unit.exists);
    EXPECT_TRUE(log.contains("call create_input_audiounit"));
    EXPECT_TRUE(log.contains("0: call AudioOutputUnitStart...ok"));
  }
  EXPECT_EQ(PacedDevice::running_devices(), running + 1);
  EXPECT_EQ(audio_create_input(unit), 0);  // exists: nothing to do
  // Stopped with the microphone still there: the unit stays for the next start.
  EXPECT_EQ(audio_stop_input(unit, true), 0);
  EXPECT_TRUE(unit.exists);
  EXPECT_EQ(PacedDevice::running_devices(), running);
  // The microphone gone: the unit is destroyed, and the next start makes it again.
  ASSERT_EQ(audio_start_input(unit), 1);
  {
    testing::LogCapture log;
    EXPECT_EQ(audio_stop_input(unit, false), 0);
    EXPECT_TRUE(log.contains("call destroy_audio_unit"));
  }
  EXPECT_FALSE(unit.exists);
  EXPECT_EQ(PacedDevice::running_devices(), running);
  {
    testing::LogCapture log;
    device.refuse = true;
    EXPECT_EQ(audio_start_input(unit), -1);
    EXPECT_TRUE(log.contains("0: call AudioOutputUnitStart...failed -1"));
    EXPECT_TRUE(unit.exists);  // made, only its start refused
  }
  destroy_audio_unit(&unit);
  EXPECT_FALSE(unit.exists);

  // No device to make a unit on.
  input_unit none(nullptr);
  testing::LogCapture log;
  EXPECT_EQ(audio_start_input(none), -1);
  EXPECT_FALSE(none.exists);
  EXPECT_TRUE(log.contains("create_input_audiounit failed"));
}

}  // namespace
}  // namespace zorva::media
