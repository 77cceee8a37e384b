#pragma once

// The buddy tab's screen as the screens table makes it: over the shared messaging core and store,
// with the application delegate's buddy cache and login state (its own while none is published).

#include <memory>

#include "app/ui/ScreenRegistry.h"

namespace zorva::im {
class BuddyListHost;
}

namespace zorva::app {

ScreenRegistry::Factory friendsScreenFactory();

// The buddy cache, login state and navigator of the application delegate, as the buddy screens
// read them (a cache of its own while no delegate is published).
std::shared_ptr<im::BuddyListHost> appBuddyListHost();

}  // namespace zorva::app
