#pragma once

#include <vector>

#include "app/screens/Screens.h"

namespace zorva::app {

// Screens showing the shared views: "toast", "toast-over-text" (a toast over a screen full of
// text), "waiting" (the wait overlay), "smiley-page0" and
// "smiley-page1" (the smiley picker on both pages), "smiley-old-picker" (the older picker with its bubble),
// "refresh" (a pulled refresh header) and
// "level" (level badges for a few amounts of experience).
std::vector<NamedScreen> widgetScreens();

}  // namespace zorva::app
