#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

namespace zorva::ui {

namespace {
constexpr double FrameSeconds = 1.0 / 60;
constexpr double ScrollAnimationSeconds = 0.3;
// How far a glide carries past the release point, in seconds of the release speed.
constexpr double GlideCarry = 0.35;
}  // namespace

ScrollView::ScrollView() { setup(); }

ScrollView::ScrollView(Rect frame) : View(frame) { setup(); }

ScrollView::~ScrollView() { releaseGesture(); }

namespace {
// The scroll view that took the gesture now in progress (one finger drives scrolling at a time).
ScrollView*& owner() {
  static ScrollView* current = nullptr;
  return current;
}
}  // namespace

ScrollView* ScrollView::gestureOwner() {
  // An owner whose pan is no longer under way (it never heard the end) is forgotten.
  ScrollView* current = owner();
  if (current != nullptr) {
    const GestureState state = current->pan_->state();
    if (state != GestureState::Began && state != GestureState::Changed) owner() = nullptr;
  }
  return owner();
}
void ScrollView::claimGesture() { owner() = this; }
void ScrollView::releaseGesture() {
  if (owner() == this) owner() = nullptr;
}

bool ScrollView::canScrollAlong(bool horizontal) const {
  const Point low = minimumContentOffset(), high = maximumContentOffset();
  return horizontal ? (high.x > low.x || (bounces && alwaysBounceHorizontal))
                    : (high.y > low.y || (bounces && alwaysBounceVertical));
}

void ScrollView::setup() {
  setClipsToBounds(true);
  pan_ = std::make_shared<PanGestureRecognizer>();
  pan_->setCancelsTouchesInView(true);
  pan_->addTarget({}, [this](GestureRecognizer& g) {
    auto& pan = static_cast<PanGestureRecognizer&>(g);
    switch (pan.state()) {
      case GestureState::Began: {
        // Scroll views inside one another: the innermost that can move the way the finger went
        // takes the gesture (it hears it first); the others leave it.
        const Point moved = pan.translationInView(nullptr);
        if (!scrollEnabled || gestureOwner() != nullptr) return;
        if (swipeBegan(moved, pan.locationInView(this))) {
          claimGesture();
          return;
        }
        if (!canScrollAlong(std::abs(moved.x) > std::abs(moved.y))) return;
        claimGesture();
        beginDrag();
        dragBy(moved);
        break;
      }
      case GestureState::Changed:
        if (dragging_) dragBy(pan.translationInView(nullptr));
        break;
      case GestureState::Ended:
        releaseGesture();
        if (dragging_) endDrag(pan.velocityInView(nullptr));
        break;
      case GestureState::Cancelled:
        releaseGesture();
        if (dragging_) endDrag({});
        break;
      default:
        break;
    }
  });
  addGestureRecognizer(pan_);
}

void ScrollView::setContentSize(Size size) {
  if (size == contentSize_) return;
  contentSize_ = size;
  // Content that shrank under a view scrolled past its new end (a list reloaded with fewer rows)
  // brings the view back to that end: left there, it would show an empty page until the person
  // happened to scroll. A finger on the content, or its glide, keeps the offset it is making.
  if (!tracking_ && !dragging_ && !decelerating_) {
    const Point now = contentOffset(), high = maximumContentOffset();
    if (now.x > high.x || now.y > high.y) setContentOffset(Point{std::min(now.x, high.x), std::min(now.y, high.y)});
  }
  setNeedsLayout();
}

void ScrollView::setContentOffset(Point offset) {
  if (offset == contentOffset()) return;
  Rect b = bounds();
  b.origin = offset;
  setBounds(b);
  notifyScroll();
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  if (!animated || offset == contentOffset()) {
    setContentOffset(offset);
    return;
  }
  std::weak_ptr<Object> weak = shared_from_this();
  Animator::shared().animate(
      AnimationOptions(ScrollAnimationSeconds, 0, AnimationCurve::EaseInOut), [&] { setContentOffset(offset); },
      [this, weak](bool) {
        if (weak.expired()) return;
        if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
      });
}

void ScrollView::setContentInset(EdgeInsets inset) {
  if (inset == contentInset_) return;
  auto& animator = Animator::shared();
  if (animator.isRecording()) {
    animator.record(*this, AnimatedProperty::ContentInset,
                    {contentInset_.top, contentInset_.left, contentInset_.bottom, contentInset_.right},
                    {inset.top, inset.left, inset.bottom, inset.right});
  }
  contentInset_ = inset;
  setNeedsLayout();
}

Point ScrollView::minimumContentOffset() const { return Point{-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
  const Point low = minimumContentOffset();
  const Size size = bounds().size;
  return Point{std::max(low.x, contentSize_.width + contentInset_.right - size.width),
               std::max(low.y, contentSize_.height + contentInset_.bottom - size.height)};
}

Point ScrollView::clampOffset(Point offset) const {
  const Point low = minimumContentOffset(), high = maximumContentOffset();
  return Point{std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y)};
}

void ScrollView::notifyScroll() {
  placeIndicator();
  contentOffsetDidChange();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::scrollRectToVisible(Rect rect, bool animated) {
  const Size size = bounds().size;
  Point offset = contentOffset();
  // Bring the far edge in first, then the near one, so a rectangle larger than the view shows its start.
  if (rect.maxX() > offset.x + size.width) offset.x = rect.maxX() - size.width;
  if (rect.minX() < offset.x) offset.x = rect.minX();
  if (rect.maxY() > offset.y + size.height) offset.y = rect.maxY() - size.height;
  if (rect.minY() < offset.y) offset.y = rect.minY();
  setContentOffset(clampOffset(offset), animated);
}

bool ScrollView::scrollToTop() {
  if (!scrollsToTop) return false;
  auto d = delegate();
  if (d && !d->scrollViewShouldScrollToTop(*this)) return false;
  setContentOffset(Point{contentOffset().x, minimumContentOffset().y}, true);
  if (d) d->scrollViewDidScrollToTop(*this);
  return true;
}

void ScrollView::scrollByWheel(Point delta) {
  if (!scrollEnabled || dragging_) return;
  // The wheel catches a glide in flight (the bounce back from a pull past the end, say), as a
  // finger does: the glide would put the offset back at its next frame.
  ++glide_;
  finishDeceleration();
  const Point now = contentOffset();
  setContentOffset(clampOffset(Point{now.x + delta.x, now.y + delta.y}));
  if (delta.y > 0 && contentOffset().y >= maximumContentOffset().y - 0.5) {
    if (auto d = delegate()) d->scrollViewDidScrollToBottomByWheel(*this);
  }
}

void ScrollView::scrollByPage(int pages) {
  constexpr double kLine = 40;  // what one notch of the wheel scrolls
  const double page = std::max(bounds().size.height - kLine, kLine);
  scrollByWheel(Point{0, page * pages});
}

void ScrollView::scrollToEdgeByKey(bool end) {
  const double span = contentSize().height + contentInset().top + contentInset().bottom + bounds().size.height;
  scrollByWheel(Point{0, end ? span : -span});
}

View* ScrollView::viewForZooming() const {
  auto d = delegate();
  return d ? d->viewForZoomingInScrollView(const_cast<ScrollView&>(*this)) : nullptr;
}

void ScrollView::setZoomScale(double scale, bool animated) {
  View* zoomed = viewForZooming();
  if (zoomed == nullptr) return;  // the toolkit ignores zoom without a view to zoom
  scale = std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
  if (scale == zoomScale_) return;
  const Rect zoomedBounds = zoomed->bounds();
  auto apply = [&] {
    zoomed->setTransform(AffineTransform::scale(scale, scale));
    // The zoomed view's top-left stays at the content's origin; the content grows with it.
    zoomed->setCenter(Point{zoomedBounds.size.width * scale / 2, zoomedBounds.size.height * scale / 2});
  };
  zoomScale_ = scale;
  if (animated) {
    Animator::shared().animate(AnimationOptions(ScrollAnimationSeconds), apply);
  } else {
    apply();
  }
  setContentSize(Size{zoomedBounds.size.width * scale, zoomedBounds.size.height * scale});
  setContentOffset(clampOffset(contentOffset()));
  auto d = delegate();
  if (d) d->scrollViewDidZoom(*this);
  if (d) d->scrollViewDidEndZooming(*this, zoomed, scale);
}

// --- dragging ---

void ScrollView::showIndicator() {
  const Size size = bounds().size;
  if (!showsVerticalScrollIndicator || contentSize_.height + contentInset_.top + contentInset_.bottom <= size.height) return;
  if (!indicator_) {
    indicator_ = std::make_shared<View>();
    indicator_->setBackgroundColor(Color::black().withAlpha(0.5));
    indicator_->layer().cornerRadius = IndicatorWidth / 2;
    indicator_->setUserInteractionEnabled(false);
  }
  if (indicator_->superview() != this) addSubview(indicator_);
  placeIndicator();
}

void ScrollView::hideIndicator() {
  if (indicator_ && indicator_->superview() == this) indicator_->removeFromSuperview();
}

void ScrollView::placeIndicator() {
  if (!indicator_ || indicator_->superview() != this) return;
  const Rect b = bounds();
  const double track = std::max(0.0, b.size.height - 4);
  const double whole = contentSize_.height + contentInset_.top + contentInset_.bottom;
  const double length = std::clamp(track * b.size.height / std::max(1.0, whole), std::min(track, 10.0), track);
  const Point low = minimumContentOffset(), high = maximumContentOffset();
  const double along = high.y > low.y ? std::clamp((b.origin.y - low.y) / (high.y - low.y), 0.0, 1.0) : 0;
  indicator_->setFrame(Rect::make(b.origin.x + b.size.width - IndicatorWidth - 2, b.origin.y + 2 + (track - length) * along,
                                  IndicatorWidth, length));
  if (subviews().back() != indicator_) bringSubviewToFront(indicator_.get());
}

void ScrollView::beginDrag() {
  ++glide_;  // a drag catches a glide in flight
  if (decelerating_) {
    decelerating_ = false;
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
  }
  tracking_ = dragging_ = true;
  dragStartOffset_ = contentOffset();
  showIndicator();
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragBy(Point translation) {
  const Point low = minimumContentOffset(), high = maximumContentOffset();
  const bool horizontal = high.x > low.x || (bounces && alwaysBounceHorizontal);
  const bool vertical = high.y > low.y || (bounces && alwaysBounceVertical);
  Point target{horizontal ? dragStartOffset_.x - translation.x : contentOffset().x,
               vertical ? dragStartOffset_.y - translation.y : contentOffset().y};
  if (!bounces) target = clampOffset(target);
  setContentOffset(target);
}

Point ScrollView::pageAligned(Point offset, Point velocity) const {
  const Size page = bounds().size;
  auto align = [](double at, double start, double speed, double pageLength, double low, double high) {
    if (pageLength <= 0) return at;
    double index = std::round(at / pageLength);
    if (speed > DecelerationThreshold) index = std::floor(start / pageLength) + 1;
    if (speed < -DecelerationThreshold) index = std::ceil(start / pageLength) - 1;
    return std::clamp(index * pageLength, low, high);
  };
  const Point low = minimumContentOffset(), high = maximumContentOffset();
  return Point{align(offset.x, dragStartOffset_.x, -velocity.x, page.width, low.x, high.x),
               align(offset.y, dragStartOffset_.y, -velocity.y, page.height, low.y, high.y)};
}

void ScrollView::endDrag(Point velocity) {
  tracking_ = dragging_ = false;
  const Point now = contentOffset();
  const bool outside = clampOffset(now) != now;
  const bool fast = std::hypot(velocity.x, velocity.y) > DecelerationThreshold;
  const bool decelerate = pagingEnabled ? pageAligned(now, velocity) != now : (outside || fast);
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
  if (!decelerate) {
    hideIndicator();
    return;
  }
  // The target is chosen after the delegate's answer: a pull-to-refresh may have opened an inset.
  Point target = clampOffset(now);
  if (pagingEnabled) {
    target = pageAligned(now, velocity);
  } else if (!outside && fast) {
    target = clampOffset(Point{now.x - velocity.x * GlideCarry, now.y - velocity.y * GlideCarry});
  }
  decelerating_ = true;
  glideTarget_ = target;
  if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
  const std::uint64_t glide = ++glide_;
  const auto steps = static_cast<int>(std::ceil(DecelerationTime / FrameSeconds));
  auto step = std::make_shared<int>(0);
  std::weak_ptr<Object> weak = shared_from_this();
  Application::shared().runLoop().scheduleTimer(
      std::chrono::duration_cast<Duration>(std::chrono::duration<double>(FrameSeconds)), true,
      [this, weak, glide, step, steps, now, target](Timer& timer) {
        if (weak.expired() || glide != glide_) {
          timer.invalidate();
          return;
        }
        const double t = Animator::ease(AnimationCurve::EaseOut, std::min(1.0, double(++*step) / steps));
        setContentOffset(Point{now.x + (target.x - now.x) * t, now.y + (target.y - now.y) * t});
        if (*step >= steps) {
          timer.invalidate();
          finishDeceleration();
        }
      });
}

void ScrollView::catchGlide() {
  if (!decelerating_) return;
  ++glide_;
  const Point now = contentOffset();
  if (pagingEnabled || clampOffset(now) != now) setContentOffset(glideTarget_);
  finishDeceleration();
}

void ScrollView::finishDeceleration() {
  if (!decelerating_) return;
  decelerating_ = false;
  hideIndicator();
  if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

bool ScrollView::connectProperty(std::string_view property, const std::shared_ptr<Object>& target) {
  if (property != "delegate") return View::connectProperty(property, target);
  auto typed = std::dynamic_pointer_cast<ScrollViewDelegate>(target);
  if (!typed) return false;
  setDelegate(typed);
  return true;
}

bool ScrollView::applyProperty(std::string_view key, const Value& value, std::string& error) {
  bool* flag = key == "pagingEnabled"    ? &pagingEnabled
               : key == "bounces"        ? &bounces
               : key == "scrollEnabled"  ? &scrollEnabled
               : key == "scrollsToTop"   ? &scrollsToTop
               : key == "showsVerticalScrollIndicator"   ? &showsVerticalScrollIndicator
               : key == "showsHorizontalScrollIndicator" ? &showsHorizontalScrollIndicator
                                                          : nullptr;
  if (flag != nullptr) {
    if (!value.is_boolean()) {
      error = std::string(key) + " wants true or false";
      return false;
    }
    *flag = value.get<bool>();
    return true;
  }
  if (key == "contentSize") {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
      error = "contentSize wants [width, height]";
      return false;
    }
    setContentSize(Size{value[0].get<double>(), value[1].get<double>()});
    return true;
  }
  return View::applyProperty(key, value, error);
}

namespace {
void collectScrollsToTop(View& view, std::vector<ScrollView*>& found) {
  if (view.hidden() || view.alpha() < MinimumHitAlpha) return;
  if (auto* scroll = dynamic_cast<ScrollView*>(&view); scroll && scroll->scrollsToTop) found.push_back(scroll);
  for (const auto& child : view.subviews()) collectScrollsToTop(*child, found);
}
}  // namespace

bool scrollToTopFromStatusBar(Application& application) {
  Window* key = application.keyWindow();
  if (key == nullptr) return false;
  std::vector<ScrollView*> found;
  collectScrollsToTop(*key, found);
  return found.size() == 1 && found.front()->scrollToTop();
}

}  // namespace zorva::ui
