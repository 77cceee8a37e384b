#include "media/base/MutexPool.h"

#include <array>
#include <cstdlib>

#include "media/base/MediaLog.h"
#include "platform/Sanitizers.h"

#if defined(ZORVA_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace zorva::media {

namespace {

struct Pool {
  std::array<std::mutex, kMutexPoolSlots> mutexes;
  std::array<std::int32_t, kMutexPoolSlots> next_free{};  // free-list links; 0 ends the list
  std::int32_t free_head = 0;
  int bound = 0;

  Pool() {
    for (std::int32_t slot = kMutexPoolSlots - 1; slot >= 1; --slot) {
      next_free[static_cast<std::size_t>(slot)] = free_head;
      free_head = slot;
    }
  }
};

Pool& mutexPool() {
  static Pool* instance = new Pool();  // lives for the whole process, as static mutexes do
  return *instance;
}

}  // namespace

std::mutex& mutex_get(std::int32_t* handle) {
  Pool& p = mutexPool();
  std::int32_t slot = __atomic_load_n(handle, __ATOMIC_ACQUIRE);
  if (slot == 0) {
    std::lock_guard guard(p.mutexes[0]);
    slot = *handle;
    if (slot == 0) {
      if (p.free_head == 0) {
        media_log("mutex pool exhausted");
        std::abort();
      }
      slot = p.free_head;
      p.free_head = p.next_free[static_cast<std::size_t>(slot)];
      ++p.bound;
      __atomic_store_n(handle, slot, __ATOMIC_RELEASE);
    }
  }
  return p.mutexes[static_cast<std::size_t>(slot)];
}

void mutex_put(std::int32_t* handle) {
  Pool& p = mutexPool();
  std::lock_guard guard(p.mutexes[0]);
  std::int32_t slot = *handle;
  if (slot <= 0 || slot >= kMutexPoolSlots) return;
#if defined(ZORVA_THREAD_SANITIZER)
  // The slot's next user is another lock: ThreadSanitizer forgets this one's lock order, which would
  // otherwise join two unrelated locks into one (a false deadlock report).
  void* m = &p.mutexes[static_cast<std::size_t>(slot)];
  __tsan_mutex_destroy(m, 0);
  __tsan_mutex_create(m, 0);
#endif
  p.next_free[static_cast<std::size_t>(slot)] = p.free_head;
  p.free_head = slot;
  --p.bound;
  *handle = 0;
}

void atomic_sub_func(std::int32_t* value, std::int32_t amount) {
  std::lock_guard guard(mutexPool().mutexes[0]);
  *value -= amount;
}

int mutex_pool_bound() {
  std::lock_guard guard(mutexPool().mutexes[0]);
  return mutexPool().bound;
}

}  // namespace zorva::media
