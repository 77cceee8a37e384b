#pragma once

// The Qt application of the program and its join with the main run loop. Qt's own GLib event
// dispatcher stays in place; the run loop drives GLib's default main context between its waits
// (GLib's file descriptors are watched through one private epoll descriptor on the loop's asio
// context, and a timer stands for GLib's time-out), so the program has one thread and one loop,
// and nothing may run a nested Qt event loop. This header names no Qt type.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorva {
class RunLoop;
}

namespace zorva::ui {

class QtSession {
 public:
  // Starts Qt on a platform ("offscreen", "xcb", "vnc:addr=127.0.0.1:5900", …; empty: Qt's own
  // choice, which QT_QPA_PLATFORM can set). Null with the reason in error when no platform can
  // start (for example no display for the X11 platform). When a Qt application already runs (tests
  // start one), the session uses it and leaves it running.
  static std::unique_ptr<QtSession> start(std::string_view platform, std::string& error);
  ~QtSession();
  QtSession(const QtSession&) = delete;
  QtSession& operator=(const QtSession&) = delete;

  // The platform string with Qt's VNC server kept on the loopback interface: "addr=127.0.0.1" is
  // added when no address is given, and an address that is not a loopback one (or that Qt would
  // not understand, and so serve on every interface) is refused with the reason in error. Other
  // platforms pass unchanged.
  static std::optional<std::string> keepVncOnLoopback(std::string_view platform, std::string& error);

  // The name of the platform Qt runs on ("offscreen", "xcb", "vnc").
  std::string platformName() const;
  // Whether a display seems to be at hand for the default platform (X11 or Wayland).
  static bool displayAvailable();

  // Makes the loop's run() drive Qt's events; false with a clear message in error when Qt's event
  // dispatcher is not the GLib one (Qt built without GLib, or QT_NO_GLIB set).
  bool joinRunLoop(RunLoop& loop, std::string& error);
  // Undoes joinRunLoop (done by the destructor too).
  void leaveRunLoop();
  // Runs before each wait of the joined loop, after the turn's work (a window's repaint check).
  void setBeforeWait(std::function<void()> observer);

 private:
  QtSession();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zorva::ui
