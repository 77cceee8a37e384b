#pragma once
// Decoding streams: one speaker's encoded frames become a queue of PCM buffers that a mixer input
// pulls on the render thread. A stream conceals lost frames, holds playback back until its start
// level is queued, and counts underruns so the media thread can size its queue. Eight streams;
// a handle is slot + 8 × generation, so a handle of a destroyed stream is refused.
#include <cstdint>
#include <optional>

#include "media/base/AudioBuffer.h"
#include "media/base/MediaPacket.h"

namespace zorva::media {

struct decoder_format {
  int codec = 0;
  int frame = 0;  // the decoder's frame parameter (Speex: encoded frame bytes)
  int rate = 8000;
  int channels = 1;
  int bits = 16;
};

inline constexpr int kStreamSlots = 8;

void backend_init();
// limit: most buffers queued (0 means 30, -1 no limit). Handle or -1.
int backend_create(int limit, const decoder_format& format, const int* profile);
// Bytes the decoder took, or -1 for a bad handle.
int backend_input(const media_packet_header* header, int handle, const std::uint8_t* frame, int length);
// Fills the destination buffers in order (each up to its length), stopping at the first one that
// is not filled completely; the copy list, when given, receives the same bytes. Bytes filled. A
// stream busy on another thread fills nothing this time: the render thread never waits.
int backend_pull(int handle, audio_buffer* destinations, audio_buffer* copies);
// The mixer's pull function over a stream whose handle is the user value.
int backend_mixer_pull(void* user, audio_buffer* list, audio_buffer* copy);
int backend_stat(int handle, int* limit, int* count, int* min_count, int* underruns);
int backend_cached(int handle, int limit);
std::optional<std::uint64_t> backend_pullpos(int handle);
// Bytes the stream's decoder has handed on since the stream was made (0 for a bad handle).
std::uint64_t backend_decoded(int handle);
// The rate and channels of what the stream's decoder hands on (AAC: two channels, at twice the
// stream's rate with spectral band replication); false for a bad handle or a decoder that cannot
// tell yet.
bool backend_output_format(int handle, int* rate, int* channels);
// Decoded frames that the render has pulled whole from the stream since it was made.
std::uint64_t backend_frames_played(int handle);
bool backend_playing(int handle);
void backend_destroy(int handle);
void backend_cleanup();

}  // namespace zorva::media
