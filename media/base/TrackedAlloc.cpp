#include "media/base/TrackedAlloc.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "media/base/MediaLog.h"

namespace zorva::media {

namespace {

// What precedes every block handed out: 80 bytes, so the caller's bytes stay 16-byte aligned.
struct TrackedHeader {
  std::int64_t size;  // requested size plus the header
  std::int32_t line;
  char name[64];
};
constexpr std::size_t kHeaderSize = 80;
static_assert(sizeof(TrackedHeader) <= kHeaderSize);

struct LiveTable {
  std::mutex lock;
  std::unordered_set<const void*> blocks;
  std::int64_t live_bytes = 0;
  std::uint64_t allocations = 0;
};

LiveTable& table() {
  static LiveTable* instance = new LiveTable();  // outlives every static user
  return *instance;
}

}  // namespace

void* debug_malloc(std::int64_t size, const char* tag, int line) {
  if (size <= 0) return nullptr;
  auto* raw = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size) + kHeaderSize));
  if (!raw) return nullptr;
  auto* header = reinterpret_cast<TrackedHeader*>(raw);
  header->size = size + static_cast<std::int64_t>(kHeaderSize);
  header->line = line;
  std::memset(header->name, 0, sizeof(header->name));
  if (tag) std::strncpy(header->name, tag, sizeof(header->name) - 1);
  void* block = raw + kHeaderSize;
  LiveTable& live = table();
  {
    std::lock_guard guard(live.lock);
    live.blocks.insert(block);
    live.live_bytes += size;
    ++live.allocations;
  }
  return block;
}

void* debug_calloc(std::int64_t count, std::int64_t size, const char* tag, int line) {
  if (count <= 0 || size <= 0 || count > INT64_MAX / size) return nullptr;
  void* block = debug_malloc(count * size, tag, line);
  if (block) std::memset(block, 0, static_cast<std::size_t>(count * size));
  return block;
}

void debug_free(void* block) {
  if (!block) return;
  LiveTable& live = table();
  auto* raw = static_cast<unsigned char*>(block) - kHeaderSize;
  {
    std::lock_guard guard(live.lock);
    if (live.blocks.erase(block) == 0) {
      media_log("trying free for the second time");
      std::abort();
    }
    live.live_bytes -= reinterpret_cast<TrackedHeader*>(raw)->size - static_cast<std::int64_t>(kHeaderSize);
  }
  std::free(raw);
}

std::int64_t debug_live_bytes() {
  std::lock_guard guard(table().lock);
  return table().live_bytes;
}

std::int64_t debug_live_blocks() {
  std::lock_guard guard(table().lock);
  return static_cast<std::int64_t>(table().blocks.size());
}

std::int64_t debug_live_blocks_tagged(const char* tag) {
  std::lock_guard guard(table().lock);
  std::int64_t count = 0;
  for (const void* block : table().blocks) {
    const auto* header = reinterpret_cast<const TrackedHeader*>(static_cast<const unsigned char*>(block) - kHeaderSize);
    if (tag && std::strncmp(header->name, tag, sizeof(header->name)) == 0) ++count;
  }
  return count;
}

std::uint64_t debug_alloc_count() {
  std::lock_guard guard(table().lock);
  return table().allocations;
}

}  // namespace zorva::media
