#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/net/Reachability.h"

namespace zorva {

// Carrier facts, the network type and the mobile operator code. This platform has no telephony
// service, so the carrier values are absent.
class nettype {
 public:
  static std::optional<std::string> SPName();
  static std::optional<std::string> SPCode();
  static std::optional<std::string> CountryCode();
  // "uninet", "cmnet", "ctl" or the carrier name; never absent.
  static std::string SPNameInEnglish();
  static ReachabilityStatus GetCurrentNetType();
  // 2 China Mobile, 3 China Unicom, 4 China Telecom, 5 any other or none.
  static std::int32_t GetCurrentMobileType();

  // The rules above, for given carrier facts.
  static std::string spNameInEnglishFor(const std::optional<std::string>& name);
  static std::int32_t mobileTypeFor(const std::optional<std::string>& name, const std::optional<std::string>& country,
                                    const std::optional<std::string>& code);
};

}  // namespace zorva
