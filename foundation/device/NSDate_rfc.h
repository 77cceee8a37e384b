#pragma once

#include <string>

#include "foundation/device/DateFormatter.h"
#include "platform/Clock.h"

namespace zorva {

// The two shared date formats of channel texts and basketball pages, in local time.
class NSDate_rfc {
 public:
  // "HH:mm:ss"; the same object on every call.
  static const DateFormatter& globalFormatter();
  static std::string strForGlobalFormatter(WallTime date);
  // "yyyy年MM月d日 HH:mm".
  static const DateFormatter& frontPageFormatter();
  static std::string strForFrontPageFormatter(WallTime date);
};

}  // namespace zorva
