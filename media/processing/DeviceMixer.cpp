#include "media/processing/DeviceMixer.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "media/base/MediaLog.h"
#include "media/base/MutexPool.h"
#include "media/base/TrackedAlloc.h"
#include "media/device/EntryPool.h"
#include "media/device/StreamDescription.h"

namespace zorva::media {
namespace {

// A slot's converter: made with the slot's first input and kept for its later ones. Its input
// callback carries the id of the input it serves (-1: no callback).
struct Converter {
  std::atomic<int> input_id{-1};
  audio_format input{};
  stream_description input_description{};
};

struct InputSlot {
  std::int32_t mutex_handle = 0;  // the slot's pool mutex, bound when the mixer is made
  std::mutex* lock = nullptr;
  std::atomic<int> id{-1};  // the input's id, -1 while the slot is free; id mod 8 is the slot
  Converter* converter = nullptr;
  mixer_pull_fn pull = nullptr;
  void* context = nullptr;
};

}  // namespace

struct ios_mixer {
  mixer_core* unit = nullptr;  // the mixer unit
  stream_description description{};
  int inputs = 0;
  InputSlot slots[kDeviceMixerInputs];
};

namespace {

// The mixer lock, the process's one mixer (-1: none), the record the converters' callbacks find
// their slots in, and the last input id given out.
struct DeviceMixerState {
  std::mutex lock;
  int handle = -1;
  std::atomic<ios_mixer*> current{nullptr};
  std::atomic<int> last_id{-1};
};

DeviceMixerState& state() {
  static DeviceMixerState s;
  return s;
}

void* id_context(int id) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(id)); }

int new_input_id(int slot) {
  std::atomic<int>& last = state().last_id;
  int seen = last.load();
  int id = next_handle(seen, slot, kDeviceMixerInputs);
  while (!last.compare_exchange_weak(seen, id)) id = next_handle(seen, slot, kDeviceMixerInputs);
  return id;
}

// Binds a new input to a free slot whose mutex the caller holds: the slot's result, or -1.
int create_mixchan(ios_mixer& m, int index, const audio_format& format, mixer_pull_fn pull, void* context) {
  InputSlot& s = m.slots[index];
  // A mono source is described as two non-interleaved channels. The software converter reads the
  // mono samples themselves, so its render calls give the pull one buffer and no copy: a second
  // plane would only carry the same samples again.
  stream_description input{};
  aufmt(format, &input, format.channels == 1 ? kFormatFlagNonInterleaved : 0);
  // The converter takes 16-bit mono or stereo input.
  const bool convertible = format.bits == 16 && (format.channels == 1 || format.channels == 2) && format.rate > 0;
  if (!s.converter && convertible) {
    if (void* block = debug_calloc(1, static_cast<std::int64_t>(sizeof(Converter)), "create_convert_unit", __LINE__))
      s.converter = new (block) Converter;
  }
  if (!s.converter || !convertible) {
    media_log("create mixer input channel failed");
    media_log("create_mixchan failed");
    return -1;
  }
  Converter& c = *s.converter;
  c.input = format;
  c.input_description = input;
  const int id = new_input_id(index);
  c.input_id.store(id, std::memory_order_release);
  // The mixer input's callback renders the converter; configuring the bus enables it.
  if (mixer_core_config(m.unit, index, &format, mixer_input_render, &c) != index) {
    ios_mixer_reset_input(&m, index);
    media_log("create_mixchan failed");
    return -1;
  }
  s.pull = pull;
  s.context = context;
  s.id.store(id, std::memory_order_release);
  return index;
}

}  // namespace

int ios_mixer_create(const audio_format* format, int inputs) {
  if (!format || inputs > kDeviceMixerInputs || inputs <= 0) return -1;
  DeviceMixerState& st = state();
  std::lock_guard guard(st.lock);
  if (st.handle != -1) {
    if (entry_get(st.handle)) {  // still made: there is one mixer
      entry_put(st.handle);
      return -1;
    }
    st.handle = -1;
  }
  void* block = debug_calloc(1, static_cast<std::int64_t>(sizeof(ios_mixer)), "ios_mixer_create", __LINE__);
  if (!block) return -1;
  auto* m = new (block) ios_mixer;
  aufmt(*format, &m->description, 0);
  m->unit = mixer_core_create(format, inputs);
  if (!m->unit) {
    media_log("audiounit error code = %d", -1);
    m->~ios_mixer();
    debug_free(m);
    return -1;
  }
  m->inputs = inputs;
  for (int i = 0; i < inputs; ++i) m->slots[i].lock = &mutex_get(&m->slots[i].mutex_handle);
  const int handle = entry_alloc(m, ios_mixer_free);
  if (handle < 0) {
    ios_mixer_free(m);
    return -1;
  }
  st.handle = handle;
  st.current.store(m, std::memory_order_release);
  return handle;
}

void ios_mixer_free(void* object) {
  auto* m = static_cast<ios_mixer*>(object);
  ios_mixer* self = m;
  state().current.compare_exchange_strong(self, nullptr);
  mixer_core_destroy(m->unit);
  for (InputSlot& s : m->slots) {
    if (s.converter) {
      s.converter->~Converter();
      debug_free(s.converter);
    }
    if (s.lock) mutex_put(&s.mutex_handle);
  }
  m->~ios_mixer();
  debug_free(m);
}

