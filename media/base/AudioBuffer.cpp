#include "media/base/AudioBuffer.h"

#include <array>
#include <mutex>

#include "media/base/MutexPool.h"
#include "media/base/TrackedAlloc.h"

namespace zorva::media {

namespace {

// One allocation: the hidden word, the buffer record, then its bytes.
struct BufferBlock {
  std::int32_t hidden;  // size-class index, or minus the capacity of an unpooled buffer
  audio_buffer buffer;
};

std::uint8_t* storage_of(audio_buffer* b) { return reinterpret_cast<std::uint8_t*>(b) + sizeof(audio_buffer); }
const std::uint8_t* storage_of(const audio_buffer* b) {
  return reinterpret_cast<const std::uint8_t*>(b) + sizeof(audio_buffer);
}
BufferBlock* block_of(audio_buffer* b) {
  return reinterpret_cast<BufferBlock*>(reinterpret_cast<std::uint8_t*>(b) - offsetof(BufferBlock, buffer));
}

struct SizeClass {
  std::int32_t free_count = 0;
  std::int32_t length = 0;
  audio_buffer free_list;
};

struct PoolTable {
  std::array<SizeClass*, kSizeClasses> slots{};
  std::int32_t lock_handle = 0;
};

PoolTable& pool() {
  static PoolTable instance;
  return instance;
}

audio_buffer* make_buffer(std::int32_t capacity, std::int32_t hidden, const char* tag, void (*release)(audio_buffer*)) {
  const auto bytes = static_cast<std::int64_t>(sizeof(BufferBlock)) + capacity;
  auto* block = static_cast<BufferBlock*>(debug_malloc(bytes, tag, __LINE__));
  if (!block) return nullptr;
  block->hidden = hidden;
  audio_buffer* b = &block->buffer;
  b->next = b->prev = b;
  b->length = capacity;
  b->data = storage_of(b);
  b->release = release;
  return b;
}

void free_whole(audio_buffer* b) { debug_free(block_of(b)); }

void give_back(audio_buffer* b) {
  PoolTable& p = pool();
  const std::int32_t index = block_of(b)->hidden;
  SizeClass* cls = p.slots[static_cast<std::size_t>(index)];
  b->data = storage_of(b);
  b->length = cls->length;
  {
    std::lock_guard guard(mutex_get(&p.lock_handle));
    if (cls->free_count < kIdlePerClass) {
      buf_link_tail(&cls->free_list, b);
      ++cls->free_count;
      return;
    }
  }
  free_whole(b);
}

}  // namespace

audio_buffer* buf_alloc2(std::int32_t n) {
  if (n < 0) return nullptr;
  return make_buffer(n, -n, "buf_alloc2", free_whole);
}

int buf_length_register(std::int32_t length) {
  if (length < 1) return -1;
  PoolTable& p = pool();
  for (;;) {
    int empty = -1;
    {
      std::lock_guard guard(mutex_get(&p.lock_handle));
      for (int i = 0; i < kSizeClasses; ++i) {
        SizeClass* cls = p.slots[static_cast<std::size_t>(i)];
        if (cls && cls->length == length) return i;
        if (!cls && empty < 0) empty = i;
      }
    }
    if (empty < 0) return -1;
    auto* record = new (std::nothrow) SizeClass();
    if (!record) return -1;
    record->length = length;
    buf_list_init(&record->free_list);
    std::lock_guard guard(mutex_get(&p.lock_handle));
    if (!p.slots[static_cast<std::size_t>(empty)]) {
      p.slots[static_cast<std::size_t>(empty)] = record;
      return empty;
    }
    delete record;  // another thread filled the slot meanwhile: look again
  }
}

audio_buffer* buf_alloc(int index) {
  if (index < 0 || index >= kSizeClasses) return nullptr;
  PoolTable& p = pool();
  std::mutex& lock = mutex_get(&p.lock_handle);
  SizeClass* cls = nullptr;
  audio_buffer* taken = nullptr;
  if (lock.try_lock()) {
    cls = p.slots[static_cast<std::size_t>(index)];
    if (cls && cls->free_count > 0 && !buf_list_empty(&cls->free_list)) {
      taken = cls->free_list.next;
      buf_unlink(taken);
      --cls->free_count;
    }
    lock.unlock();
  } else {
    cls = p.slots[static_cast<std::size_t>(index)];  // slots are only filled, never emptied, while in use
  }
  if (!cls) return nullptr;
  if (taken) return taken;
  return make_buffer(cls->length, index, "buf_alloc", give_back);
}

int buf_pool_init() { return 0; }

void buf_pool_destroy() {
  PoolTable& p = pool();
  std::lock_guard guard(mutex_get(&p.lock_handle));
  for (auto& slot : p.slots) {
    if (!slot) continue;
    while (!buf_list_empty(&slot->free_list)) {
      audio_buffer* b = slot->free_list.next;
      buf_unlink(b);
      free_whole(b);
    }
    delete slot;
    slot = nullptr;
  }
}

std::int32_t buf_consumed(const audio_buffer* buffer) {
  return static_cast<std::int32_t>(buffer->data - storage_of(buffer));
}

int buf_pool_idle(int index) {
  if (index < 0 || index >= kSizeClasses) return -1;
  PoolTable& p = pool();
  std::lock_guard guard(mutex_get(&p.lock_handle));
  const SizeClass* cls = p.slots[static_cast<std::size_t>(index)];
  return cls ? cls->free_count : -1;
}

void buf_list_splice_tail(audio_buffer* to, audio_buffer* from) {
  if (buf_list_empty(from)) return;
  audio_buffer* first = from->next;
  audio_buffer* last = from->prev;
  first->prev = to->prev;
  to->prev->next = first;
  last->next = to;
  to->prev = last;
  buf_list_init(from);
}

void buf_list_release(audio_buffer* head) {
  while (!buf_list_empty(head)) {
    audio_buffer* b = head->next;
    buf_unlink(b);
    b->release(b);
  }
}

std::int32_t buf_list_count(const audio_buffer* head) {
  std::int32_t count = 0;
  for (const audio_buffer* b = head->next; b != head; b = b->next) ++count;
  return count;
}

}  // namespace zorva::media
