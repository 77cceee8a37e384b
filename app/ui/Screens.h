#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ServiceAddress.h"

namespace zorva {
class RunLoop;
}
namespace zorva::ui {
class Window;
}

namespace zorva::app {

class ClientStart;

// A screen a person can look at without a display: built on demand, drawn to "<name>.png".
struct NamedScreen {
  std::string name;
  std::function<std::shared_ptr<ui::Window>()> build;
};
const std::vector<NamedScreen>& namedScreens();

// What works without a display, in one line.
inline constexpr const char* kWaysWithoutDisplay =
    "no display: run with --headless (sign in and report), --screens <folder> (draw the screens to PNG files) "
    "or --platform vnc:port=5900 (serve the window over VNC on 127.0.0.1)";
// The line of a start without a display and without a chosen mode, which then runs the headless job.
inline constexpr const char* kHeadlessWithoutDisplay =
    "no display: running the headless job (sign in and report); --screens <folder> draws the screens to PNG "
    "files, --platform vnc:port=5900 serves the window over VNC on 127.0.0.1";

// Draws every named screen to "<folder>/<name>.png" on Qt's offscreen platform, then, after the
// client's start and login (a guest on a fresh home folder), the home tabs ("home-<tab>.png") and every screen still standing in for one
// not built yet ("standin-<class>.png"); prints one line per picture. Returns the exit status.
int drawScreens(RunLoop& loop, const std::filesystem::path& folder, double scale, const ServiceAddress& service);

// Shows the client's window on the platform (empty: Qt's choice, e.g. the display, or
// QT_QPA_PLATFORM), started and signed in to the service (a saved account, else a guest), until
// the window is closed or the client quits; with openLogin the login screen is pushed over the home
// tabs at start (leaving it keeps the guest session). Returns the exit status.
struct WindowClientOptions {
  ServiceAddress service;
  // The login screen is pushed over the home tabs at start.
  bool openLogin = false;
  // The sound device of calls and voice notes ("": the sound server, else the null device).
  std::string soundDevice;
  // What the client's quit does (the window ends its loop).
  std::function<void()> quit;
};

// The client as the window runs it (calls and voice notes on the sound device), started; null when
// its start failed. The window and the journey tests start it alike.
std::unique_ptr<ClientStart> startWindowClient(RunLoop& loop, WindowClientOptions options);

int runWindow(RunLoop& loop, const std::string& platform, double scale, const WindowClientOptions& client);

}  // namespace zorva::app
