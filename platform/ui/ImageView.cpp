#include "platform/ui/ImageView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/detail/Properties.h"

namespace zorva::ui {

namespace {
Duration secondsToDuration(double s) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}
}  // namespace

Rect contentRect(ContentMode mode, Size size, Rect b) {
  const double w = size.width, h = size.height;
  const auto at = [&](double x, double y) { return Rect::make(x, y, w, h); };
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw: return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      if (w <= 0 || h <= 0) return b;
      const double sx = b.size.width / w, sy = b.size.height / h;
      const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      return Rect::make(b.midX() - w * s / 2, b.midY() - h * s / 2, w * s, h * s);
    }
    case ContentMode::Center: return at(b.midX() - w / 2, b.midY() - h / 2);
    case ContentMode::Top: return at(b.midX() - w / 2, b.minY());
    case ContentMode::Bottom: return at(b.midX() - w / 2, b.maxY() - h);
    case ContentMode::Left: return at(b.minX(), b.midY() - h / 2);
    case ContentMode::Right: return at(b.maxX() - w, b.midY() - h / 2);
    case ContentMode::TopLeft: return at(b.minX(), b.minY());
    case ContentMode::TopRight: return at(b.maxX() - w, b.minY());
    case ContentMode::BottomLeft: return at(b.minX(), b.maxY() - h);
    case ContentMode::BottomRight: return at(b.maxX() - w, b.maxY() - h);
  }
  return b;
}

ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(Rect frame) : ImageView() { setFrame(frame); }

ImageView::ImageView(std::shared_ptr<const Image> image) : ImageView() {
  if (image) setFrame(Rect{Point{}, image->size()});
  setImage(std::move(image));
}

ImageView::~ImageView() {
  if (timer_) timer_->invalidate();
}

void ImageView::setImage(std::shared_ptr<const Image> image) {
  image_ = std::move(image);
  markTreeChanged();
}

void ImageView::setHighlightedImage(std::shared_ptr<const Image> image) {
  highlightedImage_ = std::move(image);
  markTreeChanged();
}

void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  markTreeChanged();
}

void ImageView::setAnimationImages(std::vector<std::shared_ptr<const Image>> images) {
  animationImages_ = std::move(images);
  frameIndex_ = 0;
  if (animationImages_.empty()) stopAnimating();
  markTreeChanged();
}

void ImageView::startAnimating() {
  if (animating_ || animationImages_.empty()) return;
  animating_ = true;
  frameIndex_ = 0;
  framesShown_ = 1;
  const double cycle = animationDuration_ > 0 ? animationDuration_ : animationImages_.size() / 30.0;
  const double perFrame = cycle / static_cast<double>(animationImages_.size());
  std::weak_ptr<Object> weak = weak_from_this();
  timer_ = Application::shared().runLoop().scheduleTimer(secondsToDuration(perFrame), true, [this, weak](Timer&) {
    if (weak.expired() || animationImages_.empty()) return;
    frameIndex_ = (frameIndex_ + 1) % animationImages_.size();
    ++framesShown_;
    markTreeChanged();
    const std::size_t total = static_cast<std::size_t>(animationRepeatCount_) * animationImages_.size();
    if (animationRepeatCount_ > 0 && framesShown_ >= total) stopAnimating();
  });
  markTreeChanged();
}

void ImageView::stopAnimating() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  animating_ = false;
  frameIndex_ = 0;
  markTreeChanged();
}

std::shared_ptr<const Image> ImageView::displayedImage() const {
  if (animating_ && !animationImages_.empty()) return animationImages_[frameIndex_ % animationImages_.size()];
  if (highlighted_ && highlightedImage_) return highlightedImage_;
  return image_;
}

Rect ImageView::imageRect() const {
  const auto image = displayedImage();
  return image ? contentRect(contentMode(), image->size(), bounds()) : Rect{};
}

Size ImageView::sizeThatFits(Size size) const {
  const auto image = displayedImage();
  return image ? image->size() : View::sizeThatFits(size);
}

