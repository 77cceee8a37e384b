#pragma once

// The buddy tab's screen as the screens table makes it: over the shared messaging core and store,
// with the application delegate's buddy cache and login state (its own while none is published).

#include "app/ui/ScreenRegistry.h"

namespace zorva::app {

ScreenRegistry::Factory friendsScreenFactory();

}  // namespace zorva::app
