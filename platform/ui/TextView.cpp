#include "platform/ui/TextView.h"

#include "platform/NotificationCenter.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMetrics.h"

namespace zorva::ui {

namespace {
// The lines of each paragraph, laid out at width; an empty paragraph is one empty line.
std::vector<TextLine> layout(const std::string& text, Font font, double width) {
  std::vector<TextLine> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    auto lines = paragraph.empty() ? std::vector<TextLine>{} : TextMetrics::shared().lines(paragraph, font, width, LineBreak::WordWrap, 0);
    if (lines.empty()) lines.push_back(TextLine{0, 0, {}, 0});
    for (auto& line : lines) {
      line.start += start;
      out.push_back(std::move(line));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}
}  // namespace

TextView::TextView() : TextInput(static_cast<View&>(*this)) { setBackgroundColor(Color::white()); }

TextView::TextView(Rect frame) : ScrollView(frame), TextInput(static_cast<View&>(*this)) {
  setBackgroundColor(Color::white());
  setFont(Font::system(12));
}

TextView::~TextView() = default;

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

int TextView::numberOfLines() const {
  return static_cast<int>(layout(displayText(), font(), std::max(1.0, bounds().size.width - 2 * TextInset)).size());
}

double TextView::heightForLines(int lines) const {
  return lines * TextMetrics::shared().lineHeight(font()) + 2 * TextInset;
}

void TextView::setText(std::string_view utf8) {
  TextInput::setText(utf8);
  fitContent();
}

void TextView::fitContent() {
  setContentSize(Size{bounds().size.width, heightForLines(numberOfLines())});
}

void TextView::layoutSubviews() {
  ScrollView::layoutSubviews();
  fitContent();
}

bool TextView::canBecomeFirstResponder() const {
  if (!editable_ || hidden()) return false;
  auto d = textViewDelegate();
  return !d || d->textViewShouldBeginEditing(const_cast<TextView&>(*this));
}

bool TextView::canResignFirstResponder() const {
  auto d = textViewDelegate();
  return !d || d->textViewShouldEndEditing(const_cast<TextView&>(*this));
}

void TextView::didBecomeFirstResponder() {
  auto keep = shared_from_this();
  if (auto d = textViewDelegate()) d->textViewDidBeginEditing(*this);
  NotificationCenter::defaultCenter().post(TextViewTextDidBeginEditingNotification, this);
  beganEditing();
  setNeedsDisplay();
}

void TextView::didResignFirstResponder() {
  auto keep = shared_from_this();
  if (auto d = textViewDelegate()) d->textViewDidEndEditing(*this);
  NotificationCenter::defaultCenter().post(TextViewTextDidEndEditingNotification, this);
  endedEditing();
  setNeedsDisplay();
}

bool TextView::shouldChange(Range16 range, std::string_view replacement) {
  auto d = textViewDelegate();
  return !d || d->shouldChangeTextInRange(*this, range, replacement);
}

void TextView::didChange() {
  auto keep = shared_from_this();
  fitContent();
  // Keep the caret's line in view.
  const double lineHeight = TextMetrics::shared().lineHeight(font());
  const auto lines = layout(displayText(), font(), std::max(1.0, bounds().size.width - 2 * TextInset));
  const std::size_t caret = caretByte();
  std::size_t caretLine = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].start <= caret) caretLine = i;
  }
  scrollRectToVisible(Rect::make(0, TextInset + caretLine * lineHeight, 1, lineHeight + TextInset), false);
  if (auto d = textViewDelegate()) d->textViewDidChange(*this);
  NotificationCenter::defaultCenter().post(TextViewTextDidChangeNotification, this);
}

void TextView::returnKey() { replaceRange(selectedRange(), "\n"); }

void TextView::touchesEnded(const TouchSet& touches, const Event& event) {
  if (!isDragging() && editable_) {
    focus();
    return;
  }
  ScrollView::touchesEnded(touches, event);
}

void TextView::drawContent(Canvas& canvas) const {
  const double lineHeight = TextMetrics::shared().lineHeight(font());
  const std::string shown = displayText();
  const auto lines = layout(shown, font(), std::max(1.0, bounds().size.width - 2 * TextInset));
  const std::size_t caret = caretByte();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Point origin{TextInset, TextInset + static_cast<double>(i) * lineHeight};
    canvas.drawText(lines[i].text, font(), textColor, origin);
    const bool caretHere = caret >= lines[i].start && (i + 1 == lines.size() || caret < lines[i + 1].start);
    if (isFirstResponder() && caretHere) {
      const double x = TextMetrics::shared().width(shown.substr(lines[i].start, caret - lines[i].start), font());
      drawCaret(canvas, *this, origin, x, lineHeight);
    }
  }
}

bool TextView::applyProperty(std::string_view key, const Value& value, std::string& error) {
  bool handled = false;
  const bool ok = applyTextInputProperty(*this, key, value, error, handled);
  if (handled) return ok;
  if (key == "editable" && value.is_boolean()) {
    editable_ = value.get<bool>();
    return true;
  }
  return ScrollView::applyProperty(key, value, error);
}

bool TextView::connectProperty(std::string_view property, const std::shared_ptr<Object>& target) {
  if (property == "delegate") {
    if (auto typed = std::dynamic_pointer_cast<TextViewDelegate>(target)) {
      setDelegate(typed);
      return true;
    }
  }
  return ScrollView::connectProperty(property, target);
}

}  // namespace zorva::ui
