#include "im/chat/ChatTexts.h"

#include <fmt/format.h>

#include <ctime>

#include "foundation/device/DisplayText.h"
#include "foundation/text/ChatMarkup.h"
#include "protocol/messages/profile/Profile.pb.h"

namespace zorva::im {

PeerPresence PeerPresence::fromStatus(const pb::UserStatus& status) {
  PeerPresence presence;
  if (status.has_imstate()) presence.imState = static_cast<std::int32_t>(status.imstate());
  if (status.has_platform()) presence.platform = static_cast<std::int32_t>(status.platform());
  if (status.has_net()) presence.net = static_cast<std::int32_t>(status.net());
  return presence;
}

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

std::string formattedTime(std::int32_t stamp) {
  const std::time_t time = stamp;
  std::tm local{};
  localtime_r(&time, &local);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour, local.tm_min);
}

std::string voiceNoteText(std::string_view duration, std::string_view address) {
  return fmt::format("  {}  {}", duration, Utils::formatAudioTag(address));
}

std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  std::size_t start = 0, end = text.size();
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  return std::string(text.substr(start, end - start));
}

}  // namespace zorva::im
