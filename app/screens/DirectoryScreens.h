#pragma once

#include <vector>

#include "app/screens/Screens.h"

namespace zorva::app {

// The channel tab with the lists of the directory host (the embedded world's when it runs):
// "channel-home" (the grid, in channel 87001 with its bar), "channel-recommendations" (the
// recommended channels under the grid), "channel-category" (the first category's channels) and
// "channel-search" (the channels whose short id contains "870").
std::vector<NamedScreen> directoryScreens();

}  // namespace zorva::app
