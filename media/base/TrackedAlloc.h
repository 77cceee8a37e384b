#pragma once

#include <cstddef>
#include <cstdint>

// The tracked allocator every allocation of the media library goes through. Each block carries
// its caller's tag and line; the allocator keeps a table of live blocks, so that releasing a block
// twice is found from the table (never by reading released memory) and stops the process.
namespace zorva::media {

void* debug_malloc(std::int64_t size, const char* tag, int line);
void* debug_calloc(std::int64_t count, std::int64_t size, const char* tag, int line);
void debug_free(void* block);

// Sum of the requested sizes of live blocks, the number of live blocks, and the number of
// allocations made since the process started (for tests and benchmarks).
std::int64_t debug_live_bytes();
std::int64_t debug_live_blocks();
std::uint64_t debug_alloc_count();
// The live blocks allocated under `tag`.
std::int64_t debug_live_blocks_tagged(const char* tag);

}  // namespace zorva::media
