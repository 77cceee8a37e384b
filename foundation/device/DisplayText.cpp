#include "foundation/device/DisplayText.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "foundation/device/DateFormatter.h"
#include "platform/Text.h"

namespace zorva::Utils {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

WallTime fromStamp(std::int64_t stamp) { return WallTime(std::chrono::seconds(stamp)); }

bool isDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month != 2 || day <= 28 || leap;
}

}  // namespace

std::string getDisplayTime(std::int32_t stamp, bool useShortFormat, WallTime now) {
  if (stamp == 0) return {};
  const std::int64_t nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const std::tm nowLocal = DateFormatter::localTime(now);
  const std::int64_t offset = nowLocal.tm_gmtoff;
  std::int64_t dayDiff = (nowSeconds + offset) / kSecondsPerDay - (stamp + offset) / kSecondsPerDay;
  if (dayDiff < 0) dayDiff = 0;
  std::int64_t elapsed = nowSeconds - stamp;
  if (elapsed <= 0) elapsed = 1;

  const std::tm then = DateFormatter::localTime(fromStamp(stamp));
  const int yearDiff = std::max(0, nowLocal.tm_year - then.tm_year);
  const std::string clock = DateFormatter("HH:mm").format(then);
  const int year = then.tm_year + 1900, month = then.tm_mon + 1, day = then.tm_mday;

  switch (dayDiff) {
    case 0:
      if (elapsed <= 59) return fmt::format("{}秒前", elapsed);
      if (elapsed <= 3599) return fmt::format("{}分钟前", elapsed / 60);
      return useShortFormat ? fmt::format("{}小时前", elapsed / 3600) : "今天 " + clock;
    case 1: return "昨天 " + clock;
    case 2: return "前天 " + clock;
    default:
      if (yearDiff == 0) {
        return useShortFormat ? fmt::format("{}月{}号", month, day) : fmt::format("{}月{}号 {}", month, day, clock);
      }
      return useShortFormat ? fmt::format("{}年{}月", year, month)
                            : fmt::format("{}年{}月{}号 {}", year, month, day, clock);
  }
}

std::string getDisplayBirthday(std::string_view birthday) {
  if (text::utf16Length(birthday) != 8) return std::string(kReadingPlaceholder);
  return fmt::format("{}年{}月{}日", text::substringUtf16(birthday, 0, 4), text::substringUtf16(birthday, 4, 2),
                     text::substringUtf16(birthday, 6, 2));
}

std::string getDisplayAge(std::string_view birthday, WallTime now) {
  if (birthday.empty()) return std::string(kReadingPlaceholder);
  if (birthday.size() != 8) return {};
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < widths[i]; ++k, ++at) {
      const char c = birthday[at];
      if (c < '0' || c > '9') return {};
      parts[i] = parts[i] * 10 + (c - '0');
    }
  }
  if (!isDate(parts[0], parts[1], parts[2])) return {};
  const std::tm today = DateFormatter::localTime(now);
  int age = today.tm_year + 1900 - parts[0];
  // Not a year older until the birthday itself (a 29 February birthday counts from 1 March): the
  // difference of the years alone would age everyone a year on 1 January, a plainly wrong age for
  // most of the year (a child born in December would be 1 in January).
  if (std::pair(today.tm_mon + 1, today.tm_mday) < std::pair(parts[1], parts[2])) --age;
  return fmt::format("{}", std::max(age, 0));
}

std::string getDisplayElappsedTime(std::int32_t seconds) {
  return fmt::format("{:02d}:{:02d}", seconds / 60, seconds % 60);
}

std::string getDispFlowSize(float size) {
  constexpr double kKilo = 1024.0, kMega = 1048576.0, kGiga = 1073741824.0;
  if (size > kGiga) return fmt::format("{}GB", static_cast<int>(static_cast<float>(size / kGiga)));
  if (size > kMega) return fmt::format("{:.1f}MB", static_cast<float>(size / kMega));
  const float kilo = static_cast<float>(size / kKilo);
  if (kilo > 1.0f) return fmt::format("{}KB", static_cast<int>(kilo));
  return fmt::format("{:.2f}KB", kilo);
}

}  // namespace zorva::Utils
