#include "foundation/device/RequestHelpers.h"

#include <algorithm>
#include <array>

#include "foundation/logging/Log.h"
#include "foundation/ports/ImBizPort.h"
#include "foundation/ports/UriNamePort.h"

namespace zorva::Utils {

void logSendUri(std::int32_t uri) {
  const auto names = UriNamePort::shared();
  const auto name = names ? names->getUriName(uri) : std::nullopt;
  // A kind without a name prints as a missing object does.
  logf(LogModule::kUserList, LogLevel::kInfo, "send uri {}", name.value_or("(null)"));
}

std::optional<std::vector<std::uint8_t>> genKey(std::span<const std::uint8_t> challenge) {
  const auto core = ImBizPort::shared();
  if (challenge.size() > kMaxHeartbeatChallenge || !core) {
    log(LogModule::kService, LogLevel::kError, "failed to gen heart beat key");
    return std::nullopt;
  }
  std::array<std::uint8_t, kMaxHeartbeatChallenge> input{};
  std::copy(challenge.begin(), challenge.end(), input.begin());
  std::vector<std::uint8_t> key(kHeartbeatKeySize, 0);
  if (core->genKey(input.data(), challenge.size(), key.data(), key.size()) < 1) {
    log(LogModule::kService, LogLevel::kError, "failed to gen heart beat key");
    return std::nullopt;
  }
  return key;
}

}  // namespace zorva::Utils
