#include "media/stream/DecodingStream.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/codecs/Codec.h"

namespace zorva::media {
namespace {

struct Stream {
  // The decoder's lock, held while a frame decodes (taken before `lock`); `lock` guards the queue
  // and the counters and is held only for short copies, so the render's try never finds it busy
  // because a frame is decoding.
  std::mutex decode_lock;
  std::mutex lock;
  int kind = 0, channels = 0, generation = 0;
  audio_buffer queue{};
  CAudioDecoder* decoder = nullptr;
  std::uint64_t pulled = 0, decoded = 0;
  std::uint64_t frames_played = 0;  // decoded frames the render pulled whole
  int bytes_per_second = 0;
  int limit = 30, count = 0, min_count = -1, underruns = 0;
  bool playing = false;
  int starved = 0;
  std::uint64_t play_start = 0;
  bool has_seq = false;
  std::uint32_t last_seq = 0;
  // How the speaker numbers consecutive frames: by 1, or by 2 (a sender that packs its frames with
  // even indices). Learnt from the gaps: any gap of 1 means 1; two gaps of 2 in a row with no gap of
  // 1 since the stream began mean 2.
  std::uint32_t seq_step = 1;
  bool seen_single = false;
  int twos = 0;
  bool has_recover = false;
  std::uint32_t last_recover = 0;
  int drops = 0;
};

Stream g_streams[kStreamSlots];
int g_create_failures = 0;

Stream* find(int handle) {
  if (handle < 0) return nullptr;
  Stream& s = g_streams[handle % kStreamSlots];
  return s.decoder && s.generation == handle / kStreamSlots ? &s : nullptr;
}

int start_level(const Stream& s) { return s.limit < 0 ? 1 : std::max(s.limit / 4, 16); }

void reset_counters(Stream& s) {
  s.pulled = s.decoded = 0;
  s.frames_played = 0;
  s.bytes_per_second = 0;
  s.count = 0;
  s.min_count = -1;
  s.underruns = 0;
  s.playing = false;
  s.starved = 0;
  s.play_start = 0;
  s.has_seq = false;
  s.seq_step = 1;
  s.seen_single = false;
  s.twos = 0;
  s.has_recover = false;
  s.drops = 0;
}

// Receives decoded buffers; runs inside backend_input with the decoder's lock held.
void on_decoded(double rate, std::int32_t handle, audio_buffer* b) {
  Stream& s = g_streams[handle % kStreamSlots];
  std::lock_guard guard(s.lock);
  if (!s.decoder || s.generation != handle / kStreamSlots || (s.limit >= 0 && s.count >= s.limit)) {
    if (s.drops < 8 || s.drops % 8 == 0)
      media_log("drop audio stream %d:%d:%d:%d", s.decoder ? 0 : 1, s.generation != handle / kStreamSlots ? 1 : 0,
                s.count, s.limit);
    ++s.drops;
    buf_release(b);
    return;
  }
  (void)rate;
  buf_link_tail(&s.queue, b);
  ++s.count;
  if (s.bytes_per_second == 0) {
    int r = 0, ch = 0;
    if (s.decoder->codec() && s.decoder->codec()->GetStreamConfig(&r, &ch) == 0) s.bytes_per_second = r * ch * 2;
    if (s.bytes_per_second <= 0) s.bytes_per_second = 16000;
  }
  s.decoded += static_cast<std::uint64_t>(b->length);
  if (!s.playing && s.count >= start_level(s)) {
    s.playing = true;
    s.min_count = s.count;
    media_log("data reached level in %d ms",
              static_cast<int>(static_cast<long long>(s.starved) * 1000 / s.bytes_per_second));
    s.starved = 0;
    s.play_start = s.pulled;
  }
}

// Frames to conceal before this packet (0 for none).
int concealment(Stream& s, const media_packet_header& h) {
  const bool numbered = h.frame_seq != 0xFFFFFFFFu;
  const std::uint32_t seq = numbered ? h.frame_seq : h.seq;
  if (!s.has_seq) {
    s.has_seq = true;
    s.last_seq = seq;
    return 0;
  }
  int gap = static_cast<int>(seq - s.last_seq);
  if (gap <= 0) media_log("seq number from network rewind");
  s.last_seq = seq;
  // Numbered frames: one or two frames missing before this one are concealed, one concealed frame
  // per missing frame, counted in the speaker's own numbering step. Counting the gap itself (gap 1
  // or 2 -> 1 or 2 frames) would insert a spurious concealed frame into a clean stream, where
  // consecutive frames differ by one step, and one extra frame after every loss, each stretching
  // the playback by a frame the speaker never sent.
  if (numbered) {
    if (gap == 1) {
      s.seen_single = true;
      s.seq_step = 1;
    }
    s.twos = gap == 2 ? s.twos + 1 : 0;
    if (!s.seen_single && s.twos >= 2) s.seq_step = 2;
    // Nothing is concealed while the step is unknown (gaps of 2 only, and not yet two of them in a
    // row): taking the first gap of a speaker numbering by 2 for a lost frame would put a spurious
    // frame into his clean stream and start the ten-second hold, so that a real loss just after it
    // went unconcealed. A frame lost by a speaker numbering by 1 before any other gap goes
    // unconcealed instead.
    if (!s.seen_single && s.seq_step == 1 && gap == 2) return 0;
    if (gap <= 0 || gap % static_cast<int>(s.seq_step) != 0) return 0;
    const int missing = gap / static_cast<int>(s.seq_step) - 1;
    return missing == 1 || missing == 2 ? missing : 0;
  }
  if (gap == 4) return s.kind == kCodecAac ? 2 : 4;
  return 0;
}

// Fills one buffer; the bytes filled.
int fill(Stream& s, std::uint8_t* dst, int length, std::uint8_t* copy) {
  if (!s.playing) {
    bool ready = !buf_list_empty(&s.queue) && s.starved > 0 && s.starved < s.bytes_per_second / 4 &&
                 s.pulled > static_cast<std::uint64_t>(s.bytes_per_second) * 4;
    if (!ready) {
      s.starved += length;
      return 0;
    }
    s.playing = true;
    media_log("data ready in %d ms", static_cast<int>(static_cast<long long>(s.starved) * 1000 / s.bytes_per_second));
    s.play_start = s.pulled;
  }
  int filled = 0;
  while (filled < length && !buf_list_empty(&s.queue)) {
    audio_buffer* b = s.queue.next;
    int n = std::min(length - filled, b->length);
    std::memcpy(dst + filled, b->data, static_cast<std::size_t>(n));
    if (copy) std::memcpy(copy + filled, b->data, static_cast<std::size_t>(n));
    filled += n;
    b->data += n;
    b->length -= n;
    if (b->length == 0) {
      buf_unlink(b);
      buf_release(b);
      ++s.frames_played;
      --s.count;
      if (s.min_count > s.count || s.min_count < 0) s.min_count = s.count;
    }
  }
  s.pulled += static_cast<std::uint64_t>(filled);
  if (filled < length) {
    int missing = length - filled;
    s.playing = false;
    int bps = std::max(s.bytes_per_second, 1);
    media_log("played %d ms", static_cast<int>((s.pulled - s.play_start) * 1000 / static_cast<std::uint64_t>(bps)));
    if (s.starved == 0) {
      ++s.underruns;
      s.min_count = -1;
      s.starved = missing;
    } else if (s.pulled - s.play_start <= static_cast<std::uint64_t>(bps) * 8) {
      s.starved += missing;
    } else {
      s.starved = missing;
    }
  }
  return filled;
}

void clear(Stream& s) {
  delete s.decoder;
  s.decoder = nullptr;
  int queued = buf_list_count(&s.queue);
  if (queued > 0) media_log("drop audio %d packtes when destroy", queued);
  buf_list_release(&s.queue);
  reset_counters(s);
}

}  // namespace

void backend_init() {
  for (Stream& s : g_streams) {
    std::lock_guard guard(s.lock);
    if (!s.queue.next) buf_list_init(&s.queue);
  }
}

int backend_create(int limit, const decoder_format& format, const int* profile) {
  for (int i = 0; i < kStreamSlots; ++i) {
    Stream& s = g_streams[i];
    std::lock_guard decoding(s.decode_lock);
    std::lock_guard guard(s.lock);
    if (!s.queue.next) buf_list_init(&s.queue);
    if (s.decoder) continue;
    auto* dec = new CAudioDecoder();
    if (!dec->Prepare(format.codec, format.frame, format.rate, format.channels, format.bits, profile ? *profile : 0)) {
      if (g_create_failures < 36 || g_create_failures % 36 == 0)
        media_log("%s: decoder initialize failed, codec: %d sample_per_frame: %d samplerate: %d chans %d bps %d profile %d",
                  "backend_create", format.codec, format.frame, format.rate, format.channels, format.bits,
                  profile ? *profile : 0);
      ++g_create_failures;
      delete dec;
      return -1;
    }
    reset_counters(s);
    s.decoder = dec;
    s.kind = format.codec;
    s.channels = format.channels;
    s.limit = limit == 0 ? 30 : limit;
    s.generation = s.generation >= 0x7fffffff / kStreamSlots - 1 ? 0 : s.generation + 1;
    return i + kStreamSlots * s.generation;
  }
  if (g_create_failures < 36 || g_create_failures % 36 == 0)
    media_log("%s: streams reached the maxinum count", "backend_create");
  ++g_create_failures;
  return -1;
}

int backend_input(const media_packet_header* header, int handle, const std::uint8_t* frame, int length) {
  if (handle < 0) return -1;
  Stream& s = g_streams[handle % kStreamSlots];
  std::lock_guard decoding(s.decode_lock);
  CAudioDecoder* decoder = nullptr;
  int recover = 0;
  {
    std::lock_guard guard(s.lock);
    if (find(handle) != &s) return -1;
    decoder = s.decoder;
    const int frames = header ? concealment(s, *header) : 0;
    if (frames > 0) {
      std::uint32_t t = now();
      bool allowed = !s.has_recover || static_cast<std::int32_t>(t - s.last_recover) > 9999;
      s.has_recover = true;
      s.last_recover = t;  // a dropped request still counts as the last one
      if (allowed) recover = frames;
    }
  }
  // The decoder runs outside the stream's lock: the render may copy meanwhile. It is not deleted
  // under us: destroying takes the decoder's lock first.
  DecodeCallback sink;
  sink.user = handle;
  sink.fn = on_decoded;
  if (recover > 0) {
    media_log("recovery %d frames", recover);
    decoder->Recover(recover, sink);
  }
  int taken = decoder->Decode(frame, static_cast<unsigned>(length), sink);
  if (taken != length) media_log("input not a frame %d:%d", taken, length);
  return taken;
}

bool backend_output_format(int handle, int* rate, int* channels) {
  if (handle < 0) return false;
  Stream& s = g_streams[handle % kStreamSlots];
  std::lock_guard decoding(s.decode_lock);
  std::lock_guard guard(s.lock);
  if (find(handle) != &s || !s.decoder->codec()) return false;
  return s.decoder->codec()->GetStreamConfig(rate, channels) == 0;
}

int backend_pull(int handle, audio_buffer* destinations, audio_buffer* copies) {
  if (handle < 0) return 0;
  Stream& s = g_streams[handle % kStreamSlots];
  std::unique_lock guard(s.lock, std::try_to_lock);
  if (!guard.owns_lock() || find(handle) != &s) return 0;
  int total = 0;
  audio_buffer* c = copies ? copies->next : nullptr;
  for (audio_buffer* d = destinations->next; d != destinations; d = d->next) {
    std::uint8_t* copy = nullptr;
    if (c && c != copies) {
      if (c->length == d->length) copy = c->data;
      else media_log("mixer pull plannr with different buffer");
      c = c->next;
    }
    int n = fill(s, d->data, d->length, copy);
    total += n;
    if (n < d->length) break;
  }
  return total;
}

int backend_mixer_pull(void* user, audio_buffer* list, audio_buffer* copy) {
  // The mixer hands one buffer, not a list head: wrap it for the stream.
  audio_buffer head;
  buf_list_init(&head);
  audio_buffer one = *list;
  buf_list_init(&one);
  buf_link_tail(&head, &one);
  (void)copy;
  return backend_pull(static_cast<int>(reinterpret_cast<std::intptr_t>(user)), &head, nullptr);
}

int backend_stat(int handle, int* limit, int* count, int* min_count, int* underruns) {
  if (handle < 0) return -1;
  Stream& s = g_streams[handle % kStreamSlots];
  std::lock_guard guard(s.lock);
  if (find(handle) != &s) return -1;
  if (limit) *limit = s.limit;
  if (count) *count = s.count;
  if (min_count) *min_count = s.min_count;
  if (underruns) *underruns = s.underruns;
  s.underruns = 0;
  s.min_count = s.count;
  return 0;
}

int backend_cached(int handle, int limit) {
  if (handle < 0) return -1;
  Stream& s = g_streams[handle % kStreamSlots];
  std::lock_guard guard(s.lock);
  if (find(handle) != &s) return -1;
  if (s.limit >= 0) s.limit = limit;
  return 0;
}

// A copy taken under the lock: the render thread moves the position on while a player reads it.
std::uint64_t backend_decoded(int handle) {
  if (handle < 0) return 0;
  Stream& s = g_streams[handle % kStreamSlots];
  std::lock_guard guard(s.lock);
  return find(handle) == &s ? s.decoded : 0;
}

std::optional<std::uint64_t> backend_pullpos(int handle) {
  if (handle < 0) return std::nullopt;
  Stream& s = g_streams[handle % kStreamSlots];
  std::lock_guard guard(s.lock);
  if (find(handle) != &s) return std::nullopt;
  return s.pulled;
}

std::uint64_t backend_frames_played(int handle) {
  if (handle < 0) return 0;
  Stream& s = g_streams[handle % kStreamSlots];
  std::lock_guard guard(s.lock);
  return find(handle) == &s ? s.frames_played : 0;
}

bool backend_playing(int handle) {
  if (handle < 0) return false;
  Stream& s = g_streams[handle % kStreamSlots];
  std::lock_guard guard(s.lock);
  return find(handle) == &s && s.playing;
}

void backend_destroy(int handle) {
  if (handle < 0) return;
  Stream& s = g_streams[handle % kStreamSlots];
  std::lock_guard decoding(s.decode_lock);
  std::lock_guard guard(s.lock);
  if (find(handle) == &s) clear(s);
}

void backend_cleanup() {
  for (Stream& s : g_streams) {
    std::lock_guard decoding(s.decode_lock);
    std::lock_guard guard(s.lock);
    if (!s.queue.next) buf_list_init(&s.queue);
    if (s.decoder) clear(s);
  }
}

}  // namespace zorva::media
