#include "media/base/AudioBuffer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "media/base/MutexPool.h"
#include "media/base/TrackedAlloc.h"

namespace zorva::media {

namespace {

// One allocation: the hidden word, the buffer's length when new, the buffer record, then its bytes.
struct BufferBlock {
  std::int32_t hidden;    // size-class index, or minus the capacity of an unpooled buffer
  std::int32_t capacity;  // the length it is given back with; a pooled buffer goes back only to a class of this length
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
  // The length of each slot's class, readable without the lock (0: empty): a buffer made while the
  // lock is busy takes its length from here, never from a class record the pool may be freeing.
  std::array<std::atomic<std::int32_t>, kSizeClasses> lengths{};
  // The length each slot last held (kept when the pool is emptied): a length registered again gets
  // its old index back, and a new length takes a slot that never held another when there is one.
  std::array<std::int32_t, kSizeClasses> bound{};
  // The largest length each slot ever held (never lowered): every buffer of the slot has room for
  // it, so a holder of an index from before the pool was emptied never writes past a buffer made
  // for a shorter class that took the slot since.
  std::array<std::atomic<std::int32_t>, kSizeClasses> room{};
  std::int32_t lock_handle = 0;
};

PoolTable& pool() {
  static PoolTable instance;
  return instance;
}

audio_buffer* make_buffer(std::int32_t capacity, std::int32_t hidden, const char* tag, void (*release)(audio_buffer*),
                          std::int32_t room = 0) {
  const auto bytes = static_cast<std::int64_t>(sizeof(BufferBlock)) + std::max(capacity, room);
  auto* block = static_cast<BufferBlock*>(debug_malloc(bytes, tag, __LINE__));
  if (!block) return nullptr;
  block->hidden = hidden;
  block->capacity = capacity;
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
  BufferBlock* block = block_of(b);
  b->data = storage_of(b);
  b->length = block->capacity;
  {
    std::lock_guard guard(mutex_get(&p.lock_handle));
    // The pool may have been emptied since the buffer was made (the engine stopped), and the slot
    // given to another length: the buffer then leaves with its own block.
    SizeClass* cls = p.slots[static_cast<std::size_t>(block->hidden)];
    if (cls && cls->length == block->capacity && cls->free_count < kIdlePerClass) {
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
      // An empty slot that held this length before comes first, then one that never held any.
      int rank = 3;
      for (int i = 0; i < kSizeClasses; ++i) {
        const auto at = static_cast<std::size_t>(i);
        SizeClass* cls = p.slots[at];
        if (cls && cls->length == length) return i;
        if (cls) continue;
        const int r = p.bound[at] == length ? 0 : p.bound[at] == 0 ? 1 : 2;
        if (r < rank) {
          rank = r;
          empty = i;
        }
      }
    }
    if (empty < 0) return -1;
    auto* record = new (std::nothrow) SizeClass();
    if (!record) return -1;
    record->length = length;
    buf_list_init(&record->free_list);
    std::lock_guard guard(mutex_get(&p.lock_handle));
    const auto at = static_cast<std::size_t>(empty);
    if (!p.slots[at]) {
      p.slots[at] = record;
      p.lengths[at] = length;
      p.bound[at] = length;
      if (p.room[at].load() < length) p.room[at] = length;
      return empty;
    }
    delete record;  // another thread filled the slot meanwhile: look again
  }
}

audio_buffer* buf_alloc(int index) {
  if (index < 0 || index >= kSizeClasses) return nullptr;
  PoolTable& p = pool();
  const auto at = static_cast<std::size_t>(index);
  std::mutex& lock = mutex_get(&p.lock_handle);
  std::int32_t length = 0;
  audio_buffer* taken = nullptr;
  if (lock.try_lock()) {
    SizeClass* cls = p.slots[at];
    if (cls) length = cls->length;
    if (cls && cls->free_count > 0 && !buf_list_empty(&cls->free_list)) {
      taken = cls->free_list.next;
      buf_unlink(taken);
      --cls->free_count;
    }
    lock.unlock();
  } else {
    length = p.lengths[at].load();  // the class record itself may be going away meanwhile
  }
  if (length <= 0) return nullptr;
  if (taken) return taken;
  return make_buffer(length, index, "buf_alloc", give_back, p.room[at].load());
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
  for (auto& length : p.lengths) length = 0;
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
