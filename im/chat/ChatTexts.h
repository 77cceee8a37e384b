#pragma once

// The texts and measures of the chat screen that depend on nothing but their inputs: the presence
// line, the channel bar, the time lines, a voice note's stored text and a row's height.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace zorva::pb {
class UserStatus;
}

namespace zorva::im {

// The peer's presence as the status notices give it; online by the one presence rule (isOnlineStatus).
struct PeerPresence {
  std::optional<std::int32_t> imState;   // 0 online; anything else offline
  std::optional<std::int32_t> platform;  // 1 PC, 2 Android, 3 iPhone, 4 Symbian
  std::optional<std::int32_t> net;       // 1 WiFi, 2 2G (2G/3G on an iPhone), 3 3G

  static PeerPresence fromStatus(const pb::UserStatus& status);
  [[nodiscard]] bool online() const;
};

std::string deviceText(std::optional<std::int32_t> platform);
std::string networkText(std::optional<std::int32_t> platform, std::optional<std::int32_t> net);
// The line under the title: "iPhone WiFi 在线", "上次在线:…", "离线"; nothing without a presence.
std::optional<std::string> presenceText(const std::optional<PeerPresence>& presence, std::int32_t lastLoginTime,
                                        WallTime now);
// The channel bar's button title.
std::string channelBarText(std::int32_t channelId);

// "yyyy-MM-dd HH:mm" of a stamp in local time.
std::string getFormattedTimeFromTimestamp(std::int32_t stamp);

// Two messages this many seconds apart or more are separated by a time line.
inline constexpr std::int32_t kTimeLineGap = 60;

// The stored text of a voice note: two blanks, the duration "mm:ss", two blanks and the voice tag.
std::string voiceNoteText(std::string_view duration, std::string_view address);

// The text without white space and line ends at either end, Unicode's spaces (U+3000...) included.
std::string trimmed(std::string_view text);

// The height of a message row from the height of its body.
inline double rowHeight(double bodyHeight, bool hasTimeLine) { return bodyHeight + (hasTimeLine ? 62 : 32); }

}  // namespace zorva::im
