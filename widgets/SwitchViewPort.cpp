#include "widgets/SwitchViewPort.h"

namespace zorva {

namespace {
SwitchViewPort* gFacade = nullptr;
}

SwitchViewPort* getStaticSwitchViewController() { return gFacade; }
void setStaticSwitchViewController(SwitchViewPort* facade) { gFacade = facade; }

}  // namespace zorva
