#include "im/chat/ChatTexts.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>

#include "foundation/device/DisplayText.h"
#include "foundation/text/ChatMarkup.h"
#include "protocol/messages/profile/Profile.pb.h"
#include "service/contacts/DBTUser_UI.h"

namespace zorva::im {

PeerPresence PeerPresence::fromStatus(const pb::UserStatus& status) {
  PeerPresence presence;
  if (status.has_imstate()) presence.imState = static_cast<std::int32_t>(status.imstate());
  if (status.has_platform()) presence.platform = static_cast<std::int32_t>(status.platform());
  if (status.has_net()) presence.net = static_cast<std::int32_t>(status.net());
  return presence;
}

bool PeerPresence::online() const { return isOnlineImState(imState); }

// A status without a platform (or with one outside the set, which is read as absent) names no device:
// the chat header calls it "手机", as its own rules give for any value other than 1 to 4, rather than
// taking the field's default of 1 and calling a phone user's device "PC".
std::string deviceText(std::optional<std::int32_t> platform) {
  switch (platform.value_or(0)) {
    case 1: return "PC";
    case 2: return "Android";
    case 3: return "iPhone";
    case 4: return "Symbian";
    default: return "手机";
  }
}

std::string networkText(std::optional<std::int32_t> platform, std::optional<std::int32_t> net) {
  if (!net) return {};
  switch (*net) {
    case 1: return " WiFi";
    case 2: return platform == 3 ? " 2G/3G" : " 2G";
    case 3: return " 3G";
    default: return {};
  }
}

std::optional<std::string> presenceText(const std::optional<PeerPresence>& presence, std::int32_t lastLoginTime,
                                        WallTime now) {
  if (!presence) return std::nullopt;
  if (presence->online()) {
    return fmt::format("{}{} 在线", deviceText(presence->platform), networkText(presence->platform, presence->net));
  }
  if (lastLoginTime != 0) return "上次在线:" + Utils::getDisplayTime(lastLoginTime, true, now);
  return "离线";
}

std::string channelBarText(std::int32_t channelId) {
  if (channelId == 96) return "正在听体育直播";
  return fmt::format("正在频道{}里Happy!", channelId);
}

std::string getFormattedTimeFromTimestamp(std::int32_t stamp) {
  const std::time_t time = stamp;
  std::tm local{};
  localtime_r(&time, &local);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour, local.tm_min);
}

std::string voiceNoteText(std::string_view duration, std::string_view address) {
  return fmt::format("  {}  {}", duration, Utils::formatAudioTag(address));
}

namespace {

// Unicode's white space, line ends included (U+3000 is what Chinese input types as a space).
bool isBlankCodePoint(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point of the UTF-8 sequence text[at, at + length); a malformed one reads as U+FFFD.
char32_t codePointAt(std::string_view text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (length == 1) return lead < 0x80 ? lead : 0xFFFD;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return c;
}

std::size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string trimmed(std::string_view text) {
  std::size_t start = 0, end = text.size();
  while (start < end) {
    const std::size_t length = std::min(sequenceLength(static_cast<unsigned char>(text[start])), end - start);
    if (!isBlankCodePoint(codePointAt(text, start, length))) break;
    start += length;
  }
  while (end > start) {
    std::size_t at = end - 1;
    while (at > start && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    if (sequenceLength(static_cast<unsigned char>(text[at])) != end - at) break;
    if (!isBlankCodePoint(codePointAt(text, at, end - at))) break;
    end = at;
  }
  return std::string(text.substr(start, end - start));
}

}  // namespace zorva::im
