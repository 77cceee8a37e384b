#pragma once

// Touches, events and the responder chain: views, controllers, windows and the application pass a
// touch they do not handle to their next responder.

#include <vector>

#include "platform/Clock.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Object.h"

namespace zorva::ui {

class View;
class Window;

struct Touch {
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  Point windowLocation;          // in the window's coordinates (the window covers the screen)
  Window* window = nullptr;
  View* view = nullptr;          // the view hit when the touch began
  TimePoint timestamp{};
  int tapCount = 1;

  Point locationInView(const View* view) const;  // null: window coordinates
};

using TouchSet = std::vector<const Touch*>;

struct Event {
  int type = 0;  // 0: touches
  TimePoint timestamp{};
  TouchSet allTouches;
};

class Responder : public Object {
  ZORVA_UI_CLASS(Responder, Object)
 public:
  ~Responder() override;

  // The view's controller or superview, a controller's view's superview, the window's application.
  virtual Responder* nextResponder() const { return nullptr; }

  // By default each passes the touches on to the next responder.
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // False when this responder cannot take the focus or the current one keeps it.
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;
  // The Escape key, when no text input took it: true when this responder acted on it (the key
  // goes up the responder chain until one does).
  virtual bool escapePressed() { return false; }

 protected:
  // Hooks for inputs that show or hide the keyboard.
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder() {}
};

}  // namespace zorva::ui
