#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "media/base/AudioBuffer.h"
#include "media/net/SeqLost.h"

// The receive caches: seven per-speaker caches that hold received voice frames for a jitter
// delay, release them in key order (at once when the sequence is complete, at the deadline
// otherwise), set aside late frames, count played and lost frames, name missing packets to ask
// for again, and end each speaker with one end-of-speaker marker.
//
// Decisions where the behaviour was open:
// - Keys and the window are compared as serial numbers (a − b as a signed 32-bit difference),
//   so a speaker whose first key is 0 and a sequence that wraps around are ordered correctly.
// - A message refused for want of a cache is released here, not by the caller, and every frame
//   of it counts in frames_nocache, so the counts always add up to the frames offered.
// - Frames that follow, in the same message, a frame that made its cache be released (a
//   restarted sequence) are dropped and counted late; the speaker's next message takes a cache.
// - Frames on the ready list of an idle cache are delivered at the next pull, and those of a
//   cache that is given back at a pull are delivered ahead of its marker's removal, never left
//   with a free cache.
// - Every idle cache is looked at in each pull (not only those before the first whose deadline
//   has not come), so a 400 ms hold ends at the first pull after 400 ms wherever it stands.
// - The end-of-speaker marker's release unlinks it, so a marker linked twice is never corrupt.
namespace zorva::media {

struct packets_stat {
  std::int32_t frames_ok = 0;
  std::int32_t frames_dup = 0;
  std::int32_t frames_late = 0;
  std::int32_t frames_nocache = 0;
  std::int32_t frames_nomem = 0;
  std::int32_t lost_seq = -1;  // a packet number (sender's numbering) to ask for again
};

struct speaker_stat {
  std::int32_t uid, group, period_ms, played, lost, held;
};

constexpr int kSpeakerCaches = 7;

class ReceiveCaches {
 public:
  ReceiveCaches();
  ~ReceiveCaches();
  ReceiveCaches(const ReceiveCaches&) = delete;
  ReceiveCaches& operator=(const ReceiveCaches&) = delete;

  void cache_init();
  void cache_reset();
  // Takes ownership of the message's frames. 0, or -1 when no cache can be had.
  int cache_push(packets_stat* stat, audio_buffer* message, std::int32_t delay_ms, const void* owner);
  // Moves due frames to the tail of out (markers at its head), late frames to late or releases them.
  void cache_flush(audio_buffer* out, audio_buffer* late);
  void cache_clear(std::int32_t uid, std::int32_t ssid);
  void cache_clear2(const void* owner);
  int cache_adjust(const void* owner, std::int32_t group_step, std::int32_t delay_ms);
  int cache_stat(const void* owner, speaker_stat* entries, int block);

  // Caches taken now (active or idle), for tests.
  int taken() const;
  // Frames taken in as new (not duplicate, late or refused) since the caches were made.
  std::int64_t frames_accepted() const { return accepted_.load(); }

  struct Impl;

 private:
  Impl* impl_;
  std::atomic<std::int64_t> accepted_{0};
};

// The process-wide caches shared by every channel.
ReceiveCaches& receive_caches();

}  // namespace zorva::media
