#pragma once

#include <string>

#include "foundation/device/DateFormatter.h"
#include "platform/Clock.h"

namespace zorva {

// The shared date format of channel texts, in local time.
class NSDate_rfc {
 public:
  // "HH:mm:ss"; the same object on every call.
  static const DateFormatter& globalFormatter();
  static std::string strForGlobalFormatter(WallTime date);
};

}  // namespace zorva
