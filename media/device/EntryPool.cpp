#include "media/device/EntryPool.h"

#include <mutex>
#include <new>
#include <span>

#include "media/base/TrackedAlloc.h"

namespace zorva::media {
namespace {

struct Entry {
  bool dying = false;
  int refs = 0;
  int handle = -1;
  entry_destroy_fn destroy = nullptr;
  void* data = nullptr;
};

// The slot table is one zero-filled block of the tracked allocator (tag "entry_init"), so that a
// pool left made shows among the live blocks. A zero-filled entry is a free one (no object).
struct EntryTable {
  std::mutex lock;
  std::span<Entry> slots;
  int used = 0;
  int last_handle = -1;
};

EntryTable& entryTable() {
  static EntryTable p;
  return p;
}

}  // namespace

int next_handle(int last, int slot, int count) {
  long long h = static_cast<long long>(last) + 1;
  long long r = ((h % count) + count) % count;
  h += (slot - r + count) % count;
  if (h > 0x7fffffffLL) h = slot;
  if (h == -1) h = count - 1;
  return static_cast<int>(h);
}

namespace {

Entry* pin(EntryTable& p, int handle, bool dying) {
  if (handle == -1 || p.slots.empty()) return nullptr;
  Entry& e = p.slots[static_cast<unsigned>(handle) % p.slots.size()];
  if (e.dying || !e.data || e.handle != handle || e.refs <= 0) return nullptr;
  ++e.refs;
  if (dying) e.dying = true;
  return &e;
}

}  // namespace

int entry_init(int count) {
  if (count <= 0) return -1;
  EntryTable& p = entryTable();
  std::lock_guard guard(p.lock);
  if (!p.slots.empty()) return static_cast<int>(p.slots.size()) == count ? 0 : -1;
  void* block = debug_calloc(count, static_cast<std::int64_t>(sizeof(Entry)), "entry_init", __LINE__);
  if (!block) return -1;
  auto* entries = static_cast<Entry*>(block);
  for (int i = 0; i < count; ++i) new (entries + i) Entry{false, 0, 0, nullptr, nullptr};
  p.slots = std::span<Entry>(entries, static_cast<std::size_t>(count));
  return 0;
}

void entry_destroy() {
  EntryTable& p = entryTable();
  std::lock_guard guard(p.lock);
  if (!p.slots.empty()) debug_free(p.slots.data());
  p.slots = {};
  p.used = 0;
  p.last_handle = -1;
}

int entry_alloc(void* object, entry_destroy_fn destroy) {
  EntryTable& p = entryTable();
  std::lock_guard guard(p.lock);
  for (std::size_t i = 0; i < p.slots.size(); ++i) {
    Entry& e = p.slots[i];
    if (e.data) continue;
    e = Entry{false, 1, next_handle(p.last_handle, static_cast<int>(i), static_cast<int>(p.slots.size())), destroy,
              object};
    p.last_handle = e.handle;
    ++p.used;
    return e.handle;
  }
  return -1;
}

void* entry_get(int handle) {
  EntryTable& p = entryTable();
  std::lock_guard guard(p.lock);
  Entry* e = pin(p, handle, false);
  return e ? e->data : nullptr;
}

int entry_put(int handle) {
  if (handle == -1) return -1;
  EntryTable& p = entryTable();
  std::lock_guard guard(p.lock);
  if (p.slots.empty()) return -1;
  Entry& e = p.slots[static_cast<unsigned>(handle) % p.slots.size()];
  if (e.handle != handle || e.refs <= 0) return -1;  // a stale handle never touches another entry
  if (--e.refs == 0) {
    if (e.destroy) e.destroy(e.data);
    e = Entry{};
    --p.used;
  }
  return 0;
}

int entry_dealloc(int handle) {
  EntryTable& p = entryTable();
  {
    std::lock_guard guard(p.lock);
    Entry* e = pin(p, handle, true);
    if (!e) return 0;
    --e->refs;  // the allocation's own reference; the pin keeps the count above 0
  }
  entry_put(handle);
  return 0;
}

int entry_used() {
  EntryTable& p = entryTable();
  std::lock_guard guard(p.lock);
  return p.used;
}

}  // namespace zorva::media
