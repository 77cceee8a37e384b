#pragma once
// Plays the packets of a record file: each speaker uid gets its own decoding stream, and the
// streams are inputs of one mixer on the process's player, so recorded voices sound as they did
// in the channel. The player itself is reached through LocalOutput.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "media/stream/DecodingStream.h"

namespace zorva::media {

// The process's player as the local player uses it.
class LocalOutput {
 public:
  virtual ~LocalOutput() = default;
  // Makes (or shares) the player in this format; false when none can be made.
  virtual bool open(int channels, int bits, int rate) = 0;
  // Adds a decoding stream as a mixer input in this format and switches it on: its slot, or -1.
  virtual int add_stream(int stream, int channels, int bits, int rate) = 0;
  // Switches the input off and removes it; false when the mixer refused the slot.
  virtual bool remove_stream(int slot) = 0;
  // Gives the player back.
  virtual void close() = 0;
};

// How a stored packet of a payload type is decoded by the local player.
struct ReplayFormat {
  decoder_format decoder;
  int profile = 0;
};
std::optional<ReplayFormat> replay_format(int payload_type);

// Waits a while; the replay thread's ticks and waits go through it (tests move a manual clock).
class StudioSleeper {
 public:
  virtual ~StudioSleeper() = default;
  virtual void sleep_ms(std::uint32_t ms) = 0;
  // Ends the waits under way at once (their loop is told to stop); a later wait is not shortened.
  virtual void wake() {}
  // Real time, on a condition that wake() signals; one per owner, so a wake reaches only its own.
  static std::shared_ptr<StudioSleeper> real();
};

class CLocalPlayer {
 public:
  CLocalPlayer(std::shared_ptr<LocalOutput> output, std::shared_ptr<StudioSleeper> sleeper);
  ~CLocalPlayer() { DeInit(); }

  void Init();
  void DeInit();
  // 1 when the packet (28-byte media header, then the frame) was queued for playing; 0 otherwise.
  int Play(const std::uint8_t* packet, std::size_t length);
  int InitMixer(int channels, int bits, int rate);
  int CreateChannel(int payload_type, int uid, int* slot);
  int DestroyChannel(int handle, int slot);
  // Queues a frame; the bytes now queued in the stream, or -1 when the stream refused it.
  int StreamInput(int handle, const std::uint8_t* data, int length);
  int StreamPeek(int handle);
  // Destroys each channel once its stream has played out (or the time-out has passed, or `going`
  // has turned false: the replay was stopped, and what is left is not waited for); 0.
  int WaitComplete(std::uint32_t timeout_us, const std::atomic<bool>& going);
  int channels() const { return static_cast<int>(uids_.size()); }
  const std::shared_ptr<LocalOutput>& output() const { return output_; }

 private:
  std::shared_ptr<LocalOutput> output_;
  std::shared_ptr<StudioSleeper> sleeper_;
  bool player_ = false;
  std::vector<int> uids_, handles_, slots_;
};

}  // namespace zorva::media
