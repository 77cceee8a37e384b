#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/ui/detail/Properties.h"

namespace zorva::ui {

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled && tracking_) cancelTracking();
  markTreeChanged();
}

void Control::setSelected(bool selected) {
  selected_ = selected;
  markTreeChanged();
}

void Control::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  markTreeChanged();
}

std::uint32_t Control::state() const {
  std::uint32_t s = ControlState::Normal;
  if (highlighted_) s |= ControlState::Highlighted;
  if (!enabled_) s |= ControlState::Disabled;
  if (selected_) s |= ControlState::Selected;
  return s;
}

std::uint64_t Control::addTarget(std::weak_ptr<Object> target, Action action, std::uint32_t events) {
  const std::uint64_t id = nextTargetId_++;
  const std::weak_ptr<Object> none;
  const bool hasTarget = target.owner_before(none) || none.owner_before(target);
  targets_.push_back(Target{id, std::move(target), hasTarget, std::move(action), events});
  return id;
}

void Control::sendActionsForControlEvents(std::uint32_t events) {
  // Actions may add or remove targets, or drop the last owner of this control: run a snapshot.
  const auto keep = weak_from_this().lock();
  const auto snapshot = targets_;
  for (const auto& t : snapshot) {
    if (!(t.events & events)) continue;
    std::shared_ptr<Object> target;
    if (t.hasTarget) {
      target = t.target.lock();
      if (!target) continue;
    }
    if (t.action) t.action(*this);
  }
}

bool Control::touchIsInside(const Touch& touch) const {
  const Point p = touch.locationInView(this);
  return bounds().insetBy(-TrackingSlop, -TrackingSlop).contains(p);
}

bool Control::beginTracking(const Touch& /*touch*/) { return true; }
bool Control::continueTracking(const Touch& /*touch*/) { return true; }
void Control::endTracking(const Touch& /*touch*/) {}
void Control::cancelTracking() {
  tracking_ = false;
  trackedTouch_ = -1;
  setHighlighted(false);
}

void Control::touchesBegan(const TouchSet& touches, const Event& event) {
  // A disabled control ignores touches: they go on to the next responder.
  if (!enabled_) return View::touchesBegan(touches, event);
  if (touches.empty() || tracking_) return;
  const Touch& touch = *touches.front();
  touchInside_ = true;
  if (!beginTracking(touch)) return;
  tracking_ = true;
  trackedTouch_ = touch.id;
  setHighlighted(true);
  sendActionsForControlEvents(ControlEvent::TouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
  if (!tracking_) return View::touchesMoved(touches, event);
  for (const Touch* touch : touches) {
    if (touch->id != trackedTouch_) continue;
    const bool inside = touchIsInside(*touch);
    const bool wasInside = touchInside_;
    touchInside_ = inside;
    setHighlighted(inside);
    if (inside != wasInside) sendActionsForControlEvents(inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit);
    sendActionsForControlEvents(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
    if (!continueTracking(*touch)) cancelTracking();
  }
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
  if (!tracking_) return View::touchesEnded(touches, event);
  for (const Touch* touch : touches) {
    if (touch->id != trackedTouch_) continue;
    const bool inside = touchIsInside(*touch);
    touchInside_ = inside;
    tracking_ = false;
    trackedTouch_ = -1;
    endTracking(*touch);
    setHighlighted(false);
    sendActionsForControlEvents(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
  }
}

void Control::touchesCancelled(const TouchSet& touches, const Event& event) {
  if (!tracking_) return View::touchesCancelled(touches, event);
  for (const Touch* touch : touches) {
    if (touch->id != trackedTouch_) continue;
    cancelTracking();
    sendActionsForControlEvents(ControlEvent::TouchCancel);
  }
}

bool Control::applyProperty(std::string_view key, const Value& value, std::string& error) {
  if (key == "enabled") return props::readBool(value, key, error, [&](bool b) { setEnabled(b); });
  if (key == "selected") return props::readBool(value, key, error, [&](bool b) { setSelected(b); });
  if (key == "highlighted") return props::readBool(value, key, error, [&](bool b) { setHighlighted(b); });
  return View::applyProperty(key, value, error);
}

}  // namespace zorva::ui
