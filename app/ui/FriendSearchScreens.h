#pragma once

#include <vector>

#include "app/ui/ScreenRegistry.h"
#include "app/ui/Screens.h"

namespace zorva::app {

// The screens that find and add friends, made over the shared messaging core and store with the
// application delegate's buddy cache; a user asked to be a buddy shows as pending in the buddy tab.
void registerFriendSearchScreens(ScreenRegistry& registry);

// Their pictures over a small demo store: "add-buddy" (a question to answer), "friend-requests"
// (four requests in their order, the hints), "find-friends" (the notice naming a new joiner),
// "find-by-number" (a user found) and "phone-book-matching" (contacts in the three states).
std::vector<NamedScreen> friendSearchScreens();

}  // namespace zorva::app
