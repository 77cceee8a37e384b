#pragma once

#include <vector>

#include "app/screens/Screens.h"

namespace zorva::app {

// Screens showing the chat's rich-text views: "im-richtext" (text rows with smileys, links, a
// social link, a call record and a playing voice note), "im-pictures" (a picture scaled into its
// bubble and a picture not fetched yet), "im-smiley-grid", "im-voice-meter" and "im-picture-viewer".
std::vector<NamedScreen> imViewScreens();

}  // namespace zorva::app