void ios_mixer_reset_input(ios_mixer* m, int slot) {
  InputSlot& s = m->slots[slot];
  mixer_core_config(m->unit, slot, nullptr, nullptr, nullptr);  // the mixer input disabled
  if (s.converter) s.converter->input_id.store(-1, std::memory_order_release);
  s.id.store(-1, std::memory_order_release);
  s.pull = nullptr;
  s.context = nullptr;
}

int ios_mixer_config_input(int handle, int slot, const audio_format* format, mixer_pull_fn pull, void* context) {
  EntryPin pin(handle);  // the mixer stays made for the whole call
  auto* m = pin.get<ios_mixer>();
  if (!m || slot < -1 || slot >= kDeviceMixerInputs || slot >= m->inputs) return -1;
  if (!format) {
    if (slot < 0) return -1;
    std::lock_guard guard(*m->slots[slot].lock);
    if (m->slots[slot].id.load() != -1) ios_mixer_reset_input(m, slot);
    return 0;
  }
  if (!pull || format->bits <= 0 || format->bits % 8 != 0) {
    media_log("mixer_config_input: invalid argments");
    return -1;
  }
  for (;;) {
    int index = slot;
    for (int i = 0; i < m->inputs && index < 0; ++i)
      if (m->slots[i].id.load() == -1) index = i;
    if (index < 0) {
      media_log("too many streams for mixer");
      return -1;
    }
    InputSlot& s = m->slots[index];
    std::lock_guard guard(*s.lock);
    if (s.id.load() != -1) {
      media_log("mixer_config_input: reconfig an existing input channel");
      if (slot < 0) continue;  // another thread took it meanwhile: search again
      return -1;
    }
    return create_mixchan(*m, index, *format, pull, context);
  }
}

// The unit asks each bus for the input's own format and converts what it gets, so rendering the
// converter is its input callback under the slot's rules.
int mixer_input_render(void* converter, audio_buffer* list, audio_buffer*) {
  const int id = static_cast<Converter*>(converter)->input_id.load(std::memory_order_acquire);
  if (id < 0) return 0;
  std::uint32_t flags = 0;
  const int got = converter_input_render(id_context(id), &flags, list, nullptr);
  return (flags & kRenderOutputIsSilence) ? 0 : got;
}

int converter_input_render(void* context, std::uint32_t* action_flags, audio_buffer* first, audio_buffer* second) {
  auto silent = [action_flags] {
    if (action_flags) *action_flags |= kRenderOutputIsSilence;
    return 0;
  };
  const auto id = static_cast<int>(reinterpret_cast<std::intptr_t>(context));
  ios_mixer* m = state().current.load(std::memory_order_acquire);
  if (!m || id < 0 || !first) return silent();
  InputSlot& s = m->slots[id % kDeviceMixerInputs];
  if (!s.lock) return silent();
  std::unique_lock guard(*s.lock, std::try_to_lock);
  if (!guard.owns_lock() || s.id.load(std::memory_order_relaxed) != id || !s.pull) return silent();
  const int got = s.pull(s.context, first, second);
  if (got <= 0) return silent();
  for (audio_buffer* b : {first, second})
    if (b && got < b->length) std::memset(b->data + got, 0, static_cast<std::size_t>(b->length - got));
  return got;
}

int ios_mixer_pull(int handle, audio_buffer* list) {
  EntryPin pin(handle);
  auto* m = pin.get<ios_mixer>();
  if (!m) return -1;
  if (buf_list_empty(list)) return 0;
  const audio_buffer* parameters = list->next;
  mixer_render_params params{};
  if (parameters->data && parameters->length >= static_cast<std::int32_t>(sizeof params))
    std::memcpy(&params, parameters->data, sizeof params);
  int total = 0;
  bool heard = false;
  for (audio_buffer* b = parameters->next; b != list; b = b->next) {
    // The mixer's output rendered into this buffer alone.
    audio_buffer head;
    buf_list_init(&head);
    audio_buffer one{nullptr, nullptr, b->length, b->data, [](audio_buffer*) {}};
    buf_link_tail(&head, &one);
    if (mixer_core_pull(m->unit, &head) > 0) heard = true;
    total += b->length;
  }
  if (!heard) {
    if (params.action_flags) *params.action_flags |= kRenderOutputIsSilence;
    return 0;
  }
  return total;
}

int ios_mixer_input_id(int handle, int slot) {
  EntryPin pin(handle);
  auto* m = pin.get<ios_mixer>();
  if (!m || slot < 0 || slot >= m->inputs) return -1;
  return m->slots[slot].id.load();
}

int ios_mixer_destroy(int handle) {
  DeviceMixerState& s = state();
  std::lock_guard guard(s.lock);
  entry_dealloc(handle);
  if (handle == s.handle) s.handle = -1;
  return 0;
}

const mixer_operations ios_mop = {ios_mixer_create, ios_mixer_config_input, ios_mixer_pull, ios_mixer_destroy};

}  // namespace zorva::media
