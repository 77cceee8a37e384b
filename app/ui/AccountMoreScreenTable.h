#pragma once

#include "app/ui/ScreenRegistry.h"

namespace zorva::app {

// Registers the in-app browser, change-password, phone-binding and welcome screens, wired to the
// shared messaging core and the navigation facade.
void registerAccountMoreScreens(ScreenRegistry& registry);

}  // namespace zorva::app
