#pragma once

// A view that turns touches into control events and sends them to its targets' actions.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace zorva::ui {

class Control : public View {
  ZORVA_UI_CLASS(Control, View)
 public:
  using Action = std::function<void(Control& sender)>;

  Control() = default;
  explicit Control(Rect frame) : View(frame) {}

  bool enabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool selected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool highlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  // ControlState bits for the flags above.
  std::uint32_t state() const;
  bool isTracking() const { return tracking_; }

  // Adds an action for the events (ControlEvent bits). The action runs only while target lives;
  // a null target means the action holds what it needs itself.
  std::uint64_t addTarget(std::weak_ptr<Object> target, Action action, std::uint32_t events);
  std::uint64_t addAction(Action action, std::uint32_t events) { return addTarget({}, std::move(action), events); }
  // Runs the actions registered for any of the events, in the order they were added.
  void sendActionsForControlEvents(std::uint32_t events);

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;

  // How far outside its bounds a touch still counts as inside while tracking.
  static constexpr double TrackingSlop = 70;

 protected:
  // Hooks for subclasses (page control, sliders); default: track while the touch is down.
  virtual bool beginTracking(const Touch& touch);
  virtual bool continueTracking(const Touch& touch);
  virtual void endTracking(const Touch& touch);
  virtual void cancelTracking();
  bool touchIsInside(const Touch& touch) const;

 private:
  struct Target {
    std::uint64_t id;
    std::weak_ptr<Object> target;
    bool hasTarget;
    Action action;
    std::uint32_t events;
  };
  std::vector<Target> targets_;
  std::uint64_t nextTargetId_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  int trackedTouch_ = -1;
};

}  // namespace zorva::ui
