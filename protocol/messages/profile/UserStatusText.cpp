#include "protocol/messages/profile/UserStatusText.h"

namespace zorva {

std::string UserStatusText::platformText(const pb::UserStatus& status) {
  switch (status.platform()) {
    case pb::UserStatus::Platform1: return "PC";
    case pb::UserStatus::Platform2: return "Android";
    case pb::UserStatus::Platform3: return "iPhone";
    case pb::UserStatus::Platform4: return "Symbian";
    case pb::UserStatus::Platform5: return "手机";
  }
  return "PC";
}

std::string UserStatusText::chatNetText(const pb::UserStatus& status) {
  if (!status.has_net()) return "";
  switch (status.net()) {
    case pb::UserStatus::Net1: return " WiFi";
    case pb::UserStatus::Net2: return status.platform() == pb::UserStatus::Platform3 ? " 2G/3G" : " 2G";
    case pb::UserStatus::Net3: return " 3G";
    case pb::UserStatus::Net4: return "";
  }
  return "";
}

std::string UserStatusText::onlineLine(const pb::UserStatus& status) {
  return platformText(status) + chatNetText(status) + " 在线";
}

std::string UserStatusText::callNetText(const pb::UserStatus& status) {
  if (!status.has_net()) return "";
  switch (status.net()) {
    case pb::UserStatus::Net1: return "对方网络: WIFI(免费)";
    case pb::UserStatus::Net2:
      return status.platform() == pb::UserStatus::Platform3 ? "对方网络: 数据流量(10M流量约能通话70分钟)"
                                                            : "对方网络: GPRS(10M流量约能通话70分钟)";
    case pb::UserStatus::Net3: return "对方网络: 3G(10M流量约能通话70分钟)";
    case pb::UserStatus::Net4: return "";
  }
  return "";
}

}  // namespace zorva
