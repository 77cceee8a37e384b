#pragma once

#include <vector>

#include "app/screens/Screens.h"

namespace zorva::app {

// The call screen in each state: "call-connecting", "call-dialling", "call-ringing",
// "call-connected" (a minute in, hands-free on, fair quality) and "call-ended" (the peer hung up).
std::vector<NamedScreen> callScreens();

}  // namespace zorva::app
