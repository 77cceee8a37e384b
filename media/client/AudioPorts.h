#pragma once
// What the application's audio manager reaches outside the engine core: the capture, the player of
// voice notes, the channel's voice and loudspeaker (the media facade), toasts, the service's
// state, the recordings cache, the online streamer and the sound player. The client wires real
// implementations; tests give fakes.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "media/stream/CaptureEncoder.h"

namespace zorva::media {

// The capture of the user's voice, encoded.
class VoiceCapturePort {
 public:
  virtual ~VoiceCapturePort() = default;
  // Starts capturing Speex at this quality: every encoded packet goes to the writer (on the
  // capture thread) with its level. The capture format is written to `format`; false when the
  // capture cannot start (another capture runs with another quality, no microphone, ...).
  virtual bool start(int quality, capture_writer_fn writer, void* context, decoder_format* format) = 0;
  virtual void stop() = 0;
};

// Plays one voice note: the chunks of the file go in, the position comes out.
class NotePlayerPort {
 public:
  virtual ~NotePlayerPort() = default;
  // Opens a player (one channel, 16 bits, 8000 Hz on the generic mixer) and a local stream of the
  // note's decoding format and profile; false when either cannot be made.
  virtual bool open(const decoder_format& format, int profile) = 0;
  // Queues one chunk: the bytes of whole frames the decoder took (a frame the chunk holds only the
  // start of is left), -1 when the engine is down.
  virtual int input(const std::uint8_t* data, int length) = 0;
  // PCM bytes played and queued so far.
  virtual void position(std::uint64_t* played, std::uint64_t* total) = 0;
  virtual void close() = 0;
};

// The media facade and the rest of the client as the audio manager uses them.
class AudioClientPort {
 public:
  virtual ~AudioClientPort() = default;
  virtual void channel_voice(bool on) = 0;  // turnOn/turnOffChannelVoiceByConversation
  virtual void loudspeaker(bool on) = 0;    // switchOuterSpeakerOn:
  virtual void toast(const std::string& text) = 0;
  // Runs work on the main thread without waiting.
  virtual void post_main(std::function<void()> work) = 0;
  virtual std::uint32_t uid() = 0;
  virtual bool online() = 0;
  virtual bool has_record_download_urls() = 0;
  // The recordings cache's record file for a URL (it may not exist).
  virtual std::string cached_record_path(const std::string& url) = 0;
  virtual std::string temp_voice_note_path() = 0;
  // The folder downloaded audio files live in.
  virtual std::string voice_folder() = 0;
};

// Streamed playback of a published recording.
class StreamerPort {
 public:
  virtual ~StreamerPort() = default;
  // 0 idle, 1 waiting, 2 playing; changes are reported to the handler given at start.
  virtual bool start(const std::string& url, std::function<void(int state)> changed) = 0;
  virtual void stop() = 0;
  virtual double progress_seconds() = 0;
  // Another use took the sound device over (true) or gave it back (false).
  virtual void interruption(bool began) = 0;
};

// Local sounds and ring tones.
class SoundPlayerPort {
 public:
  virtual ~SoundPlayerPort() = default;
  // Starts playing a file (loops: extra rounds, -1 for ever); `finished` runs on the player's
  // thread when it ends by itself (true) or cannot be decoded (false).
  virtual bool play(const std::string& path, int loops, std::function<void(bool ok)> finished) = 0;
  virtual void stop() = 0;
  virtual bool playing() = 0;
  virtual double current_seconds() = 0;

  // Another use took the player's sound device over (true) or gave it back (false). Whoever
  // watches the player's devices calls `interruption`; the handler (the audio manager's) hears it
  // on that thread.
  void set_interruption_handler(std::function<void(bool began)> handler) {
    std::lock_guard guard(interruption_lock_);
    interruption_handler_ = std::move(handler);
  }
  void interruption(bool began) {
    std::function<void(bool)> handler;
    {
      std::lock_guard guard(interruption_lock_);
      handler = interruption_handler_;
    }
    if (handler) handler(began);
  }

 private:
  std::mutex interruption_lock_;
  std::function<void(bool)> interruption_handler_;
};

// The engine as the audio manager's life cycle sees it.
class AudioEnginePort {
 public:
  virtual ~AudioEnginePort() = default;
  virtual bool engine_up() = 0;                // the engine is started (or starts now)
  virtual void app_active(bool active) = 0;    // the device layer's background switch
  virtual bool application_active() = 0;       // the application is in the foreground
  virtual void retry_device() = 0;             // tries to take the sound device again
  virtual std::string route_name() = 0;        // the current output route
  // The cached output player: one channel, 16 bits, 44100 Hz when high, else 16000 Hz; false when
  // none could be opened.
  virtual bool open_cached_player(bool high) = 0;
  virtual void close_cached_player() = 0;
};

}  // namespace zorva::media
