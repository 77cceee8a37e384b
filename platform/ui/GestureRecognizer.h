#pragma once

// Gesture recognisers see the touches of their view (and its subviews) before the view does.
// Once one recognises its gesture, the view's own touches are cancelled.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Responder.h"

namespace zorva {
class Timer;
}

namespace zorva::ui {

class View;

class GestureRecognizer : public Object {
  ZORVA_UI_CLASS(GestureRecognizer, Object)
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  ~GestureRecognizer() override;

  GestureState state() const { return state_; }
  View* view() const { return view_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouches_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouches_ = cancels; }
  // Where the gesture is (the last touch), in the view's coordinates (null: the window's).
  Point locationInView(const View* view) const;

  // The action runs on every state change that the gesture reports; only while target lives
  // (a null target means the action holds what it needs).
  std::uint64_t addTarget(std::weak_ptr<Object> target, Action action);

  // Touch delivery (by the application's dispatch).
  virtual void touchesBegan(const TouchSet& touches, const Event& event) = 0;
  virtual void touchesMoved(const TouchSet& touches, const Event& event) = 0;
  virtual void touchesEnded(const TouchSet& touches, const Event& event) = 0;
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);
  // Back to Possible once the touches are over.
  virtual void reset();

 protected:
  // Reports the new state to the targets (Failed and Possible are not reported).
  void setState(GestureState state);
  void fail() { state_ = GestureState::Failed; }
  Point lastWindowLocation_{};
  const Window* window_ = nullptr;

 private:
  friend class View;
  struct Target {
    std::uint64_t id;
    std::weak_ptr<Object> target;
    bool hasTarget;
    Action action;
  };
  View* view_ = nullptr;
  GestureState state_ = GestureState::Possible;
  bool enabled_ = true;
  bool cancelsTouches_ = true;
  std::vector<Target> targets_;
  std::uint64_t nextId_ = 1;
};

// Recognises when the touch ends within a short distance of where it began.
class TapGestureRecognizer : public GestureRecognizer {
  ZORVA_UI_CLASS(TapGestureRecognizer, GestureRecognizer)
 public:
  int numberOfTapsRequired = 1;
  static constexpr double AllowedMovement = 10;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  Point start_{};
  int taps_ = 0;
};

// Begins when a touch has stayed down for the minimum duration on the clock; reports Changed
// when it moves, Ended when it lifts.
class LongPressGestureRecognizer : public GestureRecognizer {
  ZORVA_UI_CLASS(LongPressGestureRecognizer, GestureRecognizer)
 public:
  ~LongPressGestureRecognizer() override;
  double minimumPressDuration = 0.5;
  double allowableMovement = 10;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  Point start_{};
  std::shared_ptr<Timer> timer_;
};

// Begins once a touch moved more than a few points; Changed on each move, Ended on lift.
class PanGestureRecognizer : public GestureRecognizer {
  ZORVA_UI_CLASS(PanGestureRecognizer, GestureRecognizer)
 public:
  static constexpr double Hysteresis = 10;

  // Movement since the gesture began, in the view's coordinates.
  Point translationInView(const View* view) const;
  // Points per second of the last move.
  Point velocityInView(const View* view) const;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  Point start_{};
  Point velocity_{};
  TimePoint lastTime_{};
};

}  // namespace zorva::ui
