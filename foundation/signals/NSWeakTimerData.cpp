#include "foundation/signals/NSWeakTimerData.h"

namespace zorva {

void NSWeakTimerData::onSysTimer() {
  if (invalidated) return;
  if (invocation) {
    invocation();
  } else if (targetCall) {
    targetCall(*this);
  }
}

}  // namespace zorva
