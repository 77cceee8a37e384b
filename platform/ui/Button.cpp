#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Style.h"
#include "platform/ui/detail/Properties.h"

namespace zorva::ui {

namespace {
constexpr Font DefaultTitleFont = Font::boldSystem(15);
constexpr Color RoundedRectTitle = style::color::brand;
constexpr double RoundedRectRadius = 8;
constexpr double GlowRadius = 20;

Rect inset(Rect r, const EdgeInsets& e) {
  return Rect::make(r.origin.x + e.left, r.origin.y + e.top, r.size.width - e.left - e.right,
                    r.size.height - e.top - e.bottom);
}
}  // namespace

Button::Button() : titleLabel_(std::make_shared<Label>()) {
  titleLabel_->setBackgroundColor(Color::clear());
  titleLabel_->setFont(DefaultTitleFont);
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setLineBreakMode(LineBreak::TruncateMiddle);
  titleLabel_->setHidden(true);
  setOpaque(false);
}

Button::Button(Rect frame, ButtonType type) : Button() {
  type_ = type;
  setFrame(frame);
}

template <class T>
const T* Button::lookup(const std::map<std::uint32_t, T>& byState, std::uint32_t state) {
  if (const auto it = byState.find(state); it != byState.end()) return &it->second;
  if (const auto it = byState.find(ControlState::Normal); it != byState.end()) return &it->second;
  return nullptr;
}

void Button::setTitle(std::optional<std::string> title, std::uint32_t state) {
  if (title) titles_[state] = std::move(*title);
  else titles_.erase(state);
  refreshTitle();
}

void Button::setTitleColor(std::optional<Color> color, std::uint32_t state) {
  if (color) titleColors_[state] = *color;
  else titleColors_.erase(state);
  refreshTitle();
}

void Button::setImage(std::shared_ptr<const Image> image, std::uint32_t state) {
  if (image) images_[state] = std::move(image);
  else images_.erase(state);
  setNeedsLayout();
}

void Button::setBackgroundImage(std::shared_ptr<const Image> image, std::uint32_t state) {
  if (image) backgrounds_[state] = std::move(image);
  else backgrounds_.erase(state);
  markTreeChanged();
}

std::optional<std::string> Button::titleForState(std::uint32_t state) const {
  const auto it = titles_.find(state);
  return it == titles_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::shared_ptr<const Image> Button::imageForState(std::uint32_t state) const {
  const auto it = images_.find(state);
  return it == images_.end() ? nullptr : it->second;
}

std::shared_ptr<const Image> Button::backgroundImageForState(std::uint32_t state) const {
  const auto it = backgrounds_.find(state);
  return it == backgrounds_.end() ? nullptr : it->second;
}

std::string Button::currentTitle() const {
  const auto* title = lookup(titles_, state());
  return title ? *title : std::string();
}

Color Button::currentTitleColor() const {
  if (const auto* color = lookup(titleColors_, state())) return *color;
  if (type_ == ButtonType::RoundedRect) return highlighted() ? Color::white() : RoundedRectTitle;
  return Color::white();
}

std::shared_ptr<const Image> Button::currentImage() const {
  const auto* image = lookup(images_, state());
  return image ? *image : nullptr;
}

std::shared_ptr<const Image> Button::currentBackgroundImage() const {
  const auto* image = lookup(backgrounds_, state());
  return image ? *image : nullptr;
}

void Button::refreshTitle() {
  const std::string title = currentTitle();
  if (titleLabel_->text() != title) titleLabel_->setText(title);
  titleLabel_->setTextColor(currentTitleColor());
  titleLabel_->setHidden(title.empty());
  if (title.empty()) {
    if (titleLabel_->superview() == this) titleLabel_->removeFromSuperview();
  } else if (titleLabel_->superview() != this) {
    addSubview(titleLabel_);
  }
  setNeedsLayout();
}

void Button::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  refreshTitle();
}

void Button::setSelected(bool selected) {
  Control::setSelected(selected);
  refreshTitle();
}

void Button::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  refreshTitle();
}

Rect Button::imageRect() const {
  const auto image = currentImage();
  if (!image) return Rect{};
  const Rect content = inset(bounds(), contentEdgeInsets);
  const Size titleSize = currentTitle().empty() ? Size{} : TextMetrics::shared().size(currentTitle(), titleLabel_->font());
  const Size is{std::min(image->size().width, content.size.width), std::min(image->size().height, content.size.height)};
  const double total = std::min(content.size.width, is.width + titleSize.width);
  const double x = std::round(content.midX() - total / 2);
  return inset(Rect::make(x, std::round(content.midY() - is.height / 2), is.width, is.height), imageEdgeInsets);
}

