#pragma once

#include <cstdint>

namespace zorva {

// A millisecond clock for timing transfers and channel joins, and the free memory.
class MilliSecondClass {
 public:
  // Milliseconds of the monotonic clock; never decreases.
  static std::uint64_t getUptimeInMilliseconds();
};

}  // namespace zorva
