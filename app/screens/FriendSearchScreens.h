#pragma once

#include <vector>

#include "app/screens/Screens.h"

namespace zorva::app {

// The pictures of the screens that find and add friends, over a small demo store: "add-buddy" (a question to answer), "friend-requests"
// (four requests in their order, the hints), "find-friends" (the notice naming a new joiner),
// "find-by-number" (a user found) and "phone-book-matching" (contacts in the three states).
std::vector<NamedScreen> friendSearchScreens();

}  // namespace zorva::app
