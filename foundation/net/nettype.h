#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/net/Reachability.h"

namespace zorva {

// Carrier facts and the network type. This platform has no telephony service, so the carrier
// name is absent.
class nettype {
 public:
  static std::optional<std::string> SPName();
  // "uninet", "cmnet", "ctl" or the carrier name; never absent.
  static std::string SPNameInEnglish();
  static ReachabilityStatus GetCurrentNetType();

  // The rule above, for a given carrier name.
  static std::string spNameInEnglishFor(const std::optional<std::string>& name);
};

}  // namespace zorva
