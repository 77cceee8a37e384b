#pragma once

#include <vector>

#include "app/screens/Screens.h"

namespace zorva::app {

// The room of the demonstration channel in its main states: "room-joined" (a speaker with flowers,
// the user second in line), "room-queue" (the unfolded queue and its countdown), "room-text"
// (lines with smileys, a notice and the user's own line), "room-subchannels" (the tree with a
// parent unfolded), "room-members" (sorted by role) and "room-join-overlay" (the joining box over
// the channel-number bar and a count badge); a basketball game's room ("basketball-room") and the
// fans' club room ("fans-club-room").
std::vector<NamedScreen> roomScreens();

}  // namespace zorva::app
