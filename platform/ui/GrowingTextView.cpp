#include "platform/ui/GrowingTextView.h"

#include <algorithm>

#include "platform/ui/TextMetrics.h"
#include "platform/ui/TextView.h"

namespace zorva::ui {

// Listens to the inner text view for the growing view.
class GrowingTextView::Inner : public TextViewDelegate {
 public:
  explicit Inner(GrowingTextView& owner) : owner_(owner) {}
  bool textViewShouldBeginEditing(TextView&) override {
    auto d = owner_.delegate();
    return !d || d->growingTextViewShouldBeginEditing(owner_);
  }
  void textViewDidBeginEditing(TextView&) override {
    if (auto d = owner_.delegate()) d->growingTextViewDidBeginEditing(owner_);
  }
  void textViewDidEndEditing(TextView&) override {
    if (auto d = owner_.delegate()) d->growingTextViewDidEndEditing(owner_);
  }
  bool shouldChangeTextInRange(TextView&, Range16 range, std::string_view text) override {
    auto d = owner_.delegate();
    if (text == "\n" && d && d->growingTextViewShouldReturn(owner_).value_or(false)) return false;
    return !d || d->shouldChangeTextInRange(owner_, range, text);
  }
  void textViewDidChange(TextView&) override {
    owner_.refreshHeight();
    if (auto d = owner_.delegate()) d->growingTextViewDidChange(owner_);
  }

 private:
  GrowingTextView& owner_;
};

GrowingTextView::GrowingTextView() { setup(); }

GrowingTextView::GrowingTextView(Rect frame) : View(frame) { setup(); }

GrowingTextView::~GrowingTextView() = default;

void GrowingTextView::setup() {
  // The height given at creation is the one-line height; each more line adds a line's height.
  oneLineHeight_ = bounds().size.height;
  inner_ = std::make_shared<TextView>(Rect::make(0, 0, bounds().size.width, bounds().size.height));
  inner_->setFont(Font::system(15));
  inner_->showsHorizontalScrollIndicator = false;
  innerDelegate_ = std::make_shared<Inner>(*this);
  inner_->setDelegate(innerDelegate_);
  addSubview(inner_);
}

void GrowingTextView::setMinNumberOfLines(int lines) {
  minLines_ = std::max(1, lines);
  maxLines_ = std::max(maxLines_, minLines_);
  refreshHeight();
}

void GrowingTextView::setMaxNumberOfLines(int lines) {
  maxLines_ = std::max(minLines_, lines);
  refreshHeight();
}

double GrowingTextView::heightForLines(int lines) const {
  const double one = oneLineHeight_ > 0 ? oneLineHeight_ : inner_->heightForLines(1);
  return one + (lines - 1) * TextMetrics::shared().lineHeight(inner_->font());
}


std::string GrowingTextView::text() const { return inner_->text(); }

void GrowingTextView::setText(std::string_view utf8) {
  inner_->setText(utf8);
  refreshHeight();
}

Font GrowingTextView::font() const { return inner_->font(); }

void GrowingTextView::setFont(Font font) {
  inner_->setFont(font);
  refreshHeight();
}

void GrowingTextView::setReturnKeyType(int type) { inner_->returnKeyType = static_cast<ReturnKeyType>(type); }
bool GrowingTextView::hasText() const { return inner_->length16() > 0; }
Range16 GrowingTextView::selectedRange() const { return inner_->selectedRange(); }
void GrowingTextView::setSelectedRange(Range16 range) { inner_->setSelectedRange(range); }
bool GrowingTextView::becomeFirstResponder() { return inner_->focus(); }
bool GrowingTextView::resignFirstResponder() { return inner_->resignFirstResponder(); }

void GrowingTextView::setFrame(Rect frame) {
  if (!fitting_ && oneLineHeight_ <= 0) oneLineHeight_ = frame.size.height;
  View::setFrame(frame);
  if (inner_) inner_->setFrame(Rect::make(0, 0, frame.size.width, frame.size.height));
}

void GrowingTextView::refreshHeight() {
  if (fitting_ || !inner_) return;
  fitting_ = true;
  const int lines = std::clamp(inner_->numberOfLines(), minLines_, maxLines_);
  const double height = heightForLines(lines);
  const Rect now = frame();
  if (height != now.size.height) {
    auto keep = shared_from_this();
    if (auto d = delegate()) d->willChangeHeight(*this, height);
    setFrame(Rect::make(now.origin.x, now.origin.y, now.size.width, height));
    if (auto d = delegate()) d->didChangeHeight(*this, height);
  }
  inner_->showsVerticalScrollIndicator = inner_->numberOfLines() > maxLines_;
  fitting_ = false;
}

}  // namespace zorva::ui
