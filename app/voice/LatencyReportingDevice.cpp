#include "app/voice/LatencyReportingDevice.h"

#include <cstdlib>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"

namespace zorva::app {

bool LatencyReportingDevice::start_render() {
  if (!inner_->start_render()) return false;
  report();
  return true;
}

void LatencyReportingDevice::stop_render() {
  report();
  inner_->stop_render();
}

int LatencyReportingDevice::report() {
  const int ms = measure_ ? measure_() : -1;
  if (ms < 0) return reported_.load();
  session_.set_latency(ms / 1000.0, 0.0);
  // One line for the first figure and for each change of 20 ms or more.
  const int before = reported_.exchange(ms);
  if (before < 0 || std::abs(ms - before) >= 20)
    Utils::logf(LogModule::kAudio, LogLevel::kInfo, "voice: playback latency {} ms", ms);
  return ms;
}

}  // namespace zorva::app
