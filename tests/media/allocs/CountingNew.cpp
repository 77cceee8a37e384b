#include "tests/media/allocs/CountingNew.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<std::size_t> g_refuse_above{0};  // 0: nothing refused
std::atomic<long> g_refused{0};
}  // namespace

namespace {
// A block from malloc, or nullptr when it is refused.
void* take(std::size_t n) noexcept {
  const std::size_t limit = g_refuse_above.load(std::memory_order_relaxed);
  if (limit != 0 && n > limit) {
    ++g_refused;
    return nullptr;
  }
  if (g_counting.load(std::memory_order_relaxed)) ++g_allocations;
  return std::malloc(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = take(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
// The replaced delete frees what the replaced new took from malloc; GCC cannot see the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace zorva::media::testing {

Counting::Counting() {
  g_allocations = 0;
  g_counting = true;
}
Counting::~Counting() { g_counting = false; }
long Counting::count() const { return g_allocations.load(); }

RefusingAbove::RefusingAbove(std::size_t bytes) {
  g_refused = 0;
  g_refuse_above = bytes;
}
RefusingAbove::~RefusingAbove() { g_refuse_above = 0; }
long RefusingAbove::refused() const { return g_refused.load(); }

}  // namespace zorva::media::testing
