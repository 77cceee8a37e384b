#include "foundation/device/NSDate_rfc.h"

namespace zorva {

const DateFormatter& NSDate_rfc::globalFormatter() {
  static const DateFormatter formatter("HH:mm:ss");
  return formatter;
}

std::string NSDate_rfc::strForGlobalFormatter(WallTime date) { return globalFormatter().format(date); }

}  // namespace zorva
