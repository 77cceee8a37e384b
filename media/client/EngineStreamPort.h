#pragma once
// The stub channels' players, network streams and uploads on the process's media engine.
#include "media/client/MediaStubs.h"
#include "media/engine/MediaEngine.h"
#include "media/studio/AudioStudio.h"

namespace zorva::media {

class EngineStreamPort final : public StreamPort {
 public:
  // hook: what the media thread feeds the studio through (the process studio by default).
  explicit EngineStreamPort(MediaEngine& engine, studio_hook_fn hook = AudioStudioEngineHook)
      : engine_(engine), hook_(hook) {}
  ~EngineStreamPort() override;
  // Installs the engine for the plain engine functions and the studio hook on its media thread.
  bool engine_start() override;
  void engine_stop() override;
  // Two channels at 44100 Hz for the voice channel, one at 8000 Hz for a call.
  bool play(int kind, mc_handle channel) override;
  void stop(int kind) override;
  // Speex at 8000 Hz, one channel, at the quality given as the capture setting.
  bool upload_start(int kind, int quality, int) override;
  void upload_stop(int kind) override;

 private:
  MediaEngine& engine_;
  studio_hook_fn hook_;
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

 private:
  MediaEngine& engine_;
  player* player_ = nullptr;
};

}  // namespace zorva::media
