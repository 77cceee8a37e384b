#pragma once

#include <vector>

#include "app/screens/Screens.h"

namespace zorva::app {

// The login screen's pictures: "login-empty", "login-filled" (a saved account, masked),
// "login-picker" (the saved accounts), "login-error" (a refused login's toast), "login-waiting",
// "login-phone" (the reset's phone page), "login-verify" (a registration's code page counting
// down, with a password mark), "login-verify-waiting" (a submission under way) and "keyboard-symbols"
// (the full keyboard under the password, on its digits and symbols).
std::vector<NamedScreen> loginScreens();

}  // namespace zorva::app
