#include "platform/ui/TextInput.h"

#include <algorithm>
#include <cmath>

#include "platform/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/SystemServices.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"
#include "platform/ui/qt/WindowHost.h"

namespace zorva::ui {

using text::toUtf16;
using text::toUtf8;

namespace {
bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

TextInput::~TextInput() { Keyboard::shared().inputDestroyed(*this); }

std::string TextInput::text() const { return toUtf8(text_); }

void TextInput::setText(std::string_view utf8) {
  text_ = toUtf16(utf8);
  selection_ = Range16{length16(), 0};
  changed();
}

void TextInput::setSelectedRange(Range16 range) {
  const int n = length16();
  int start = std::clamp(range.location, 0, n);
  int end = std::clamp(range.location + std::max(0, range.length), start, n);
  // Never between the halves of a pair.
  if (start > 0 && start < n && isLow(text_[static_cast<std::size_t>(start)]) && isHigh(text_[static_cast<std::size_t>(start - 1)])) --start;
  if (end > 0 && end < n && isLow(text_[static_cast<std::size_t>(end)]) && isHigh(text_[static_cast<std::size_t>(end - 1)])) ++end;
  selection_ = Range16{start, end - start};
  changed();
}

bool TextInput::replaceRange(Range16 range, std::string_view utf8) {
  if (!editable()) return false;
  const Range16 saved = selection_;
  setSelectedRange(range);
  const Range16 clamped = selection_;
  selection_ = saved;
  if (!shouldChange(clamped, utf8)) return false;
  marked_.clear();
  const std::u16string insert = toUtf16(utf8);
  text_.replace(static_cast<std::size_t>(clamped.location), static_cast<std::size_t>(clamped.length), insert);
  selection_ = Range16{clamped.location + static_cast<int>(insert.size()), 0};
  changed();
  didChange();
  return true;
}

int TextInput::unitsBefore(int location) const {
  const auto at = static_cast<std::size_t>(location);
  if (at == 0 || at > text_.size()) return at == 0 ? 0 : 1;
  return at >= 2 && isLow(text_[at - 1]) && isHigh(text_[at - 2]) ? 2 : 1;
}

int TextInput::unitsAfter(int location) const {
  const auto at = static_cast<std::size_t>(location);
  if (at >= text_.size()) return 0;
  return at + 1 < text_.size() && isHigh(text_[at]) && isLow(text_[at + 1]) ? 2 : 1;
}

bool TextInput::handleKey(const KeyInput& key) {
  const Range16 sel = selection_;
  switch (key.kind) {
    case KeyInput::Kind::Text:
      if (key.fromInputMethod) setMarkedText({});
      // The on-screen keys type what they show (a screen may make one a "." key); a physical
      // keyboard types only what the field's keyboard type offers.
      return !key.text.empty() && (key.onScreenKey || acceptsTyped(key.text)) && replaceRange(sel, key.text);
    case KeyInput::Kind::Preedit:
      setMarkedText(key.text);
      return true;
    case KeyInput::Kind::SelectAll:
      setSelectedRange(Range16{0, length16()});
      return true;
    case KeyInput::Kind::Copy:
    case KeyInput::Kind::Cut: {
      // A password is never copied out of its field.
      if (sel.length == 0 || secure_) return false;
      Pasteboard::general().setString(toUtf8(std::u16string_view(text_).substr(static_cast<std::size_t>(sel.location),
                                                                                static_cast<std::size_t>(sel.length))));
      return key.kind == KeyInput::Kind::Copy || replaceRange(sel, "");
    }
    case KeyInput::Kind::Paste: {
      const std::string pasted = Pasteboard::general().string();
      return !pasted.empty() && acceptsTyped(pasted) && replaceRange(sel, pasted);
    }
    case KeyInput::Kind::Backspace: {
      if (sel.length > 0) return replaceRange(sel, "");
      if (sel.location == 0) return false;
      const int width = unitsBefore(sel.location);
      return replaceRange(Range16{sel.location - width, width}, "");
    }
    case KeyInput::Kind::DeleteForward: {
      if (sel.length > 0) return replaceRange(sel, "");
      if (sel.location >= length16()) return false;
      return replaceRange(Range16{sel.location, unitsAfter(sel.location)}, "");
    }
    case KeyInput::Kind::Return:
      returnKey();
      return true;
    case KeyInput::Kind::Escape:
      // Puts the keyboard away, unless the input's delegate keeps the focus.
      return owner_.resignFirstResponder();
    case KeyInput::Kind::Left:
      setSelectedRange(Range16{sel.length > 0 ? sel.location : sel.location - unitsBefore(sel.location), 0});
      return true;
    case KeyInput::Kind::Right:
      setSelectedRange(Range16{sel.length > 0 ? sel.end() : sel.location + unitsAfter(sel.location), 0});
      return true;
    case KeyInput::Kind::Home:
    case KeyInput::Kind::Up:
      setSelectedRange(Range16{0, 0});
      return true;
    case KeyInput::Kind::End:
    case KeyInput::Kind::Down:
      setSelectedRange(Range16{length16(), 0});
      return true;
    default:
      return false;
  }
}

void TextInput::setMarkedText(std::string text) {
  if (text == marked_) return;
  marked_ = std::move(text);
  changed();
}

bool TextInput::acceptsTyped(std::string_view typed) const {
  const auto allowed = [&](char c) {
    if (c >= '0' && c <= '9') return true;
    return keyboardType == KeyboardType::PhonePad && (c == '+' || c == '*' || c == '#');
  };
  if (keyboardType != KeyboardType::NumberPad && keyboardType != KeyboardType::PhonePad) return true;
  return std::all_of(typed.begin(), typed.end(), allowed);
}

Rect TextInput::caretRect() const {
  const double lineHeight = TextMetrics::shared().lineHeight(font_);
  return Rect::make(caretOffset(), (owner_.bounds().size.height - lineHeight) / 2, 2, lineHeight);
}

int TextInput::locationNearOffset(double x) const {
  int best = 0;
  double bestDistance = std::abs(x);
  for (int at = 0; at < length16();) {
    at += unitsAfter(at);
    const std::size_t dots = static_cast<std::size_t>(std::count_if(text_.begin(), text_.begin() + at, [](char16_t c) { return !isLow(c); }));
    const std::string prefix = secure_ ? displayText().substr(0, dots * 3) : toUtf8(std::u16string_view(text_).substr(0, static_cast<std::size_t>(at)));
    const double distance = std::abs(TextMetrics::shared().width(prefix, font_) - x);
    if (distance < bestDistance) {
      best = at;
      bestDistance = distance;
    }
  }
  return best;
}

void TextInput::setPlaceholder(std::string text) {
  placeholder_ = std::move(text);
  changed();
}

void TextInput::setFont(Font font) {
  font_ = font;
  changed();
}

void TextInput::setSecureTextEntry(bool secure) {
  secure_ = secure;
  changed();
}

void TextInput::reloadInputViews() { Keyboard::shared().inputReloaded(*this); }

bool TextInput::isEditing() const { return owner_.isFirstResponder(); }

bool TextInput::focus() {
  Keyboard& keyboard = Keyboard::shared();
  TextInput* current = textInputOf(Application::shared().firstResponder());
  if (current == this) return true;
  keyboard.handingOver = current != nullptr && canTakeFocus();
  const bool ok = owner_.becomeFirstResponder();
  keyboard.handingOver = false;
  // The old input let go but this one did not take the focus: the keyboard goes.
  if (!ok && current != nullptr && !current->isEditing()) keyboard.inputEnded(*current);
  return ok;
}

void TextInput::beganEditing() { Keyboard::shared().inputBegan(*this); }

void TextInput::endedEditing() {
  setMarkedText({});
  Keyboard::shared().inputEnded(*this);
}

std::string TextInput::displayText() const {
  if (!secure_) {
    if (marked_.empty()) return toUtf8(text_);
    const auto at = static_cast<std::size_t>(selection_.location);
    return toUtf8(std::u16string_view(text_).substr(0, at)) + marked_ + toUtf8(std::u16string_view(text_).substr(at));
  }
  std::string dots;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (!isLow(text_[i])) dots += "●";
  }
  return dots;
}

double TextInput::markedOffset() const {
  const auto upTo = static_cast<std::size_t>(selection_.location);
  if (secure_) {
    const auto dots = std::count_if(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(upTo), [](char16_t c) { return !isLow(c); });
    return TextMetrics::shared().width(displayText().substr(0, static_cast<std::size_t>(dots) * 3), font_);
  }
  return TextMetrics::shared().width(toUtf8(std::u16string_view(text_).substr(0, upTo)), font_);
}

double TextInput::caretOffset(double /*limitWidth*/) const {
  if (secure_ || marked_.empty()) return markedOffset();
  return markedOffset() + TextMetrics::shared().width(marked_, font_);
}

std::size_t TextInput::caretByte() const {
  return toUtf8(std::u16string_view(text_).substr(0, static_cast<std::size_t>(selection_.location))).size();
}

void TextInput::changed() {
  owner_.setNeedsDisplay();
  owner_.setNeedsLayout();
}

TextInput* textInputOf(Responder* responder) { return dynamic_cast<TextInput*>(responder); }

bool handleKeyInput(Responder& firstResponder, const KeyInput& key) {
  TextInput* input = textInputOf(&firstResponder);
  if (input != nullptr) return input->handleKey(key);
  if (key.kind != KeyInput::Kind::Escape) return false;
  for (Responder* responder = &firstResponder; responder != nullptr; responder = responder->nextResponder())
    if (responder->escapePressed()) return true;
  return false;
}

}  // namespace zorva::ui
