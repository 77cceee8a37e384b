#include "foundation/device/MilliSecondClass.h"

#include <sys/sysinfo.h>

#include <chrono>
#include <limits>

namespace zorva {

std::uint64_t MilliSecondClass::getUptimeInMilliseconds() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::uint32_t MilliSecondClass::get_free_memory() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  const unsigned __int128 bytes = static_cast<unsigned __int128>(info.freeram) * info.mem_unit;
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  return bytes > kMax ? kMax : static_cast<std::uint32_t>(bytes);
}

}  // namespace zorva
