#include "platform/ui/View.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace zorva::ui {

namespace {
std::uint64_t generation = 1;

Animator* recordingAnimator() {
  if (!Application::hasShared()) return nullptr;
  auto& animator = Application::shared().animator();
  return animator.isRecording() ? &animator : nullptr;
}

Animator::Values values(Point p) { return {p.x, p.y}; }
Animator::Values values(Rect r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }
Animator::Values values(const AffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }
Animator::Values values(Color c) { return {c.red, c.green, c.blue, c.alpha}; }

// From this view's coordinates to its superview's.
Point toSuperview(const View& v, Point p) {
  const Rect b = v.bounds();
  const Point fromCentre{p.x - b.origin.x - b.size.width / 2, p.y - b.origin.y - b.size.height / 2};
  const Point moved = v.transform().apply(fromCentre);
  return Point{v.center().x + moved.x, v.center().y + moved.y};
}

Point fromSuperview(const View& v, Point p) {
  const Rect b = v.bounds();
  const Point rel = v.transform().inverted().apply(Point{p.x - v.center().x, p.y - v.center().y});
  return Point{rel.x + b.origin.x + b.size.width / 2, rel.y + b.origin.y + b.size.height / 2};
}

// Up to the root of the tree (the window, when in one): the root's own coordinates.
Point toRoot(const View& v, Point p) {
  for (const View* at = &v; at->superview(); at = at->superview()) p = toSuperview(*at, p);
  return p;
}

Point fromRoot(const View& v, Point p) {
  std::vector<const View*> chain;
  for (const View* at = &v; at->superview(); at = at->superview()) chain.push_back(at);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = fromSuperview(**it, p);
  return p;
}
}  // namespace

Rect PresentationValues::frame() const {
  const Rect local = Rect::make(-bounds.size.width / 2, -bounds.size.height / 2, bounds.size.width, bounds.size.height);
  return applyToRect(transform, local).offsetBy(center.x, center.y);
}

View::View() = default;

View::View(Rect frame) { View::setFrame(frame); }

View::~View() {
  if (Application::hasShared()) Application::shared().animator().forget(*this);
  for (auto& sub : subviews_) sub->superview_ = nullptr;
  for (auto& recognizer : recognizers_) recognizer->view_ = nullptr;
}

Rect View::frame() const { return PresentationValues{center_, bounds_, alpha_, transform_, backgroundColor_}.frame(); }

void View::setFrame(Rect frame) {
  setCenter(Point{frame.midX(), frame.midY()});
  setBounds(Rect{bounds_.origin, Size{std::abs(frame.size.width), std::abs(frame.size.height)}});
}

void View::setBounds(Rect bounds) {
  if (auto* animator = recordingAnimator()) animator->record(*this, AnimatedProperty::Bounds, values(bounds_), values(bounds));
  const bool resized = bounds.size != bounds_.size;
  bounds_ = bounds;
  if (resized) setNeedsLayout();
  markTreeChanged();
}

void View::setCenter(Point center) {
  if (auto* animator = recordingAnimator()) animator->record(*this, AnimatedProperty::Center, values(center_), values(center));
  center_ = center;
  markTreeChanged();
}

void View::setTransform(AffineTransform transform) {
  if (auto* animator = recordingAnimator()) {
    animator->record(*this, AnimatedProperty::Transform, values(transform_), values(transform));
  }
  transform_ = transform;
  markTreeChanged();
}

void View::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  markTreeChanged();
}

void View::setAlpha(double alpha) {
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (auto* animator = recordingAnimator()) animator->record(*this, AnimatedProperty::Alpha, {alpha_}, {alpha});
  alpha_ = alpha;
  markTreeChanged();
}

void View::setBackgroundColor(Color color) {
  if (auto* animator = recordingAnimator()) {
    animator->record(*this, AnimatedProperty::BackgroundColor, values(backgroundColor_), values(color));
  }
  backgroundColor_ = color;
  markTreeChanged();
}

void View::setBackgroundPattern(std::shared_ptr<const Image> image) {
  backgroundPattern_ = std::move(image);
  markTreeChanged();
}

Window* View::window() const {
  const View* at = this;
  while (at->superview_) at = at->superview_;
  return at == this ? nullptr : at->window();
}

bool View::isDescendantOfView(const View* view) const {
  for (const View* at = this; at; at = at->superview_) {
    if (at == view) return true;
  }
  return false;
}

