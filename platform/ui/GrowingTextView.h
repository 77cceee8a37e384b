#pragma once

// A text input that grows with its text between a minimum and a maximum number of lines (1 and 6
// by default) and scrolls inside beyond the maximum. The delegate hears will-change-height with
// the new height before the frame changes (so the owner can move its bar in the same step) and
// did-change-height after. The return key asks the delegate first: when it answers true, the key
// inserts no line break.

#include <memory>
#include <optional>

#include "platform/ui/View.h"

namespace zorva::ui {

class GrowingTextView;
class TextView;

class GrowingTextViewDelegate {
 public:
  virtual ~GrowingTextViewDelegate() = default;
  virtual bool growingTextViewShouldBeginEditing(GrowingTextView& /*view*/) { return true; }
  virtual void growingTextViewDidBeginEditing(GrowingTextView& /*view*/) {}
  virtual void growingTextViewDidEndEditing(GrowingTextView& /*view*/) {}
  virtual bool shouldChangeTextInRange(GrowingTextView& /*view*/, Range16 /*range*/, std::string_view /*text*/) { return true; }
  virtual void growingTextViewDidChange(GrowingTextView& /*view*/) {}
  virtual void willChangeHeight(GrowingTextView& /*view*/, double /*height*/) {}
  virtual void didChangeHeight(GrowingTextView& /*view*/, double /*height*/) {}
  // Nothing: the key inserts a line break. True: it does not (the owner sends instead).
  virtual std::optional<bool> growingTextViewShouldReturn(GrowingTextView& /*view*/) { return std::nullopt; }
};

class GrowingTextView : public View {
  ZORVA_UI_CLASS(GrowingTextView, View)
 public:
  GrowingTextView();
  explicit GrowingTextView(Rect frame);
  ~GrowingTextView() override;

  TextView& internalTextView() { return *inner_; }
  void setDelegate(std::weak_ptr<GrowingTextViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<GrowingTextViewDelegate> delegate() const { return delegate_.lock(); }

  void setMinNumberOfLines(int lines);
  void setMaxNumberOfLines(int lines);
  // The height for n lines: the one-line height (the frame's height at creation, else the text
  // view's own) plus a line's height for each further line.
  double heightForLines(int lines) const;

  std::string text() const;
  // Sets the text and fits the height (with the delegate's height calls).
  void setText(std::string_view utf8);
  Font font() const;
  void setFont(Font font);
  void setReturnKeyType(int type);
  bool hasText() const;
  Range16 selectedRange() const;
  void setSelectedRange(Range16 range);
  bool becomeFirstResponder();
  bool resignFirstResponder();

  void setFrame(Rect frame) override;
  // Fits the height to the text now.
  void refreshHeight();

 private:
  class Inner;
  void setup();
  std::shared_ptr<TextView> inner_;
  std::shared_ptr<Inner> innerDelegate_;
  std::weak_ptr<GrowingTextViewDelegate> delegate_;
  int minLines_ = 1;
  int maxLines_ = 6;
  bool fitting_ = false;
  double oneLineHeight_ = 0;
};

}  // namespace zorva::ui
