// The measured playback latency reaches the audio session when playback starts, and only then.
#include "app/voice/LatencyReportingDevice.h"

#include <gtest/gtest.h>

namespace zorva::app {
namespace {

TEST(LatencyReportingDevice, HandsTheMeasuredLatencyToTheSessionWhenPlaybackStarts) {
  struct Case {
    const char* name;
    bool opened;   // a device that was not opened cannot start playback
    int measured;  // -1: the device does not know its latency
    bool starts;
    int session_ms;  // what the session then reports (15 is its default)
  };
  for (const Case& c : {Case{"measured", true, 42, true, 42}, Case{"zero", true, 0, true, 0},
                        Case{"unknown", true, -1, true, 15}, Case{"not started", false, 42, false, 15}}) {
    SCOPED_TRACE(c.name);
    media::AudioSession session;
    int measures = 0;
    LatencyReportingDevice device(std::make_unique<media::NullDevice>(nullptr), session, [&] {
      ++measures;
      return c.measured;
    });
    EXPECT_STREQ(device.name(), "null");
    if (c.opened) {
      ASSERT_TRUE(device.open({1, 8000, 16}, {2, 44100, 16}, 20, {}));
    }
    EXPECT_EQ(session.hardware_latency(), 15) << "nothing is measured before playback";
    EXPECT_EQ(device.start_render(), c.starts);
    EXPECT_EQ(measures, c.starts ? 1 : 0);
    EXPECT_EQ(session.hardware_latency(), c.session_ms);
    device.stop_render();
  }
}

}  // namespace
}  // namespace zorva::app
