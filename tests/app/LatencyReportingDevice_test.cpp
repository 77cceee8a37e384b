// The measured playback latency reaches the audio session once playback runs and the device knows
// it, and never from a device that could not start playback.
#include "app/voice/LatencyReportingDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorva::app {
namespace {

TEST(LatencyReportingDevice, HandsTheMeasuredLatencyToTheSession) {
  struct Case {
    const char* name;
    bool opened;                // a device that was not opened cannot start playback
    std::vector<int> measures;  // what the device says at each measurement (-1: not known)
    int at_start;               // what the session reports once playback started (15: its default)
    int after_report;           // ... after one more measurement while playing
  };
  const Case cases[] = {
      {"known at once", true, {42, 42}, 42, 42},
      {"known later", true, {-1, 37}, 15, 37},
      {"never known", true, {-1, -1}, 15, 15},
      {"zero", true, {0, 0}, 0, 0},
      {"not started", false, {-1, 42}, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    media::AudioSession session;
    std::size_t next = 0;
    LatencyReportingDevice device(std::make_unique<media::NullDevice>(nullptr), session,
                                  [&] { return next < c.measures.size() ? c.measures[next++] : -1; });
    EXPECT_STREQ(device.name(), "null");
    if (c.opened) {
      ASSERT_TRUE(device.open({1, 8000, 16}, {2, 44100, 16}, 20, {}));
    }
    EXPECT_EQ(session.hardware_latency(), 15) << "nothing is measured before playback";
    EXPECT_EQ(device.start_render(), c.opened);
    EXPECT_EQ(next, c.opened ? 1u : 0u) << "measured only when playback started";
    EXPECT_EQ(session.hardware_latency(), c.at_start);
    device.report();
    EXPECT_EQ(session.hardware_latency(), c.after_report);
    device.stop_render();
  }
}

}  // namespace
}  // namespace zorva::app