Rect Button::titleRect() const {
  const std::string title = currentTitle();
  if (title.empty()) return Rect{};
  const Rect content = inset(bounds(), contentEdgeInsets);
  const Rect image = imageRect();
  const Size ts = TextMetrics::shared().size(title, titleLabel_->font());
  const double available = std::max(0.0, content.size.width - image.size.width);
  const double w = std::min(ts.width, available);
  const double x = image.size.width > 0 ? image.maxX() : std::round(content.midX() - w / 2);
  return inset(Rect::make(x, std::round(content.midY() - ts.height / 2), w, ts.height), titleEdgeInsets);
}

void Button::layoutSubviews() {
  if (titleLabel_->superview() == this) titleLabel_->setFrame(titleRect());
}

Size Button::sizeThatFits(Size /*size*/) const {
  Size s{};
  if (const auto image = currentImage()) s = image->size();
  const std::string title = currentTitle();
  if (!title.empty()) {
    const Size ts = TextMetrics::shared().size(title, titleLabel_->font());
    s.width += ts.width;
    s.height = std::max(s.height, ts.height);
  }
  if (const auto background = currentBackgroundImage()) {
    s.width = std::max(s.width, background->size().width);
    s.height = std::max(s.height, background->size().height);
  }
  return Size{s.width + contentEdgeInsets.left + contentEdgeInsets.right,
              s.height + contentEdgeInsets.top + contentEdgeInsets.bottom};
}

void Button::drawContent(Canvas& canvas) const {
  const Rect b = bounds();
  if (const auto background = currentBackgroundImage()) {
    canvas.drawImage(background, b);
  } else if (type_ == ButtonType::RoundedRect) {
    const Rect box = b.insetBy(0.5, 0.5);
    canvas.fillRoundedRect(box, RoundedRectRadius, highlighted() ? style::color::brand : style::color::surface);
    canvas.strokeRect(box, style::color::fieldBorder, 1, RoundedRectRadius);
  }
  if (const auto image = currentImage()) canvas.drawImage(image, imageRect());
  if (highlighted() && showsTouchWhenHighlighted()) {
    canvas.fillEllipse(Rect::make(b.midX() - GlowRadius, b.midY() - GlowRadius, 2 * GlowRadius, 2 * GlowRadius),
                       Color::rgb(1, 1, 1, 0.6));
  }
}

bool Button::applyProperty(std::string_view key, const Value& value, std::string& error) {
  using namespace props;
  const auto perState = [&](auto apply) {
    if (!value.is_object()) return fail(error, key, "an object of states (\"normal\", \"highlighted\", ...)");
    for (const auto& [name, v] : value.items()) {
      std::uint32_t state = 0;
      if (!toState(name, state)) return fail(error, key, "keyed by normal, highlighted, selected or disabled");
      if (!apply(v, state)) return false;
    }
    return true;
  };
  if (key == "type") {
    static constexpr std::string_view names[] = {"custom", "roundedRect"};
    return readEnum(value, key, error, names, type_);
  }
  if (key == "title") {
    return perState([&](const Value& v, std::uint32_t s) {
      return readString(v, key, error, [&](std::string t) { setTitle(std::move(t), s); });
    });
  }
  if (key == "titleColor") {
    return perState([&](const Value& v, std::uint32_t s) {
      return readColor(v, key, error, [&](Color c) { setTitleColor(c, s); });
    });
  }
  if (key == "image") {
    return perState([&](const Value& v, std::uint32_t s) {
      return readImage(v, key, error, [&](std::shared_ptr<const Image> i) { setImage(std::move(i), s); });
    });
  }
  if (key == "backgroundImage") {
    return perState([&](const Value& v, std::uint32_t s) {
      return readImage(v, key, error, [&](std::shared_ptr<const Image> i) { setBackgroundImage(std::move(i), s); });
    });
  }
  if (key == "titleFont") return readFont(value, key, error, [&](Font f) { titleLabel_->setFont(f); });
  if (key == "showsTouchWhenHighlighted") return readBool(value, key, error, [&](bool b) { setShowsTouchWhenHighlighted(b); });
  return Control::applyProperty(key, value, error);
}

std::string Button::describe() const {
  const std::string title = currentTitle();
  return View::describe() + (title.empty() ? "" : " \"" + title + "\"");
}

}  // namespace zorva::ui
