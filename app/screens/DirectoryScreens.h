#pragma once

#include <vector>

#include "app/screens/Screens.h"

namespace zorva::app {

// The channel tab with the lists of the directory host (the embedded world's when it runs):
// "channel-home" (the grid, in channel 87001 with its bar), "channel-recommendations" (the
// recommended channels under the grid), "channel-category" (the first category's channels),
// "channel-search" (the channels whose short id contains "870") and "channel-favourites" (the
// user's own channels: the guild channels first, then the favourites).
std::vector<NamedScreen> directoryScreens();

}  // namespace zorva::app
