#pragma once

#include <vector>

#include "app/screens/Screens.h"

namespace zorva::app {

// Pictures of the profile page (a buddy, a stranger), the Me tab (signed in, a guest) and the
// feedback page.
std::vector<NamedScreen> meScreens();

}  // namespace zorva::app
