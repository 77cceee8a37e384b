#include "foundation/device/DateFormatter.h"

#include <fmt/format.h>

namespace zorva {

std::tm DateFormatter::localTime(WallTime time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

std::string DateFormatter::format(WallTime time) const { return format(localTime(time)); }

std::string DateFormatter::format(const std::tm& local) const {
  std::string out;
  const std::string_view pattern = pattern_;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      const std::size_t close = pattern.find('\'', i + 1);
      const std::size_t stop = close == std::string_view::npos ? pattern.size() : close;
      if (stop == i + 1) out.push_back('\'');
      out.append(pattern.substr(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    std::size_t count = 1;
    while (i + count < pattern.size() && pattern[i + count] == c) ++count;
    int value = -1;
    switch (c) {
      case 'y': value = local.tm_year + 1900; break;
      case 'M': value = local.tm_mon + 1; break;
      case 'd': value = local.tm_mday; break;
      case 'H': value = local.tm_hour; break;
      case 'm': value = local.tm_min; break;
      case 's': value = local.tm_sec; break;
      default: break;
    }
    if (value < 0) {
      out.append(pattern.substr(i, count));
    } else if (c == 'y' && count == 2) {
      out += fmt::format("{:02d}", value % 100);
    } else {
      out += fmt::format("{:0{}d}", value, static_cast<int>(count));
    }
    i += count;
  }
  return out;
}

}  // namespace zorva
