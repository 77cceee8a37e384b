#pragma once

#include <cstdint>
#include <string_view>

namespace zorva {

// Module bits: the first argument of every log call.
namespace LogModule {
inline constexpr std::uint32_t kConversation = 1;
inline constexpr std::uint32_t kService = 2;
inline constexpr std::uint32_t kDatabase = 4;
inline constexpr std::uint32_t kChannel = 8;
inline constexpr std::uint32_t kUserList = 16;
inline constexpr std::uint32_t kNearby = 32;
inline constexpr std::uint32_t kBroadcast = 64;
inline constexpr std::uint32_t kNetwork = 128;
inline constexpr std::uint32_t kLogin = 256;
inline constexpr std::uint32_t kDiagnose = 512;
inline constexpr std::uint32_t kPhoneCall = 1024;
inline constexpr std::uint32_t kAudio = 2048;
inline constexpr std::uint32_t kColony = 4096;
inline constexpr std::uint32_t kSigSlot = 8192;
inline constexpr std::uint32_t kBizClient = 0x4000;
inline constexpr std::uint32_t kSetting = 0x8000;
inline constexpr std::uint32_t kUserInfo = 0x10000;
}  // namespace LogModule

// Level bits: the second argument.
namespace LogLevel {
inline constexpr std::uint32_t kInfo = 1;
inline constexpr std::uint32_t kDebug = 2;
inline constexpr std::uint32_t kWarning = 4;
inline constexpr std::uint32_t kError = 8;
inline constexpr std::uint32_t kFatal = 16;
}  // namespace LogLevel

// The fixed filter: every level but DEBUG, every module but NEARBY, BROADCAST and SIGSLOT.
inline constexpr std::uint32_t kLogLevelMask = 29;
inline constexpr std::uint32_t kLogModuleMask = 0x1DF9F;

// Names printed in a line, looked up by exact value ("UNKNOW" for anything else).
std::string_view logModuleName(std::uint32_t module);
std::string_view logLevelName(std::uint32_t level);

// Whether the fixed filter lets a line through.
constexpr bool logFilterPasses(std::uint32_t module, std::uint32_t level) {
  return (level & kLogLevelMask) != 0 && (kLogModuleMask == 0xFFFFFFFFu || (module & kLogModuleMask) != 0);
}

}  // namespace zorva
