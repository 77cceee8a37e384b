#include "widgets/UIPlaceHolderTextView.h"

#include "platform/NotificationCenter.h"

namespace zorva::ui {

UIPlaceHolderTextView::UIPlaceHolderTextView() { observe(); }

UIPlaceHolderTextView::UIPlaceHolderTextView(Rect frame) : TextView(frame) { observe(); }

UIPlaceHolderTextView::~UIPlaceHolderTextView() { NotificationCenter::defaultCenter().removeObserver(this); }

void UIPlaceHolderTextView::observe() {
  NotificationCenter::defaultCenter().addObserver(this, TextViewTextDidChangeNotification, nullptr,
                                                  [this](const Notification&) { textChanged(); });
}

void UIPlaceHolderTextView::setText(std::string_view utf8) {
  TextView::setText(utf8);
  textChanged();
}

void UIPlaceHolderTextView::textChanged() {
  if (placeholder().empty()) return;
  if (View* label = viewWithTag(PlaceholderTag)) label->setAlpha(text().empty() ? 1 : 0);
}

void UIPlaceHolderTextView::drawRect(Canvas& canvas, Rect rect) {
  if (!placeholder().empty()) {
    if (!label_) {
      label_ = std::make_shared<Label>(Rect::make(8, 8, bounds().size.width - 16, 0));
      label_->setLineBreakMode(LineBreak::WordWrap);
      label_->setNumberOfLines(0);
      label_->setFont(font());
      label_->setBackgroundColor(Color::clear());
      label_->setTextColor(placeholderColor);
      label_->setAlpha(0);
      label_->setTag(PlaceholderTag);
      addSubview(label_);
    }
    label_->setText(placeholder());
    label_->sizeToFit();
    sendSubviewToBack(label_.get());
    if (text().empty()) label_->setAlpha(1);
  }
  TextView::drawRect(canvas, rect);
}

}  // namespace zorva::ui
