#pragma once

// The client's window as the program shows it: Qt's session joined to the main run loop, the
// application, the desktop window hosting its screen (keys to the focused field, Esc as the way
// back, the close button ending the run, the icon badge in the title) and the client started and
// signing in inside it. The program's window mode and the journey tests open it alike.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ServiceAddress.h"

namespace zorva {
class RunLoop;
}
namespace zorva::ui {
class QtSession;
class WindowHost;
}  // namespace zorva::ui

namespace zorva::app {

class ClientStart;

// What works without a display, in one line.
inline constexpr const char* kWaysWithoutDisplay =
    "no display: run with --headless (sign in and report), --screens <folder> (draw the screens to PNG files) "
    "or --platform vnc:port=5900 (serve the window over VNC on 127.0.0.1)";
// The line of a start without a display and without a chosen mode, which then runs the headless job.
inline constexpr const char* kHeadlessWithoutDisplay =
    "no display: running the headless job (sign in and report); --screens <folder> draws the screens to PNG "
    "files, --platform vnc:port=5900 serves the window over VNC on 127.0.0.1";

struct WindowClientOptions {
  ServiceAddress service;
  // The login screen is pushed over the home tabs at start.
  bool openLogin = false;
  // The sound device of calls and voice notes ("": the sound server, else the null device).
  std::string soundDevice;
  // What the client's quit does (the window ends its loop).
  std::function<void()> quit;
  // The carrier's gateway in front of the service (none: the links connect directly).
  std::optional<GatewayAddress> gateway;
};

// The client as the window runs it (calls and voice notes on the sound device), started; null when
// its start failed.
std::unique_ptr<ClientStart> startWindowClient(RunLoop& loop, WindowClientOptions options);

class ClientWindow {
 public:
  struct Options {
    // Qt's platform (empty: Qt's choice, e.g. the display, or QT_QPA_PLATFORM).
    std::string platform;
    double scale = 1;
    WindowClientOptions client;
    // Where the run's report lines go (the program prints them).
    std::function<void(const std::string&)> report;
  };

  // Qt's session on the platform joined to the loop, the application, the window host with its
  // handlers and the client started in it (the window not shown yet); null with the reason in
  // error when Qt or the client could not start.
  static std::unique_ptr<ClientWindow> open(RunLoop& loop, Options options, std::string& error);
  // Ends the client and the application, and leaves the loop to itself again.
  ~ClientWindow();
  ClientWindow(const ClientWindow&) = delete;
  ClientWindow& operator=(const ClientWindow&) = delete;

  // Shows the window (the client becomes active once it has the focus) and reports it.
  void show();
  // Runs the loop until the window is closed, the client quits, or Ctrl+C or a polite kill comes.
  void run();
  // The window was closed or the client quit: the run is over.
  bool ended() const { return ended_; }

  ui::WindowHost& host() { return *host_; }
  ClientStart& client() { return *client_; }

 private:
  ClientWindow(RunLoop& loop, Options options);
  void end();

  RunLoop& loop_;
  Options options_;
  bool ended_ = false;
  std::unique_ptr<ui::QtSession> session_;
  std::unique_ptr<ui::WindowHost> host_;
  std::unique_ptr<ClientStart> client_;
};

// Shows the client's window on the platform, started and signed in to the service (a saved
// account, else a guest), until the window is closed or the client quits; with openLogin the login
// screen is pushed over the home tabs at start (leaving it keeps the guest session). Returns the
// exit status.
int runWindow(RunLoop& loop, ClientWindow::Options options);

}  // namespace zorva::app
