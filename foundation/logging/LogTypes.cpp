#include "foundation/logging/LogTypes.h"

namespace zorva {
namespace {
constexpr std::string_view kUnknown = "UNKNOW";
}

std::string_view logModuleName(std::uint32_t module) {
  switch (module) {
    case LogModule::kConversation: return "CONVERSATION";
    case LogModule::kService: return "SERVICE";
    case LogModule::kDatabase: return "DATABASE";
    case LogModule::kChannel: return "CHANNEL";
    case LogModule::kUserList: return "USERLIST";
    case LogModule::kNearby: return "NEARBY";
    case LogModule::kBroadcast: return "BROADCAST";
    case LogModule::kNetwork: return "NETWORK";
    case LogModule::kLogin: return "LOGIN";
    case LogModule::kDiagnose: return "DIAGNOSE";
    case LogModule::kPhoneCall: return "PHONECALL";
    case LogModule::kAudio: return "AUDIO";
    case LogModule::kColony: return "COLONY";
    case LogModule::kSigSlot: return "SIGSLOT";
    case LogModule::kBizClient: return "BIZCLIENT";
    case LogModule::kSetting: return "SETTING";
    case LogModule::kUserInfo: return "USERINFO";
    default: return kUnknown;
  }
}

std::string_view logLevelName(std::uint32_t level) {
  switch (level) {
    case LogLevel::kInfo: return "INFO";
    case LogLevel::kDebug: return "DEBUG";
    case LogLevel::kWarning: return "WARNING";
    case LogLevel::kError: return "ERROR";
    case LogLevel::kFatal: return "FATAL";
    default: return kUnknown;
  }
}

}  // namespace zorva
