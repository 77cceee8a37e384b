#pragma once

// The desktop window showing the application's screen: 320×480 points at a scale, drawn from the
// view tree (presentation values while animating), repainted after run-loop turns that changed
// the tree (at most 60 times a second). Mouse presses, moves and releases become touches through
// Application::dispatchTouch; keys and input-method commits go to the first responder through a
// handler the text-input path installs. Two seconds after it last drew, the window gives the memory
// freed meanwhile back to the system. Needs a QtSession; this header names no Qt type.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace zorva::ui {

class Application;
class QtSession;
class Responder;

// A key or a finished input-method composition, as the first responder's edit path sees it.
struct KeyInput {
  enum class Kind {
    Text, Backspace, DeleteForward, Return, Tab, Escape, Left, Right, Up, Down, Home, End,
    SelectAll, Copy, Cut, Paste,  // Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V through the pasteboard
    Preedit,                      // an input method's composition so far (text; empty: none)
  };
  Kind kind = Kind::Text;
  std::string text;             // Kind::Text: what to insert (typed characters or a commit); Kind::Preedit
  bool fromInputMethod = false; // text committed by an input method (one replaceRange)
  bool onScreenKey = false;     // typed on the on-screen keyboard (its keys type what they show)
};

class WindowHost {
 public:
  // Handles a key for the first responder; false when it was not taken.
  using KeyHandler = std::function<bool(Responder& firstResponder, const KeyInput& key)>;

  WindowHost(QtSession& session, Application& application, double scale = 1);
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void show();
  bool visible() const;
  double scale() const;
  void setScale(double scale);
  void setTitle(const std::string& title);

  // The edit path of text inputs; keys are dropped while none is set or nothing has the focus.
  void setKeyHandler(KeyHandler handler);
  // Runs when the person closes the window.
  void setCloseHandler(std::function<void()> handler);
  // Runs for the Escape key when nothing took it (no first responder, or none on its chain acted).
  void setEscapeHandler(std::function<void()> handler);

  // Checks whether the screen must be drawn again (the tree changed, or an animation runs) and
  // asks for a repaint when so. The session calls this before each wait of the run loop.
  void afterTurn();
  // How many times the window has painted.
  int paintCount() const;
  // How many times the input method was told of a new first responder.
  int inputMethodUpdates() const;
  // How many times the window, at rest after drawing, gave the allocator's free pages back.
  int memoryReleases() const;
  // The window's picture as last painted, at its scale.
  Bitmap lastPicture() const;

 private:
  class Surface;
  std::unique_ptr<Surface> surface_;
};

}  // namespace zorva::ui
