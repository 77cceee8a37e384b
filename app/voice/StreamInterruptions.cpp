#include "app/voice/StreamInterruptions.h"

#include <utility>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "media/device/PulseDevice.h"

namespace zorva::app {

// Only the interruptions of the device's playback stream matter to a recording.
class StreamInterruptions::DeviceSource final : public media::DeviceWatcher {
 public:
  DeviceSource(std::shared_ptr<Shared> shared, Post post)
      : shared_(std::move(shared)), post_(std::move(post)), source_(std::make_shared<Source>()) {}
  // The device is gone: an interruption it began ends with it.
  ~DeviceSource() override {
    post_([shared = shared_, source = source_] { change(shared, source, false); });
  }
  void microphone(bool) override {}
  void route(const std::string&, int) override {}
  void volume(double) override {}
  void interruption(int state) override {
    post_([shared = shared_, source = source_, state] { change(shared, source, state == 1); });
  }

 private:
  std::shared_ptr<Shared> shared_;
  Post post_;
  std::shared_ptr<Source> source_;
};

StreamInterruptions::StreamInterruptions(std::function<void(bool began)> tell, Post post)
    : shared_(std::make_shared<Shared>()), post_(std::move(post)) {
  shared_->tell = std::move(tell);
}

void StreamInterruptions::change(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Source>& source,
                                 bool interrupted) {
  if (!shared->attached || source->interrupted == interrupted) return;
  source->interrupted = interrupted;
  Utils::logf(LogModule::kAudio, LogLevel::kInfo, "streamed recording: an interruption of the sound device {}",
              interrupted ? "began" : "ended");
  if (shared->tell) shared->tell(interrupted);
}

void StreamInterruptions::engine(bool interrupted) {
  post_([shared = shared_, source = engine_, interrupted] { change(shared, source, interrupted); });
}

std::shared_ptr<media::DeviceWatcher> StreamInterruptions::watcher() {
  return std::make_shared<DeviceSource>(shared_, post_);
}

void StreamInterruptions::detach() {
  shared_->attached = false;
  shared_->tell = nullptr;
}

std::unique_ptr<media::AudioDevice> makeRecordingDevice(const std::string& name, const std::string& pulseServer,
                                                        const std::shared_ptr<StreamInterruptions>& interruptions) {
  auto device = media::make_audio_device(name, {}, {}, pulseServer);
  if (auto* paced = dynamic_cast<media::PacedDevice*>(device.get())) paced->start_thread();
  auto* server = dynamic_cast<media::PulseDevice*>(device.get());
  if (server && interruptions) server->watch(interruptions->watcher());
  return device;
}

}  // namespace zorva::app
