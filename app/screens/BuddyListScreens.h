#pragma once

#include <vector>

#include "app/screens/Screens.h"

namespace zorva::app {

// The buddy tab's list over a small demo store: "buddy-list" (groups open, presence, unread
// badges, channels), "buddy-search" (search mode for "l": pinyin initials and letters) and
// "buddy-swipe-delete" (a row swiped to show its delete button).
std::vector<NamedScreen> buddyListScreens();

}  // namespace zorva::app
