#pragma once

#include "app/ui/ScreenRegistry.h"

namespace zorva::app {

// The screens that find and add friends, made over the shared messaging core and store with the
// application delegate's buddy cache; a user asked to be a buddy shows as pending in the buddy tab.
void registerFriendSearchScreens(ScreenRegistry& registry);

}  // namespace zorva::app
