#pragma once

// A text view that shows a grey placeholder while its text is empty. The placeholder label is
// made on the first drawing with a placeholder, and shown or hidden as text views change.

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

namespace zorva::ui {

class UIPlaceHolderTextView : public TextView {
  ZORVA_UI_CLASS(UIPlaceHolderTextView, TextView)
 public:
  static constexpr int PlaceholderTag = 999;

  UIPlaceHolderTextView();
  explicit UIPlaceHolderTextView(Rect frame);
  ~UIPlaceHolderTextView() override;

  Color placeholderColor = Color::rgb(2.0 / 3, 2.0 / 3, 2.0 / 3);  // light grey
  // The label, once a drawing made it.
  Label* placeHolderLabel() const { return label_.get(); }

  void setText(std::string_view utf8) override;
  // Any text view's text changed (the notification, from every text view).
  void textChanged();
  void drawRect(Canvas& canvas, Rect rect) override;

 private:
  void observe();
  std::shared_ptr<Label> label_;
};

}  // namespace zorva::ui
