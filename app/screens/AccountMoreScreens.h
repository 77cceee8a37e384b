#pragma once

#include <vector>

#include "app/screens/Screens.h"

namespace zorva::app {

// Pictures of the in-app browser and first-run guide, the change-password, phone-binding and
// one-key registration screens and the welcome screen, each in its main states (empty, filled,
// waiting, error toast or alert).
std::vector<NamedScreen> accountMoreScreens();

}  // namespace zorva::app
