#include "app/voice/LatencyReportingDevice.h"

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"

namespace zorva::app {

bool LatencyReportingDevice::start_render() {
  if (!inner_->start_render()) return false;
  const int ms = measure_ ? measure_() : -1;
  if (ms >= 0) {
    session_.set_latency(ms / 1000.0, 0.0);
    Utils::logf(LogModule::kAudio, LogLevel::kInfo, "voice: playback latency {} ms", ms);
  }
  return true;
}

}  // namespace zorva::app
