#pragma once
// The process player: one mixer whose output drives the output unit, handed out by reference
// count, and the local streams through which the client plays voice notes and other sounds. The
// audio switch counts the users of playback (local streams and speakers): the first switches
// playback on, the last switches it off.
#include <cstdint>
#include <optional>
#include <mutex>

#include "media/device/AudioControl.h"
#include "media/processing/GenericMixer.h"
#include "media/stream/DecodingStream.h"

namespace zorva::media {

// What the player needs of the output: made when the first player is, gone with the last.
class PlayerOutput {
 public:
  virtual ~PlayerOutput() = default;
  virtual int audio_create_player(const audio_format& format, const mixer_operations* ops, int mixer) = 0;
  virtual void audio_destroy_player() = 0;
};

class AudioSwitch {
 public:
  explicit AudioSwitch(AudioControl& control) : control_(control) {}
  // 0, or -1 when playback cannot start (the count is unchanged).
  int on();
  void off();
  int users() const;

 private:
  AudioControl& control_;
  mutable std::mutex lock_;
  int users_ = 0;
};

struct player {
  const mixer_operations* ops = nullptr;
  int mixer = -1;
  audio_format format{};  // channels, rate, bits
  int nr = 0;
};

inline constexpr int kMixerInputs = 8;

class ProcessPlayer {
 public:
  ProcessPlayer(PlayerOutput& output, AudioSwitch& audio_switch) : output_(output), switch_(audio_switch) {}
  ~ProcessPlayer();

  // ops nullptr: the generic mixer (on Linux the engine's own device mixer is that mixer).
  player* player_create(const mixer_operations* ops, int channels, int bits, int rate);
  void player_destroy(player* p);
  // The player in use, or nullptr.
  player* current();

  // A decoding stream's mixer input at the stream's own format: the input slot, or -1.
  int add_stream_input(player* p, int stream, const audio_format& format);
  // 0, or -1 when the input was not there.
  int remove_input(player* p, int input);

  // A stream without queue limit on a new mixer input, playback switched on: handle or -1.
  int local_stream_play(int kind, player* p, const decoder_format& format, const int* profile);
  int local_stream_input(int handle, const std::uint8_t* frame, int length);
  std::optional<std::uint64_t> local_stream_position(int handle);
  void local_stream_destroy(int kind, player* p, int handle);

  AudioSwitch& audio_switch() { return switch_; }

 private:
  PlayerOutput& output_;
  AudioSwitch& switch_;
  std::mutex lock_;  // the player and the local streams
  player player_;
  struct Local {
    int handle = -1, input = -1;
  };
  Local locals_[kStreamSlots];
};

}  // namespace zorva::media
