#include "foundation/device/NSDate_rfc.h"

namespace zorva {

const DateFormatter& NSDate_rfc::globalFormatter() {
  static const DateFormatter formatter("HH:mm:ss");
  return formatter;
}

std::string NSDate_rfc::strForGlobalFormatter(WallTime date) { return globalFormatter().format(date); }

const DateFormatter& NSDate_rfc::frontPageFormatter() {
  static const DateFormatter formatter("yyyy年MM月d日 HH:mm");
  return formatter;
}

std::string NSDate_rfc::strForFrontPageFormatter(WallTime date) { return frontPageFormatter().format(date); }

}  // namespace zorva