void ImageView::drawContent(Canvas& canvas) const {
  const auto image = displayedImage();
  if (!image) return;
  // Aspect fill and the fixed-size modes may spill over the bounds: clipped only when asked.
  canvas.drawImage(image, imageRect());
}

bool ImageView::applyProperty(std::string_view key, const Value& value, std::string& error) {
  using namespace props;
  if (key == "image") return readImage(value, key, error, [&](std::shared_ptr<const Image> i) { setImage(std::move(i)); });
  if (key == "highlightedImage") {
    return readImage(value, key, error, [&](std::shared_ptr<const Image> i) { setHighlightedImage(std::move(i)); });
  }
  return View::applyProperty(key, value, error);
}

ActivityIndicatorView::ActivityIndicatorView() : ActivityIndicatorView(ActivityIndicatorStyle::White) {}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style) {
  setUserInteractionEnabled(false);
  setStyle(style);
  setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
  if (timer_) timer_->invalidate();
}

void ActivityIndicatorView::setStyle(ActivityIndicatorStyle style) {
  style_ = style;
  const Size s = sizeThatFits({});
  const Point c = center();
  setBounds(Rect{Point{}, s});
  setCenter(c.x == 0 && c.y == 0 ? Point{s.width / 2, s.height / 2} : c);
}

void ActivityIndicatorView::startAnimating() {
  if (animating_) return;
  animating_ = true;
  setHidden(false);
  updateTicking();
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  updateTicking();
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::didMoveToWindow() { updateTicking(); }

// The spokes turn only while the indicator animates in a window: one started and then hidden, or
// kept by a screen that is not shown, costs no wake-ups and no repaints.
void ActivityIndicatorView::updateTicking() {
  const bool ticking = animating_ && window() != nullptr;
  if (ticking == (timer_ != nullptr)) return;
  if (!ticking) {
    timer_->invalidate();
    timer_.reset();
    return;
  }
  std::weak_ptr<Object> weak = weak_from_this();
  timer_ = Application::shared().runLoop().scheduleTimer(secondsToDuration(1.0 / 12), true, [this, weak](Timer&) {
    if (weak.expired()) return;
    phase_ = (phase_ + 1) % 12;
    // A hidden indicator (or one under a hidden view) draws nothing: the screen is left as it is.
    for (const View* at = this; at != nullptr; at = at->superview()) {
      if (at->hidden()) return;
    }
    markTreeChanged();
  });
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  if (hides && !animating_) setHidden(true);
}

Size ActivityIndicatorView::sizeThatFits(Size /*size*/) const {
  return style_ == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::drawContent(Canvas& canvas) const {
  const Rect b = bounds();
  const Color base = style_ == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white();
  const double r = std::min(b.size.width, b.size.height) / 2;
  constexpr double Pi = 3.14159265358979323846;
  for (int i = 0; i < 12; ++i) {
    const double angle = 2 * Pi * i / 12 - Pi / 2;
    const double fade = 0.25 + 0.75 * ((i - phase_ + 12) % 12 == 0 ? 1.0 : (12 - (phase_ - i + 12) % 12) / 12.0);
    const Point from{b.midX() + std::cos(angle) * r * 0.45, b.midY() + std::sin(angle) * r * 0.45};
    const Point to{b.midX() + std::cos(angle) * r * 0.95, b.midY() + std::sin(angle) * r * 0.95};
    canvas.drawLine(from, to, base.withAlpha(fade), std::max(2.0, r / 6));
  }
}

bool ActivityIndicatorView::applyProperty(std::string_view key, const Value& value, std::string& error) {
  using namespace props;
  if (key == "style") {
    static constexpr std::string_view names[] = {"whiteLarge", "white", "gray"};
    ActivityIndicatorStyle s{};
    if (!readEnum(value, key, error, names, s)) return false;
    setStyle(s);
    return true;
  }
  if (key == "hidesWhenStopped") return readBool(value, key, error, [&](bool b) { setHidesWhenStopped(b); });
  if (key == "animating") {
    return readBool(value, key, error, [&](bool b) { b ? startAnimating() : stopAnimating(); });
  }
  return View::applyProperty(key, value, error);
}

}  // namespace zorva::ui