void View::notifyWindowChange(Window* from, Window* to, bool before) {
  if (from == to) return;
  if (before) {
    willMoveToWindow(to);
  } else {
    if (!to && isFirstResponder()) resignFirstResponder();
    didMoveToWindow();
  }
  // Children may be replaced by the calls above: walk a copy.
  const auto children = subviews_;
  for (const auto& child : children) child->notifyWindowChange(from, to, before);
}

void View::detachChild(const View* child) {
  const auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == child; });
  if (it != subviews_.end()) subviews_.erase(it);
}

void View::insertSubviewAtIndex(std::shared_ptr<View> view, std::size_t index) {
  if (!view || view.get() == this || isDescendantOfView(view.get())) return;
  // Keep it alive while it moves.
  const std::shared_ptr<View> keep = view;
  Window* const oldWindow = view->window();
  Window* const newWindow = window() ? window() : (dynamic_cast<Window*>(this));
  if (view->superview_ == this) {
    const auto it = std::find(subviews_.begin(), subviews_.end(), view);
    const auto at = static_cast<std::size_t>(it - subviews_.begin());
    subviews_.erase(it);
    if (at < index && index > 0) --index;
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
    markTreeChanged();
    return;
  }
  view->notifyWindowChange(oldWindow, newWindow, true);
  view->willMoveToSuperview(this);
  if (view->superview_) {
    view->superview_->willRemoveSubview(view.get());
    view->superview_->detachChild(view.get());
  }
  view->superview_ = this;
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
  view->didMoveToSuperview();
  view->notifyWindowChange(oldWindow, newWindow, false);
  didAddSubview(view.get());
  view->setNeedsLayout();
  setNeedsLayout();
}

void View::addSubview(std::shared_ptr<View> view) {
  const std::size_t end = subviews_.size();
  insertSubviewAtIndex(std::move(view), end);
}

void View::insertSubviewBelowSubview(std::shared_ptr<View> view, const View* sibling) {
  const auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == sibling; });
  if (it == subviews_.end()) return addSubview(std::move(view));
  insertSubviewAtIndex(std::move(view), static_cast<std::size_t>(it - subviews_.begin()));
}

void View::insertSubviewAboveSubview(std::shared_ptr<View> view, const View* sibling) {
  const auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == sibling; });
  if (it == subviews_.end()) return addSubview(std::move(view));
  insertSubviewAtIndex(std::move(view), static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

void View::bringSubviewToFront(const View* view) {
  const auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == view; });
  if (it == subviews_.end()) return;
  std::rotate(it, it + 1, subviews_.end());
  markTreeChanged();
}

void View::sendSubviewToBack(const View* view) {
  const auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == view; });
  if (it == subviews_.end()) return;
  std::rotate(subviews_.begin(), it, it + 1);
  markTreeChanged();
}

void View::removeFromSuperview() {
  View* const parent = superview_;
  if (!parent) return;
  const auto keep = sharedFromThis();
  Window* const oldWindow = window();
  notifyWindowChange(oldWindow, nullptr, true);
  willMoveToSuperview(nullptr);
  parent->willRemoveSubview(this);
  parent->detachChild(this);
  superview_ = nullptr;
  didMoveToSuperview();
  notifyWindowChange(oldWindow, nullptr, false);
  markTreeChanged();
}

View* View::viewWithTag(int tag) const {
  if (tag_ == tag) return const_cast<View*>(this);
  for (const auto& sub : subviews_) {
    if (View* found = sub->viewWithTag(tag)) return found;
  }
  return nullptr;
}

View* View::superviewOfClass(std::string_view className) const {
  for (View* at = superview_; at; at = at->superview_) {
    if (at->isKindOf(className)) return at;
  }
  return nullptr;
}

Point View::convertPointToView(Point point, const View* view) const {
  const Point root = toRoot(*this, point);
  return view ? fromRoot(*view, root) : root;
}

Point View::convertPointFromView(Point point, const View* view) const {
  const Point root = view ? toRoot(*view, point) : point;
  return fromRoot(*this, root);
}

Rect View::convertRectToView(Rect rect, const View* view) const {
  const Point a = convertPointToView({rect.minX(), rect.minY()}, view);
  const Point b = convertPointToView({rect.maxX(), rect.maxY()}, view);
  const Point c = convertPointToView({rect.minX(), rect.maxY()}, view);
  const Point d = convertPointToView({rect.maxX(), rect.minY()}, view);
  const double x0 = std::min({a.x, b.x, c.x, d.x}), y0 = std::min({a.y, b.y, c.y, d.y});
  return Rect::make(x0, y0, std::max({a.x, b.x, c.x, d.x}) - x0, std::max({a.y, b.y, c.y, d.y}) - y0);
}

