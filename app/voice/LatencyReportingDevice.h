#pragma once
// A sound device that hands its measured playback latency to the audio session: when playback starts
// and stops, and whenever its owner asks while playback runs (the sound server knows the figure only
// some time after its playback stream started). The engine's next output start and the echo
// reference then use the measured figure instead of the default.
#include <atomic>
#include <functional>
#include <memory>

#include "media/device/AudioDevice.h"
#include "media/device/AudioSession.h"

namespace zorva::app {

class LatencyReportingDevice final : public media::AudioDevice {
 public:
  // measure: the playback latency in ms, or -1 when unknown (the session is then left alone).
  LatencyReportingDevice(std::unique_ptr<media::AudioDevice> inner, media::AudioSession& session,
                         std::function<int()> measure)
      : inner_(std::move(inner)), session_(session), measure_(std::move(measure)) {}

  const char* name() const override { return inner_->name(); }
  bool open(const media::audio_format& capture, const media::audio_format& render, int period_ms,
            media::DeviceCallbacks cb) override {
    return inner_->open(capture, render, period_ms, cb);
  }
  bool start_capture() override { return inner_->start_capture(); }
  void stop_capture() override { inner_->stop_capture(); }
  bool start_render() override;
  void stop_render() override;
  // Measures now; the figure handed to the session, or -1 when none is known yet.
  int report();
  media::AudioDevice& inner() { return *inner_; }

 private:
  std::unique_ptr<media::AudioDevice> inner_;
  media::AudioSession& session_;
  std::function<int()> measure_;
  std::atomic<int> reported_{-1};
};

}  // namespace zorva::app
