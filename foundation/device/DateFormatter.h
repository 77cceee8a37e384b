#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace zorva {

// Formats a calendar time in the device's local time zone with a Unicode date pattern. Supports
// the fields the client uses: y (year; "yy" two digits), M (month), d (day), H (hour 0-23), m, s;
// a letter written twice pads to two digits. Other characters, and text in single quotes, are
// copied. Immutable after construction, so one formatter serves every thread.
class DateFormatter {
 public:
  explicit DateFormatter(std::string pattern) : pattern_(std::move(pattern)) {}

  std::string format(WallTime time) const;
  std::string format(const std::tm& local) const;

  // Local broken-down time of a calendar time.
  static std::tm localTime(WallTime time);

 private:
  std::string pattern_;
};

}  // namespace zorva
