#pragma once

#include <functional>
#include <string_view>

namespace zorva {

// Where the protocol layer's log lines go. The application points it at the logger at start-up;
// until then lines are dropped. Safe to call from any thread.
class ProtocolLog {
 public:
  // Module and level bits of the logger.
  static constexpr int kModuleService = 2;
  static constexpr int kModuleUserList = 16;
  static constexpr int kModuleLogin = 256;
  static constexpr int kLevelInfo = 1;
  static constexpr int kLevelDebug = 2;
  static constexpr int kLevelWarning = 4;
  static constexpr int kLevelError = 8;

  using Sink = std::function<void(int module, int level, std::string_view message)>;

  // Replaces the sink; an empty sink drops lines again.
  static void setSink(Sink sink);
  static void write(int module, int level, std::string_view message);
};

}  // namespace zorva
