#pragma once
// The stub channels' players, network streams and uploads on the process's media engine.
#include <cstdint>
#include <map>
#include <mutex>

#include "media/client/AudioPorts.h"
#include "media/client/MediaStubs.h"
#include "media/engine/MediaEngine.h"
#include "media/studio/AudioStudio.h"

namespace zorva::media {

class EngineStreamPort final : public StreamPort {
 public:
  explicit EngineStreamPort(MediaEngine& engine) : engine_(engine) {}
  ~EngineStreamPort() override;
  // Installs the engine for the plain engine functions and the studio's feed (AudioStudioFeed) as
  // the studio hook of its media thread.
  bool stub_engine_start() override;
  void stub_engine_stop() override;
  // Two channels at 44100 Hz for the voice channel, one at 8000 Hz for a call.
  bool play(int kind, mc_handle channel) override;
  void stop(int kind) override;
  // Speex at 8000 Hz, one channel, at the quality given as the capture setting.
  bool upload_start(int kind, int quality, int) override;
  void upload_stop(int kind) override;
  bool stat_edit(int kind, const std::function<void(net_stream_stat&)>& edit) override;

 private:
  MediaEngine& engine_;
  player* players_[2] = {nullptr, nullptr};
  int slots_[2] = {-1, -1};
  capture_writer* uploads_[2] = {nullptr, nullptr};
  net_stream_stat stats_[2];
};

// The studio's player on the engine: the process's one player, each replayed speaker's decoding
// stream one of its mixer inputs, playback switched on while inputs are there.
class EngineLocalOutput final : public LocalOutput {
 public:
  explicit EngineLocalOutput(MediaEngine& engine) : engine_(engine) {}
  ~EngineLocalOutput() override { close(); }
  bool open(int channels, int bits, int rate) override;
  int add_stream(int stream, int channels, int bits, int rate) override;
  bool remove_stream(int slot) override;
  void close() override;
  // Decoded frames the render pulled whole from the replayed streams so far (those removed and
  // those still playing).
  std::uint64_t frames_played();

 private:
  MediaEngine& engine_;
  player* player_ = nullptr;
  std::mutex lock_;  // the streams by mixer input and the count of the removed ones
  std::map<int, int> streams_;
  std::uint64_t removed_played_ = 0;
};

// The audio manager's life cycle on the engine: the cached player is one user of the process's
// player, the background switch and a lost device's retry go to the engine's device control.
class EngineAudioPort final : public AudioEnginePort {
 public:
  EngineAudioPort(MediaEngine& engine, AudioSession& session) : engine_(engine), session_(session) {}
  ~EngineAudioPort() override { close_cached_player(); }
  bool engine_up() override { return engine_.device_ready(); }
  void app_active(bool active) override;
  bool application_active() override { return active_; }
  void retry_device() override { engine_.control().trylock_audev(); }
  std::string route_name() override { return session_.route(); }
  bool open_cached_player(bool high) override;
  void close_cached_player() override;
  player* cached_player() const { return player_; }

 private:
  MediaEngine& engine_;
  AudioSession& session_;
  bool active_ = true;
  player* player_ = nullptr;
};

// Voice notes on the engine: local stream 7 of a player at 8000 Hz, one channel, the note's frames
// decoded into it. The note is as long as the bytes its frames decoded to.
class EngineNotePlayer final : public NotePlayerPort {
 public:
  explicit EngineNotePlayer(MediaEngine& engine) : engine_(engine) {}
  ~EngineNotePlayer() override { close(); }
  bool open(const decoder_format& format, int profile) override;
  int input(const std::uint8_t* data, int length) override;
  void position(std::uint64_t* played, std::uint64_t* total) override;
  void close() override;

 private:
  MediaEngine& engine_;
  player* player_ = nullptr;
  int stream_ = -1;
  std::uint64_t total_ = 0;
};

// The user's voice for the audio manager from the engine's capture: one writer of its fan-out. The
// fan-out's notices (started, stopped, failed) are swallowed; frames go on to the manager's writer.
class EngineVoiceCapture final : public VoiceCapturePort {
 public:
  explicit EngineVoiceCapture(MediaEngine& engine) : engine_(engine) {}
  ~EngineVoiceCapture() override { stop(); }
  bool start(int quality, capture_writer_fn writer, void* context, decoder_format* format) override;
  void stop() override;

 private:
  // Starts the engine's capture into writer_, whose write function is stub_capture_callback,
  // after saving the manager's writer for it; false when the capture cannot start.
  bool stub_capture_start(capture_writer_fn writer, void* context, const capture_params& params);
  // The capture's write function: notices (started, stopped, failed) are swallowed with 0, frames
  // go on to the saved writer.
  static int stub_capture_callback(void* self, audio_buffer* frame, int level, int kind);

  MediaEngine& engine_;
  capture_writer writer_;
  capture_writer_fn target_ = nullptr;
  void* target_context_ = nullptr;
  bool running_ = false;
};

}  // namespace zorva::media
