#pragma once

#include <cstdint>
#include <mutex>

// A pool of 95 mutexes that objects bind lazily through an i32 handle inside themselves
// (0: none yet), so that objects are usable straight from zeroed memory.
namespace zorva::media {

constexpr int kMutexPoolSlots = 96;  // slot 0 guards the pool itself

// Binds a pool mutex to the handle on first use. When every mutex is bound the pool logs
// "mutex pool exhausted" and stops the process: the engine binds a small fixed number.
std::mutex& mutex_get(std::int32_t* handle);
void mutex_put(std::int32_t* handle);
void atomic_sub_func(std::int32_t* value, std::int32_t amount);
// Mutexes bound now (for tests).
int mutex_pool_bound();

}  // namespace zorva::media