Rect View::convertRectFromView(Rect rect, const View* view) const {
  const Point a = convertPointFromView({rect.minX(), rect.minY()}, view);
  const Point b = convertPointFromView({rect.maxX(), rect.maxY()}, view);
  const Point c = convertPointFromView({rect.minX(), rect.maxY()}, view);
  const Point d = convertPointFromView({rect.maxX(), rect.minY()}, view);
  const double x0 = std::min({a.x, b.x, c.x, d.x}), y0 = std::min({a.y, b.y, c.y, d.y});
  return Rect::make(x0, y0, std::max({a.x, b.x, c.x, d.x}) - x0, std::max({a.y, b.y, c.y, d.y}) - y0);
}

void View::setNeedsLayout() {
  needsLayout_ = true;
  markTreeChanged();
}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    needsLayout_ = false;
    layoutSubviews();
  }
  const auto children = subviews_;
  for (const auto& child : children) child->layoutIfNeeded();
}

void View::sizeToFit() {
  const Size fitted = sizeThatFits(bounds_.size);
  const Rect f = frame();
  setFrame(Rect{f.origin, fitted});
}

void View::drawContent(Canvas& /*canvas*/) const {}

void View::drawRect(Canvas& /*canvas*/, Rect /*rect*/) {}

void View::setNeedsDisplay() { markTreeChanged(); }

void View::markTreeChanged() { ++generation; }

std::uint64_t View::treeGeneration() { return generation; }

bool View::pointInside(Point point, const Event* /*event*/) const { return bounds_.contains(point); }

View* View::hitTest(Point point, const Event* event) {
  if (hidden_ || !userInteractionEnabled_ || alpha_ < MinimumHitAlpha) return nullptr;
  if (!pointInside(point, event)) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    const Point inChild = fromSuperview(**it, point);
    if (View* hit = (*it)->hitTest(inChild, event)) return hit;
  }
  return this;
}

Responder* View::nextResponder() const {
  if (controller_) return controller_;
  return superview_;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  if (!recognizer) return;
  if (recognizer->view_ && recognizer->view_ != this) recognizer->view_->removeGestureRecognizer(recognizer.get());
  if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end()) return;
  recognizer->view_ = this;
  recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  const auto it =
      std::find_if(recognizers_.begin(), recognizers_.end(), [&](const auto& r) { return r.get() == recognizer; });
  if (it == recognizers_.end()) return;
  (*it)->view_ = nullptr;
  recognizers_.erase(it);
}

PresentationValues View::modelValues() const {
  return PresentationValues{center_, bounds_, alpha_, transform_, backgroundColor_};
}

PresentationValues View::presentation(TimePoint at) const {
  PresentationValues p = modelValues();
  if (!Application::hasShared()) return p;
  const Animator& animator = Application::shared().animator();
  Animator::Values v;
  if (animator.presentationValue(*this, AnimatedProperty::Center, at, v)) p.center = {v[0], v[1]};
  if (animator.presentationValue(*this, AnimatedProperty::Bounds, at, v)) p.bounds = Rect::make(v[0], v[1], v[2], v[3]);
  if (animator.presentationValue(*this, AnimatedProperty::Alpha, at, v)) p.alpha = v[0];
  if (animator.presentationValue(*this, AnimatedProperty::Transform, at, v)) {
    p.transform = AffineTransform{v[0], v[1], v[2], v[3], v[4], v[5]};
  }
  if (animator.presentationValue(*this, AnimatedProperty::BackgroundColor, at, v)) {
    p.backgroundColor = Color{v[0], v[1], v[2], v[3]};
  }
  return p;
}

void View::removeAllAnimations() {
  if (Application::hasShared()) Application::shared().animator().removeAllAnimations(*this);
}

std::string View::describe() const {
  const Rect f = frame();
  char line[160];
  std::snprintf(line, sizeof line, "%s (%g,%g %gx%g)", className().c_str(), f.origin.x, f.origin.y, f.size.width,
                f.size.height);
  std::string out = line;
  if (tag_) out += " tag=" + std::to_string(tag_);
  if (hidden_) out += " hidden";
  if (alpha_ < 1) out += " alpha=" + std::to_string(alpha_).substr(0, 4);
  if (!userInteractionEnabled_) out += " no-touch";
  return out;
}

}  // namespace zorva::ui
