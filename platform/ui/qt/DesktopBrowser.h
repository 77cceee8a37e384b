#pragma once

// The desktop's web browser, for the application's open-URL sink. Needs a running QtSession;
// names no Qt type. Main thread.

#include <string>

namespace zorva::ui {

// Hands the address to the desktop's browser. The caller checks the scheme (the program's sink
// passes only http and https addresses). False when the address does not parse or the desktop
// has no browser to hand it to (the offscreen platform has none).
bool openInDesktopBrowser(const std::string& url);

}  // namespace zorva::ui
