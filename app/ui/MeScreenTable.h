#pragma once

#include "app/ui/ScreenRegistry.h"

namespace zorva::app {

// Registers the profile page, the Me tab and the feedback page, wired to the shared messaging
// core, its business client and the navigation facade.
void registerMeScreens(ScreenRegistry& registry);

}  // namespace zorva::app
