#pragma once
// The output audio queue for recordings: buffers of encoded packets (AAC, MP3 or PCM as the file
// stream parser gives them) go in; the queue's own thread decodes them with libavcodec, converts
// them to 16-bit PCM with libswresample and plays them through a device of the engine. A buffer is
// given back (the output callback, on the queue's thread) once all its audio has been played; the
// running listener hears every change of the running state. Pause keeps the position, flush has
// the decoder give out what it holds, stop ends playback at once or after what is queued.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "media/device/AudioDevice.h"
#include "platform/audio/AudioFileStream.h"

namespace zorva::media {

struct AudioQueueBuffer {
  std::vector<std::uint8_t> data;  // the capacity
  std::uint32_t byteSize = 0;      // bytes of `data` in use
};

enum class QueueStatus { Ok, UnsupportedFormat, DecoderFailed, DeviceFailed, UnknownBuffer, BadPackets, Disposed };

class AudioOutputQueue {
 public:
  using DeviceFactory = std::function<std::unique_ptr<AudioDevice>()>;
  struct Callbacks {
    std::function<void(AudioQueueBuffer*)> bufferComplete;
    std::function<void(bool running)> runningChanged;
  };

  // Nullptr (with the reason in `status`) for a format nothing here decodes.
  static std::unique_ptr<AudioOutputQueue> create(const platform::audio::AudioStreamDescription& format,
                                                  Callbacks callbacks, DeviceFactory makeDevice,
                                                  QueueStatus* status = nullptr);
  ~AudioOutputQueue();  // disposes at once: no callback runs after it
  AudioOutputQueue(const AudioOutputQueue&) = delete;
  AudioOutputQueue& operator=(const AudioOutputQueue&) = delete;

  // The queue owns its buffers; they live until the queue is disposed.
  AudioQueueBuffer* allocateBuffer(std::uint32_t capacity);
  QueueStatus setMagicCookie(std::span<const std::uint8_t> cookie);
  // Packets described inside the buffer's bytes; with none, the bytes are a run of whole or split
  // frames (constant bit rate) that the codec's own frame parser splits.
  QueueStatus enqueueBuffer(AudioQueueBuffer* buffer, std::span<const platform::audio::PacketDescription> packets);
  QueueStatus start();
  QueueStatus pause();
  QueueStatus flush();
  // Immediate: stop now and give every buffer back. Otherwise: play what is queued, then stop.
  QueueStatus stop(bool immediate);
  // Frames played since the queue started (the sample time at the stream's rate).
  std::optional<double> currentTime() const;
  bool isRunning() const;
  // Frames decoded and not yet played.
  std::uint64_t bufferedFrames() const;
  // Whether the queue's thread still has input to decode (a queued buffer or the codec's last
  // frames after a stop that plays what is queued).
  bool decoding() const;

 private:
  struct Codec;
  struct Pending {
    AudioQueueBuffer* buffer;
    std::vector<platform::audio::PacketDescription> packets;
    bool decoded = false;
    std::uint64_t endFrame = 0;  // frames decoded once this buffer's audio is out
  };

  AudioOutputQueue(const platform::audio::AudioStreamDescription& format, Callbacks callbacks, DeviceFactory makeDevice);
  static void render(void* user, std::int16_t* samples, int frames);
  void run();
  void decode(Pending& p);  // on the queue's thread, outside the lock
  void appendPcm(const std::int16_t* samples, int frames);
  void setRunning(std::unique_lock<std::mutex>& lock, bool running);

  platform::audio::AudioStreamDescription format_;
  Callbacks callbacks_;
  DeviceFactory makeDevice_;
  audio_format pcmFormat_{};
  std::unique_ptr<Codec> codec_;
  std::unique_ptr<AudioDevice> device_;
  std::vector<std::unique_ptr<AudioQueueBuffer>> buffers_;

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Pending> pending_;
  std::vector<std::int16_t> pcm_;   // decoded and not yet played, interleaved
  std::size_t pcmRead_ = 0;         // samples of pcm_ already played
  std::uint64_t framesDecoded_ = 0;
  std::uint64_t framesPlayed_ = 0;
  bool started_ = false, rendering_ = false, running_ = false;
  bool flushRequested_ = false, stopAfterQueued_ = false, stopNow_ = false, disposing_ = false;
  std::vector<bool> runningNotices_;  // changes of the running state not yet told
  std::thread thread_;
};

}  // namespace zorva::media
