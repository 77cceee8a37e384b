#pragma once

#include <cstdint>

namespace zorva {

// Numbers outgoing messages and broadcast requests. Thread-safe.
class generateID {
 public:
  // The next outgoing message id. The first id of a run is the seconds since 2001 minus 3000 days, raised
  // above every id the stores report through reserveAbove so that a fast restart never repeats an id.
  static std::int32_t getMsgID();
  // Makes every later getMsgID answer greater than usedId.
  static void reserveAbove(std::int32_t usedId);
  // The id of a broadcast request: v's low word in the high word, the seconds since 2001 in the low word.
  static std::int64_t getBroadcastID(std::int64_t value);
  static std::int64_t getBroadcastID(std::int64_t value, std::int64_t secondsSince2001);

  // Seconds since 1 January 2001 and since 1970, now.
  static std::int64_t secondsSinceReferenceDate();
  static std::int32_t secondsSince1970();
};

}  // namespace zorva
