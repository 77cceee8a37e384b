#include "foundation/device/Version.h"

#include <fmt/format.h>

#include <limits>
#include <string>

namespace zorva::Utils {
namespace {

template <typename Int>
Int leadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  __int128 value = 0;
  const __int128 limit = static_cast<__int128>(std::numeric_limits<Int>::max()) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<Int>::max()) return std::numeric_limits<Int>::max();
  if (value < std::numeric_limits<Int>::min()) return std::numeric_limits<Int>::min();
  return static_cast<Int>(value);
}

}  // namespace

std::int32_t intValue(std::string_view text) { return leadingInteger<std::int32_t>(text); }
std::int64_t longLongValue(std::string_view text) { return leadingInteger<std::int64_t>(text); }

bool versionCompare(const Version& local, const Version& server) {
  // The first number that differs decides. Comparing the three numbers each on its own would call
  // an older server version newer as soon as any later number is larger (1.9.0 against an installed
  // 2.0.0), and the user would be asked to "update" to an older program.
  for (std::size_t i = 0; i < 3; ++i) {
    if (server[i] != local[i]) return server[i] > local[i];
  }
  return false;
}

bool versionCompare(std::optional<std::string_view> local, std::optional<std::string_view> server) {
  if (local && server && *local == *server) return false;
  Version localVersion{0, 0, 0}, serverVersion{0, 0, 0};
  if (local && !pickVersion(*local, localVersion)) return false;
  if (server && !pickVersion(*server, serverVersion)) return false;
  return versionCompare(localVersion, serverVersion);
}

bool pickVersion(std::string_view text, Version& out) {
  const std::size_t first = text.find('.');
  if (first == std::string_view::npos) return false;
  out[0] = intValue(text.substr(0, first));
  const std::string_view rest = text.substr(first + 1);
  const std::size_t second = rest.find('.');
  if (second == std::string_view::npos) return false;
  out[1] = intValue(rest.substr(0, second));
  out[2] = intValue(rest.substr(second + 1));
  return true;
}

std::int64_t convertVersionToInt(std::optional<std::string_view> text) {
  if (!text) return 0;
  std::string_view parts[3];
  std::size_t count = 0, from = 0;
  while (true) {
    const std::size_t dot = text->find('.', from);
    if (count == 3) return 0;
    parts[count++] = text->substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  if (count != 3) return 0;
  return longLongValue(fmt::format("{}{:06d}{:06d}", intValue(parts[0]), intValue(parts[1]), intValue(parts[2])));
}

}  // namespace zorva::Utils
