#pragma once

#include <vector>

#include "app/screens/Screens.h"

namespace zorva::app {

// Screens showing the scrolling and input facilities: "table" (a 1,000-row table with section
// headers, scrolled into its middle), "chinese-input" (a text field holding Chinese text, being
// edited, the keyboard up) and "web" (a web view showing a local page).
std::vector<NamedScreen> scrollingDemoScreens();

}  // namespace zorva::app
