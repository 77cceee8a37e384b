#include "media/processing/GenericMixer.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <numeric>
#include <span>
#include <vector>

#include "media/base/MediaLog.h"
#include "media/base/TrackedAlloc.h"
#include "media/device/EntryPool.h"

namespace zorva::media {
namespace {

enum class Convert { none, stereo_to_mono, mono_to_stereo };

// Bytes grown on the render thread when a pull needs more than the last: the allocation never
// throws, so that memory running out loses one input's cycle instead of ending the process there.
class Scratch {
 public:
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { ::operator delete(data_); }
  // Room for n bytes; false when it cannot be had (the old bytes then stay).
  bool hold(std::size_t n) noexcept {
    if (n <= size_) return true;
    void* grown = ::operator new(n, std::nothrow);
    if (!grown) return false;
    ::operator delete(data_);
    data_ = static_cast<std::uint8_t*>(grown);
    size_ = n;
    return true;
  }
  std::uint8_t* data() const { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

struct Slot {
  std::mutex lock;
  // Mirrors num != 0 for the scans that look at a slot before locking it (the pull skips free
  // slots, a new input looks for one); written under the lock, the fields themselves read under it.
  std::atomic<bool> in_use{false};
  bool resampling = false;
  long long num = 0, den = 1;  // byte ratio input : output; num 0 marks a free slot
  int in_frame = 0;            // bytes of one input frame, before channel conversion
  int conv_frame = 0;          // bytes of one frame given to the resampler
  // Converted bytes the resampler did not take: at most one frame, 8 bytes of room.
  std::uint8_t leftover[8] = {};
  int leftover_count = 0;
  mixer_pull_fn pull = nullptr;
  void* user = nullptr;
  Convert convert = Convert::none;
  SpeexResamplerState* resampler = nullptr;
  // What the input gives and what it becomes, kept across pulls so that a steady stream of pulls
  // allocates nothing.
  Scratch in, out;
  int result_length = 0;
};

}  // namespace

// The record and its slots are one block of the tracked allocator, the slots right after the
// record, so that a mixer left alive shows among the live blocks under its tag.
struct mixer_core {
  int out_frame = 0, channels = 0, rate = 0, bits = 0;
  std::span<Slot> slots;
};

namespace {

using Mixer = mixer_core;

constexpr std::size_t kSlotsAt = (sizeof(Mixer) + alignof(Slot) - 1) / alignof(Slot) * alignof(Slot);

Mixer* make_mixer(int n) {
  void* block = debug_calloc(1, static_cast<std::int64_t>(kSlotsAt + sizeof(Slot) * static_cast<std::size_t>(n)),
                             "generic_mixer_create", __LINE__);
  if (!block) return nullptr;
  auto* m = new (block) Mixer;
  auto* slots = reinterpret_cast<Slot*>(static_cast<std::uint8_t*>(block) + kSlotsAt);
  for (int i = 0; i < n; ++i) new (slots + i) Slot;
  m->slots = std::span<Slot>(slots, static_cast<std::size_t>(n));
  return m;
}

void destroy_mixer(void* object) {
  auto* m = static_cast<Mixer*>(object);
  for (Slot& s : m->slots) {
    if (s.resampler) speex_resampler_destroy(s.resampler);
    s.~Slot();
  }
  m->~Mixer();
  debug_free(m);
}

void free_slot(Slot& s) {
  s.in_use.store(false, std::memory_order_relaxed);
  s.num = 0;
  s.den = 1;
  if (s.resampler) speex_resampler_destroy(s.resampler);
  s.resampler = nullptr;
  s.leftover_count = 0;
  s.resampling = false;
  s.pull = nullptr;
}

// Averages pairs in place; returns the new byte count.
int to_mono(std::uint8_t* data, int bytes) {
  auto* s = reinterpret_cast<std::int16_t*>(data);
  int frames = bytes / 4;
  for (int i = 0; i < frames; ++i) s[i] = static_cast<std::int16_t>((s[2 * i] + s[2 * i + 1]) / 2);
  return frames * 2;
}

// Duplicates `samples` mono samples that lie in the second half of `data` over the whole of it.
void to_stereo(std::int16_t* data, int samples, int from) {
  for (int i = 0; i < samples; ++i) {
    std::int16_t v = data[from + i];
    data[2 * i] = v;
    data[2 * i + 1] = v;
  }
}

// Pulls and converts one input into slot.out; the produced length, or 0 for nothing.
int pull_slot(Slot& s, const Mixer& m, int pull_length) {
  long long product = static_cast<long long>(pull_length) * s.num;
  int needed = static_cast<int>(product / s.den);
  bool remainder = product % s.den != 0;
  int room = 0;
  if (s.resampling) {
    room = (s.convert == Convert::stereo_to_mono ? 1 : 2) * s.in_frame;
    if (remainder || needed % s.in_frame != 0) {
      needed = needed / s.in_frame * s.in_frame;
      if (needed == 0) return 0;
      int limit = s.convert == Convert::stereo_to_mono ? s.conv_frame : s.in_frame;
      if (s.leftover_count <= limit) needed += s.in_frame;
    }
  }
  const int carried = s.leftover_count;
  // Without room for the input it is not asked this cycle: its stream keeps what it has.
  if (!s.in.hold(static_cast<std::size_t>(carried + needed + room))) return 0;
  if (carried > 0) std::memcpy(s.in.data(), s.leftover, static_cast<std::size_t>(carried));
  audio_buffer request{nullptr, nullptr, needed, s.in.data() + carried, [](audio_buffer*) {}};
  request.next = request.prev = &request;
  int got = s.pull(s.user, &request, nullptr);
  if (got <= 0) return 0;
  got = std::min(got, needed) / s.in_frame * s.in_frame;
  if (s.convert == Convert::stereo_to_mono) got = to_mono(s.in.data() + carried, got);

  if (!s.out.hold(static_cast<std::size_t>(pull_length))) {
    // What the input gave cannot be held in the output's form: that input is dropped, unconverted.
    media_log("no memory, just drop %d bytes (unresampled)", got);
    return 0;
  }
  if (!s.resampling) {
    int produced = got;
    if (s.convert == Convert::mono_to_stereo) {
      produced = std::min(got * 2, pull_length);
      std::memcpy(s.out.data() + pull_length - produced / 2, s.in.data() + carried, static_cast<std::size_t>(produced / 2));
      to_stereo(reinterpret_cast<std::int16_t*>(s.out.data()), produced / 4, (pull_length - produced / 2) / 2);
    } else {
      produced = std::min(got, pull_length);
      std::memcpy(s.out.data(), s.in.data() + carried, static_cast<std::size_t>(produced));
    }
    if (produced != pull_length) media_log("pull %d, get %d", pull_length, produced);
    return produced;
  }
  // Resampling: whole frames of the carried and the new input.
  const int rs_channels = s.convert == Convert::none ? m.channels : 1;
  const int total = carried + got;
  spx_uint32_t in_frames = static_cast<spx_uint32_t>(total / s.conv_frame);
  const bool expand = s.convert == Convert::mono_to_stereo;
  spx_uint32_t out_frames = static_cast<spx_uint32_t>(expand ? pull_length / 4 : pull_length / (rs_channels * 2));
  auto* dst = reinterpret_cast<std::int16_t*>(s.out.data()) + (expand ? pull_length / 4 : 0);
  speex_resampler_process_interleaved_int(s.resampler, reinterpret_cast<const std::int16_t*>(s.in.data()), &in_frames,
                                          dst, &out_frames);
  // What the resampler did not take is carried, at most one frame of it.
  int rest = total - static_cast<int>(in_frames) * s.conv_frame;
  rest = std::clamp(rest, 0, std::min(s.conv_frame, static_cast<int>(sizeof s.leftover)));
  std::memcpy(s.leftover, s.in.data() + static_cast<std::ptrdiff_t>(in_frames) * s.conv_frame,
              static_cast<std::size_t>(rest));
  s.leftover_count = rest;
  int produced = static_cast<int>(out_frames) * rs_channels * 2;
  if (expand) {
    to_stereo(reinterpret_cast<std::int16_t*>(s.out.data()), static_cast<int>(out_frames), pull_length / 4);
    produced *= 2;
  }
  if (produced != pull_length) media_log("input %d, pull %d, get %d", got, pull_length, produced);
  return produced;
}

}  // namespace

void mix_with_gain(const std::int16_t* const* sources, const int* available, int n, std::int16_t* out, int samples,
                   int offset) {
  double gain = 1.0;
  for (int i = 0; i < samples; ++i) {
    long long sum = 0;
    for (int k = 0; k < n; ++k)
      if (offset + i < available[k]) sum += sources[k][offset + i];
    long long value = static_cast<long long>(static_cast<double>(sum) * gain) / n;
    if (value > 32767) {
      gain = 32767.0 / static_cast<double>(value);
      value = 32767;
    } else if (value < -32768) {
      gain = -32768.0 / static_cast<double>(value);
      value = -32768;
    }
    out[i] = static_cast<std::int16_t>(value);
    if (gain < 1.0) gain += (1.0 - gain) * 0.03125;
  }
}

mixer_core* mixer_core_create(const audio_format* output, int slots) {
  if (!output || output->bits % 8 != 0 || output->bits == 0 || slots <= 0 ||
      (output->channels != 1 && output->channels != 2) || output->rate <= 0)
    return nullptr;
  Mixer* m = make_mixer(slots);
  if (!m) return nullptr;
  m->channels = output->channels;
  m->rate = output->rate;
  m->bits = output->bits;
  m->out_frame = output->channels * output->bits / 8;
  return m;
}

void mixer_core_destroy(mixer_core* m) {
  if (m) destroy_mixer(m);
}

int generic_mixer_create(const audio_format* output, int slots) {
  Mixer* m = mixer_core_create(output, slots);
  if (!m) return -1;
  int handle = entry_alloc(m, destroy_mixer);
  if (handle < 0) destroy_mixer(m);
  return handle;
}

int mixer_core_config(mixer_core* m, int slot, const audio_format* input, mixer_pull_fn pull, void* user) {
  if (!m || slot >= static_cast<int>(m->slots.size()) || slot < -1) return -1;
  if (!input) {
    if (slot < 0) return -1;
    std::lock_guard guard(m->slots[static_cast<std::size_t>(slot)].lock);
    free_slot(m->slots[static_cast<std::size_t>(slot)]);
    return 0;
  }
  // Only 16-bit mono or stereo input is converted; anything else leaves the slot as it was.
  if (!pull || input->bits != 16 || (input->channels != 1 && input->channels != 2) || input->rate <= 0) return slot;
  for (;;) {
    int index = slot;
    if (index < 0) {
      for (std::size_t i = 0; i < m->slots.size() && index < 0; ++i)
        if (!m->slots[i].in_use.load(std::memory_order_relaxed)) index = static_cast<int>(i);
      if (index < 0) {
        media_log("too many streams for mixer");
        return -1;
      }
    }
    Slot& s = m->slots[static_cast<std::size_t>(index)];
    std::lock_guard guard(s.lock);
    if (s.num != 0 && slot < 0) continue;  // another thread took it meanwhile: search again
    Convert convert = input->channels == m->channels ? Convert::none
                      : input->channels == 2         ? Convert::stereo_to_mono
                                                     : Convert::mono_to_stereo;
    if (s.resampler) {
      // The resampler keeps its channel count: a live input may change rate, not channels. The
      // test is whether the conversion changes, not whether the input's channels differ from the
      // mixer's: that test would let a resampled mono input of a stereo mixer turn stereo and feed
      // two-channel frames to its one-channel resampler (garbled sound), and would refuse a mono
      // input that only changes its rate.
      if (convert != s.convert) {
        media_log("config alive input with different chans, resampler does not support");
        return -1;
      }
      if (input->rate == m->rate) {
        speex_resampler_destroy(s.resampler);
        s.resampler = nullptr;
        s.resampling = false;
        s.leftover_count = 0;
      } else {
        speex_resampler_set_rate(s.resampler, static_cast<spx_uint32_t>(input->rate), static_cast<spx_uint32_t>(m->rate));
        s.resampling = true;
      }
    } else if (input->rate != m->rate) {
      int err = 0;
      spx_uint32_t channels = convert != Convert::none ? 1u : static_cast<spx_uint32_t>(input->channels);
      s.resampler = speex_resampler_init(channels, static_cast<spx_uint32_t>(input->rate),
                                         static_cast<spx_uint32_t>(m->rate), 3, &err);
      if (!s.resampler) {
        media_log("resampler create failed");
        return -1;
      }
      speex_resampler_skip_zeros(s.resampler);
      s.resampling = true;
    } else {
      s.resampling = false;
    }
    long long num = static_cast<long long>(input->channels) * input->rate * input->bits;
    long long den = static_cast<long long>(m->channels) * m->rate * m->bits;
    long long g = std::gcd(num, den);
    s.num = num / g;
    s.den = den / g;
    s.in_frame = input->channels * input->bits / 8;
    s.conv_frame = convert == Convert::none ? s.in_frame : 2;
    s.pull = pull;
    s.user = user;
    s.convert = convert;
    s.in_use.store(true, std::memory_order_relaxed);
    return index;
  }
}

int generic_mixer_config_input(int handle, int slot, const audio_format* input, mixer_pull_fn pull, void* user) {
  EntryPin pin(handle);
  return mixer_core_config(pin.get<Mixer>(), slot, input, pull, user);
}

int generic_mixer_pull(int handle, audio_buffer* outputs) {
  EntryPin pin(handle);
  return mixer_core_pull(pin.get<Mixer>(), outputs);
}

int mixer_core_pull(mixer_core* m, audio_buffer* outputs) {
  if (!m) return -1;
  int pull_length = 0;
  for (audio_buffer* b = outputs->next; b != outputs; b = b->next) pull_length += b->length;
  if (pull_length % m->out_frame != 0) {
    int truncated = pull_length / m->out_frame * m->out_frame;
    media_log("pull_length = %d, align = %d, truncate pull_length to %d", pull_length, m->out_frame, truncated);
    pull_length = truncated;
  }
  Slot* results[kMixerMaxMixed];
  int count = 0, largest = 0;
  for (Slot& s : m->slots) {
    if (!s.in_use.load(std::memory_order_relaxed)) continue;
    std::unique_lock guard(s.lock, std::try_to_lock);
    if (!guard.owns_lock() || s.num == 0) continue;  // busy: silent for this cycle
    // Inputs beyond the eighth are pulled (their streams keep time) but not heard.
    int got = pull_slot(s, *m, pull_length);
    if (got <= 0) continue;
    largest = std::max(largest, got);
    s.result_length = got;
    if (count < kMixerMaxMixed) results[count++] = &s;
  }
  // The results stay in their slots' scratch; a slot reconfigured now only changes its next pull.
  const std::int16_t* sources[kMixerMaxMixed];
  int available[kMixerMaxMixed];
  for (int k = 0; k < count; ++k) {
    sources[k] = reinterpret_cast<const std::int16_t*>(results[k]->out.data());
    available[k] = results[k]->result_length / 2;
  }
  int offset = 0;  // samples
  int remaining = pull_length;
  for (audio_buffer* b = outputs->next; b != outputs && remaining > 0; b = b->next) {
    int bytes = std::min(b->length, remaining);
    auto* out = reinterpret_cast<std::int16_t*>(b->data);
    if (count == 0) {
      std::memset(b->data, 0, static_cast<std::size_t>(bytes));
    } else if (count == 1) {
      int have = std::max(0, std::min(bytes / 2, available[0] - offset));
      std::memcpy(out, sources[0] + offset, static_cast<std::size_t>(have) * 2);
      std::memset(out + have, 0, static_cast<std::size_t>(bytes - have * 2));
    } else {
      mix_with_gain(sources, available, count, out, bytes / 2, offset);
    }
    offset += bytes / 2;
    remaining -= bytes;
  }
  return largest;
}

int generic_mixer_destroy(int handle) { return entry_dealloc(handle); }

const mixer_operations generic_mop = {generic_mixer_create, generic_mixer_config_input, generic_mixer_pull,
                                      generic_mixer_destroy};

}  // namespace zorva::media
