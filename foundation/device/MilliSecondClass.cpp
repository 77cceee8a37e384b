#include "foundation/device/MilliSecondClass.h"

#include <chrono>

namespace zorva {

std::uint64_t MilliSecondClass::getUptimeInMilliseconds() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace zorva
