#include "store/generateID.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace zorva {
namespace {

constexpr std::int64_t kReferenceDateOffset = 978307200;  // 1970 to 2001 in seconds
constexpr std::int64_t kFirstIdBackoff = 259200000;      // 3000 days

std::atomic<std::int64_t>& counter() {
  static std::atomic<std::int64_t> value{0};
  return value;
}

std::once_flag& counterStarted() {
  static std::once_flag flag;
  return flag;
}

void startCounter() {
  std::call_once(counterStarted(), [] {
    const std::int64_t first = static_cast<std::int32_t>(generateID::secondsSinceReferenceDate()) - kFirstIdBackoff;
    std::int64_t current = counter().load();
    while (current < first && !counter().compare_exchange_weak(current, first)) {
    }
  });
}

}  // namespace

std::int64_t generateID::secondsSinceReferenceDate() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count() - kReferenceDateOffset;
}

std::int32_t generateID::secondsSince1970() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::int32_t generateID::getMsgID() {
  startCounter();
  return static_cast<std::int32_t>(counter().fetch_add(1));
}

void generateID::reserveAbove(std::int32_t usedId) {
  startCounter();
  const std::int64_t next = static_cast<std::int64_t>(usedId) + 1;
  std::int64_t current = counter().load();
  while (current < next && !counter().compare_exchange_weak(current, next)) {
  }
}

std::int64_t generateID::getBroadcastID(std::int64_t value) { return getBroadcastID(value, secondsSinceReferenceDate()); }

std::int64_t generateID::getBroadcastID(std::int64_t value, std::int64_t seconds) {
  const auto t = static_cast<std::uint64_t>(seconds);
  const std::uint64_t high = ((static_cast<std::uint64_t>(value) & 0xFFFFFFFFull) | (t >> 32)) << 32;
  return static_cast<std::int64_t>(high | (t & 0xFFFFFFFFull));
}

}  // namespace zorva
