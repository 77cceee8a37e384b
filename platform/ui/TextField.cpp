#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/NotificationCenter.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Style.h"

namespace zorva::ui {

namespace {
constexpr Color CaretColor = style::color::brand;
}

TextField::TextField() : TextInput(static_cast<View&>(*this)) {}

TextField::TextField(Rect frame) : Control(frame), TextInput(static_cast<View&>(*this)) {}

TextField::~TextField() = default;

void TextField::setBackground(std::shared_ptr<const Image> image) {
  background_ = std::move(image);
  setNeedsDisplay();
}

bool TextField::canBecomeFirstResponder() const {
  if (!enabled() || hidden()) return false;
  auto d = delegate();
  return !d || d->textFieldShouldBeginEditing(const_cast<TextField&>(*this));
}

bool TextField::canResignFirstResponder() const {
  auto d = delegate();
  return !d || d->textFieldShouldEndEditing(const_cast<TextField&>(*this));
}

void TextField::didBecomeFirstResponder() {
  auto keep = shared_from_this();
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEvent::EditingDidBegin);
  NotificationCenter::defaultCenter().post(TextFieldTextDidBeginEditingNotification, this);
  beganEditing();
  setNeedsDisplay();
}

void TextField::didResignFirstResponder() {
  auto keep = shared_from_this();
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEvent::EditingDidEnd);
  NotificationCenter::defaultCenter().post(TextFieldTextDidEndEditingNotification, this);
  endedEditing();
  setNeedsDisplay();
}

bool TextField::shouldChange(Range16 range, std::string_view replacement) {
  auto d = delegate();
  return !d || d->shouldChangeCharactersInRange(*this, range, replacement);
}

void TextField::didChange() {
  sendActionsForControlEvents(ControlEvent::EditingChanged);
  NotificationCenter::defaultCenter().post(TextFieldTextDidChangeNotification, this);
}

void TextField::returnKey() {
  auto keep = shared_from_this();
  auto d = delegate();
  if (d && !d->textFieldShouldReturn(*this)) return;
  sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event) {
  const Touch& touch = *touches.front();
  const bool inside = touchIsInside(touch);
  const double along = touch.locationInView(this).x - textOrigin().x;
  const bool editing = isFirstResponder();
  Control::touchesEnded(touches, event);
  if (!inside || !enabled() || !focus()) return;
  // The tap that starts editing leaves the caret at the end, as the phone does; a tap while editing
  // moves it.
  setSelectedRange(Range16{editing ? locationNearOffset(along) : length16(), 0});
}

Point TextField::textOrigin() const {
  const Rect b = bounds();
  const double lineHeight = TextMetrics::shared().lineHeight(font());
  const double visible = std::max(0.0, b.size.width - 2 * TextInset);
  const double caretX = isFirstResponder() ? caretOffset() : 0;
  const double slide = std::max(0.0, caretX + 2 - visible);
  return Point{TextInset - slide, (b.size.height - lineHeight) / 2};
}

Rect TextField::caretRect() const {
  const Point origin = textOrigin();
  return Rect::make(origin.x + caretOffset(), origin.y, 2, TextMetrics::shared().lineHeight(font()));
}

void TextField::drawContent(Canvas& canvas) const {
  const Rect b = bounds();
  if (background_) {
    canvas.drawImage(background_, Rect::make(0, 0, b.size.width, b.size.height));
  } else if (borderStyle == TextBorderStyle::RoundedRect) {
    canvas.fillRoundedRect(Rect::make(0, 0, b.size.width, b.size.height), style::radius::medium, style::color::surface);
    canvas.strokeRect(Rect::make(0, 0, b.size.width, b.size.height), style::color::fieldBorder, 1, style::radius::medium);
  } else if (borderStyle != TextBorderStyle::None) {
    canvas.strokeRect(Rect::make(0, 0, b.size.width, b.size.height), style::color::fieldBorder, 1);
  }
  const auto& metrics = TextMetrics::shared();
  const double lineHeight = metrics.lineHeight(font());
  const double visible = std::max(0.0, b.size.width - 2 * TextInset);
  const double caretX = isFirstResponder() ? caretOffset() : 0;
  const Point origin = textOrigin();
  canvas.save();
  canvas.clip(Rect::make(TextInset, 0, visible, b.size.height));
  if (text16().empty() && !placeholder().empty()) {
    canvas.drawText(placeholder(), font(), placeholderColor, origin);
  } else {
    canvas.drawText(displayText(), font(), enabled() ? textColor : textColor.withAlpha(0.5), origin);
  }
  if (!markedText().empty()) {
    // The composition is underlined where it will go.
    const double from = markedOffset();
    canvas.fillRect(Rect::make(origin.x + from, origin.y + lineHeight - 1, caretX - from, 1), textColor);
  }
  if (isFirstResponder()) drawCaret(canvas, *this, origin, caretX, lineHeight);
  canvas.restore();
}

