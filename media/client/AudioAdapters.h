#pragma once
// The audio manager's sound player for WAV files (ring tones and short sounds) and MP3 downloads,
// rendering through a device of the engine's device layer.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/client/AudioPorts.h"
#include "media/device/AudioDevice.h"

namespace zorva::media {

// Plays sound files that libsndfile reads (WAV for ring tones and sounds, MP3 downloads) through a
// device made for each file's format. Anything else is refused (an ".m4a" download included: no
// MP4 reader here).
class SoundFilePlayer final : public SoundPlayerPort {
 public:
  using DeviceFactory = std::function<std::unique_ptr<AudioDevice>()>;
  explicit SoundFilePlayer(DeviceFactory make_device) : make_device_(std::move(make_device)) {}
  ~SoundFilePlayer() override { stop(); }
  // `finished` runs on the device's render thread; it must not call back into this player.
  bool play(const std::string& path, int loops, std::function<void(bool ok)> finished) override;
  void stop() override;
  bool playing() override { return device_ && !done_.load(); }
  double current_seconds() override;

 private:
  static void render(void* user, std::int16_t* samples, int frames);

  DeviceFactory make_device_;
  std::unique_ptr<AudioDevice> device_;
  audio_format format_{};
  std::vector<std::int16_t> samples_;  // interleaved
  std::size_t position_ = 0;  // samples rendered of the current round
  int loops_left_ = 0;
  std::atomic<bool> done_{false};
  std::atomic<std::uint64_t> rendered_{0};
  std::function<void(bool)> finished_;
};

}  // namespace zorva::media
