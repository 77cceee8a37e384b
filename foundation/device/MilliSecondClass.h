#pragma once

#include <cstdint>

namespace zorva {

// A millisecond clock for timing transfers and channel joins, and the free memory.
class MilliSecondClass {
 public:
  // Milliseconds of the monotonic clock; never decreases.
  static std::uint64_t getUptimeInMilliseconds();
  // Bytes of free physical memory, 0 when unknown; saturates at the 32-bit maximum.
  static std::uint32_t get_free_memory();
};

}  // namespace zorva
