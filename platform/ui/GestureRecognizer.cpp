#include "platform/ui/GestureRecognizer.h"

#include <chrono>
#include <cmath>

#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"

namespace zorva::ui {

namespace {
double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled && (state_ == GestureState::Began || state_ == GestureState::Changed)) setState(GestureState::Cancelled);
}

Point GestureRecognizer::locationInView(const View* view) const {
  if (!view) return lastWindowLocation_;
  return view->convertPointFromView(lastWindowLocation_, nullptr);
}

std::uint64_t GestureRecognizer::addTarget(std::weak_ptr<Object> target, Action action) {
  const std::weak_ptr<Object> none;
  const bool hasTarget = target.owner_before(none) || none.owner_before(target);
  targets_.push_back(Target{nextId_, std::move(target), hasTarget, std::move(action)});
  return nextId_++;
}

void GestureRecognizer::touchesCancelled(const TouchSet& /*touches*/, const Event& /*event*/) {
  if (state_ == GestureState::Began || state_ == GestureState::Changed) {
    setState(GestureState::Cancelled);
  } else if (state_ == GestureState::Possible) {
    state_ = GestureState::Failed;
  }
}

void GestureRecognizer::reset() { state_ = GestureState::Possible; }

void GestureRecognizer::setState(GestureState state) {
  state_ = state;
  // Failed and Possible are not reported to the targets.
  if (state == GestureState::Failed || state == GestureState::Possible) return;
  const auto keep = weak_from_this().lock();
  const auto snapshot = targets_;
  for (const auto& t : snapshot) {
    std::shared_ptr<Object> target;
    if (t.hasTarget && !(target = t.target.lock())) continue;
    if (t.action) t.action(*this);
  }
}

// --- tap ---

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& /*event*/) {
  start_ = touches.front()->windowLocation;
  lastWindowLocation_ = start_;
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& /*event*/) {
  lastWindowLocation_ = touches.front()->windowLocation;
  if (distance(lastWindowLocation_, start_) > AllowedMovement) fail();
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& /*event*/) {
  if (state() != GestureState::Possible) return;
  lastWindowLocation_ = touches.front()->windowLocation;
  if (++taps_ < numberOfTapsRequired) return;
  setState(GestureState::Ended);
}

void TapGestureRecognizer::reset() {
  // A multi-tap counts taps across touches; anything else starts over.
  if (numberOfTapsRequired <= 1 || state() != GestureState::Possible) taps_ = 0;
  GestureRecognizer::reset();
}

// --- long press ---

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
  if (timer_) timer_->invalidate();
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& /*event*/) {
  start_ = touches.front()->windowLocation;
  lastWindowLocation_ = start_;
  if (timer_) timer_->invalidate();
  std::weak_ptr<Object> weak = weak_from_this();
  timer_ = Application::shared().runLoop().scheduleTimer(
      std::chrono::duration_cast<Duration>(std::chrono::duration<double>(minimumPressDuration)), false,
      [this, weak](Timer&) {
        if (auto keep = weak.lock(); keep && state() == GestureState::Possible) setState(GestureState::Began);
      });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& /*event*/) {
  lastWindowLocation_ = touches.front()->windowLocation;
  if (state() == GestureState::Possible) {
    if (distance(lastWindowLocation_, start_) > allowableMovement) {
      if (timer_) timer_->invalidate();
      fail();
    }
    return;
  }
  if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Changed);
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& /*event*/) {
  lastWindowLocation_ = touches.front()->windowLocation;
  if (timer_) timer_->invalidate();
  if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Ended);
  else fail();
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
  if (timer_) timer_->invalidate();
  GestureRecognizer::touchesCancelled(touches, event);
}

void LongPressGestureRecognizer::reset() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  GestureRecognizer::reset();
}

// --- pan ---

Point PanGestureRecognizer::translationInView(const View* view) const {
  const Point a = view ? view->convertPointFromView(start_, nullptr) : start_;
  const Point b = view ? view->convertPointFromView(lastWindowLocation_, nullptr) : lastWindowLocation_;
  return Point{b.x - a.x, b.y - a.y};
}

Point PanGestureRecognizer::velocityInView(const View* /*view*/) const { return velocity_; }

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  start_ = touches.front()->windowLocation;
  lastWindowLocation_ = start_;
  lastTime_ = event.timestamp;
  velocity_ = {};
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  const Point previous = lastWindowLocation_;
  lastWindowLocation_ = touches.front()->windowLocation;
  const double dt = std::chrono::duration<double>(event.timestamp - lastTime_).count();
  if (dt > 0) velocity_ = Point{(lastWindowLocation_.x - previous.x) / dt, (lastWindowLocation_.y - previous.y) / dt};
  lastTime_ = event.timestamp;
  if (state() == GestureState::Possible) {
    if (distance(lastWindowLocation_, start_) > Hysteresis) setState(GestureState::Began);
    return;
  }
  if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Changed);
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& /*event*/) {
  lastWindowLocation_ = touches.front()->windowLocation;
  if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Ended);
  else fail();
}

void PanGestureRecognizer::reset() {
  velocity_ = {};
  GestureRecognizer::reset();
}

}  // namespace zorva::ui