void drawCaret(Canvas& canvas, const TextInput& input, Point origin, double caretX, double lineHeight) {
  const Range16 sel = input.selectedRange();
  if (sel.length > 0) {
    // The selection is drawn as a band from the caret to the end of the selection on the line.
    canvas.fillRect(Rect::make(origin.x + caretX, origin.y, 4, lineHeight), CaretColor.withAlpha(0.3));
  }
  canvas.fillRect(Rect::make(origin.x + caretX, origin.y, 2, lineHeight), CaretColor);
}

namespace {
// Sets out to the value named by the interface file's string; false with why when no name matches.
template <class T, std::size_t N>
bool pickByName(const std::pair<const char*, T> (&names)[N], const Value& value, T& out, std::string_view key, std::string& error) {
  for (const auto& [name, item] : names) {
    if (value.is_string() && value.get<std::string>() == name) {
      out = item;
      return true;
    }
  }
  error = "unknown " + std::string(key);
  return false;
}
}  // namespace

bool applyTextInputProperty(TextInput& input, std::string_view key, const Value& value, std::string& error, bool& handled) {
  handled = true;
  if (key == "text" || key == "placeholder") {
    if (!value.is_string()) {
      error = std::string(key) + " wants a text";
      return false;
    }
    if (key == "text") input.setText(value.get<std::string>());
    else input.setPlaceholder(value.get<std::string>());
    return true;
  }
  if (key == "keyboardType") {
    static const std::pair<const char*, KeyboardType> names[] = {
        {"default", KeyboardType::Default}, {"numberPad", KeyboardType::NumberPad}, {"phonePad", KeyboardType::PhonePad},
        {"emailAddress", KeyboardType::EmailAddress}, {"url", KeyboardType::URL}, {"asciiCapable", KeyboardType::ASCIICapable},
        {"numbersAndPunctuation", KeyboardType::NumbersAndPunctuation}};
    return pickByName(names, value, input.keyboardType, key, error);
  }
  if (key == "returnKeyType") {
    static const std::pair<const char*, ReturnKeyType> names[] = {
        {"default", ReturnKeyType::Default}, {"go", ReturnKeyType::Go}, {"next", ReturnKeyType::Next},
        {"search", ReturnKeyType::Search}, {"send", ReturnKeyType::Send}, {"done", ReturnKeyType::Done}, {"join", ReturnKeyType::Join}};
    return pickByName(names, value, input.returnKeyType, key, error);
  }
  if (key == "secureTextEntry" && value.is_boolean()) {
    input.setSecureTextEntry(value.get<bool>());
    return true;
  }
  if (key == "fontSize" && value.is_number()) {
    input.setFont(Font{value.get<double>(), input.font().bold});
    return true;
  }
  handled = false;
  return false;
}

bool TextField::applyProperty(std::string_view key, const Value& value, std::string& error) {
  bool handled = false;
  const bool ok = applyTextInputProperty(*this, key, value, error, handled);
  if (handled) return ok;
  if (key == "backgroundImage" && value.is_string()) {
    setBackground(Image::named(value.get<std::string>()));
    return true;
  }
  if (key == "borderStyle" && value.is_number_integer()) {
    borderStyle = static_cast<TextBorderStyle>(value.get<int>());
    return true;
  }
  return Control::applyProperty(key, value, error);
}

bool TextField::connectProperty(std::string_view property, const std::shared_ptr<Object>& target) {
  if (property != "delegate") return Control::connectProperty(property, target);
  auto typed = std::dynamic_pointer_cast<TextFieldDelegate>(target);
  if (!typed) return false;
  setDelegate(typed);
  return true;
}

}  // namespace zorva::ui
