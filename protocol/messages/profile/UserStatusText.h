#pragma once

#include <string>

#include "protocol/messages/profile/Profile.pb.h"

namespace zorva {

// The texts the chat header and the call screen show for a user's status record.
class UserStatusText {
 public:
  // "PC", "Android", "iPhone", "Symbian" or "手机".
  static std::string platformText(const pb::UserStatus& status);
  // The network after the platform (" WiFi", " 2G", " 2G/3G" from an iPhone, " 3G"); empty when the
  // record has no network or one without a name.
  static std::string chatNetText(const pb::UserStatus& status);
  // The chat header line of an online user: platform, network, " 在线".
  static std::string onlineLine(const pb::UserStatus& status);
  // The call screen's line about the peer's network; empty as for chatNetText.
  static std::string callNetText(const pb::UserStatus& status);
};

}  // namespace zorva
