#pragma once

#include <vector>

#include "app/ui/ScreenRegistry.h"
#include "app/ui/Screens.h"

namespace zorva::app {

// Pictures of the in-app browser and first-run guide, the change-password, phone-binding and
// one-key registration screens and the welcome screen, each in its main states (empty, filled,
// waiting, error toast or alert).
std::vector<NamedScreen> accountMoreScreens();

// Registers the in-app browser, change-password, phone-binding and welcome screens, wired to the
// shared messaging core and the navigation facade.
void registerAccountMoreScreens(ScreenRegistry& registry);

}  // namespace zorva::app
