#pragma once
// The audio manager's ports over devices of the device layer instead of the engine: the capture
// input, a voice-note player and the studio's player, each on a device of its own (a FileDevice in
// the tests), so that a test hears exactly what the manager played.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "media/client/AudioPorts.h"
#include "media/codecs/Codec.h"
#include "media/device/AudioCapture.h"
#include "media/device/AudioDevice.h"
#include "media/studio/LocalPlayer.h"

namespace zorva::media {

// Captures Speex at 8000 Hz, one channel, 16 bits through the capture input.
class DeviceVoiceCapture final : public VoiceCapturePort {
 public:
  explicit DeviceVoiceCapture(AudioCapture& capture) : capture_(capture) {}
  bool start(int quality, capture_writer_fn writer, void* context, decoder_format* format) override;
  void stop() override { capture_.capture_destroy(); }

 private:
  AudioCapture& capture_;
};

// Plays a voice note through a device of its own at the note's decoding rate: chunks are decoded
// as they come into a PCM queue that the render callback plays out (silence when the queue is busy
// or empty).
class DeviceNotePlayer final : public NotePlayerPort {
 public:
  using DeviceFactory = std::function<std::unique_ptr<AudioDevice>()>;
  explicit DeviceNotePlayer(DeviceFactory make_device) : make_device_(std::move(make_device)) {}
  ~DeviceNotePlayer() override { close(); }
  bool open(const decoder_format& format, int profile) override;
  int input(const std::uint8_t* data, int length) override;
  void position(std::uint64_t* played, std::uint64_t* total) override;
  void close() override;

 private:
  static void render(void* user, std::int16_t* samples, int frames);
  static void decoded(double rate, std::int32_t user, audio_buffer* buffer);

  DeviceFactory make_device_;
  std::unique_ptr<AudioDevice> device_;
  std::unique_ptr<CAudioDecoder> decoder_;
  std::mutex lock_;  // the queue, against the render thread
  std::vector<std::int16_t> pcm_;
  std::size_t played_ = 0;  // samples
  int channels_ = 1;
};

// The studio's player over the software mixer and a device of its own: each replayed speaker's
// decoding stream is one mixer input, and the device's render callback pulls the mix.
class DeviceLocalOutput final : public LocalOutput {
 public:
  using DeviceFactory = std::function<std::unique_ptr<AudioDevice>()>;
  explicit DeviceLocalOutput(DeviceFactory make_device) : make_device_(std::move(make_device)) {}
  ~DeviceLocalOutput() override { close(); }
  bool open(int channels, int bits, int rate) override;
  int add_stream(int stream, int channels, int bits, int rate) override;
  bool remove_stream(int slot) override;
  void close() override;

 private:
  static void render(void* user, std::int16_t* samples, int frames);

  DeviceFactory make_device_;
  std::unique_ptr<AudioDevice> device_;
  std::atomic<int> mixer_{-1};
  audio_format format_{};
};

}  // namespace zorva::media
