#pragma once

// A multi-line, scrolling text input. The return key inserts a line break through the same edit
// path (a delegate that vetoes "\n" turns it into a send key). Subclasses may override the content
// inset and offset setters, which the view itself goes through.

#include <memory>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"

namespace zorva::ui {

class TextView;

inline constexpr const char* TextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* TextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* TextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

class TextViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(TextView& /*view*/) { return true; }
  virtual void textViewDidBeginEditing(TextView& /*view*/) {}
  virtual bool textViewShouldEndEditing(TextView& /*view*/) { return true; }
  virtual void textViewDidEndEditing(TextView& /*view*/) {}
  virtual bool shouldChangeTextInRange(TextView& /*view*/, Range16 /*range*/, std::string_view /*replacement*/) {
    return true;
  }
  virtual void textViewDidChange(TextView& /*view*/) {}
};

class TextView : public ScrollView, public TextInput {
  ZORVA_UI_CLASS(TextView, ScrollView)
 public:
  TextView();
  explicit TextView(Rect frame);
  ~TextView() override;

  void setDelegate(std::weak_ptr<TextViewDelegate> delegate);
  std::shared_ptr<TextViewDelegate> textViewDelegate() const { return delegate_.lock(); }

  void setEditable(bool editable) { editable_ = editable; }
  // Space between the bounds and the text.
  static constexpr double TextInset = 8;

  // The lines the text takes at the current width (at least one; a trailing line break starts a line).
  int numberOfLines() const;
  // The height of the text with n lines, insets included.
  double heightForLines(int lines) const;

  void setText(std::string_view utf8) override;
  bool canBecomeFirstResponder() const override;
  bool canResignFirstResponder() const override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void layoutSubviews() override;
  void drawContent(Canvas& canvas) const override;
  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;
  bool connectProperty(std::string_view property, const std::shared_ptr<Object>& target) override;

 protected:
  bool shouldChange(Range16 range, std::string_view replacement) override;
  void didChange() override;
  void returnKey() override;
  bool editable() const override { return editable_; }
  bool canTakeFocus() const override { return canBecomeFirstResponder(); }
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

 private:
  void fitContent();
  std::weak_ptr<TextViewDelegate> delegate_;
  bool editable_ = true;
};

}  // namespace zorva::ui
