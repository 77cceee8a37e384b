#include "widgets/richtext/RichTextModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/View.h"
#include "widgets/richtext/RichTextMeasure.h"

namespace zorva::ui {

std::int32_t truncatedPoints(double value) {
  if (!std::isfinite(value)) return 0;
  constexpr double kLimit = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::trunc(value), -kLimit, kLimit));
}

void Spannable::relplaceRangeWith(std::shared_ptr<View> view, std::int32_t start, std::int32_t end, std::int32_t type) {
  const auto at = std::find_if(mSegArray.begin(), mSegArray.end(), [start](const SegInfo& s) { return s.mStart >= start; });
  mSegArray.insert(at, SegInfo::initWithData(std::move(view), start, end, type));
}

LineInfo::LineInfo(std::int32_t maxWidth) : mMaxWidth(maxWidth) { resetToLineWithHeight(0); }

void LineInfo::resetToLineWithHeight(std::int32_t y) {
  mItemArray.clear();
  mLineHeight_ = 0;
  mNextXPos = 0;
  mYPos = y;
  mRestLineWidth = mMaxWidth;
}

bool LineInfo::addViewItem(const std::shared_ptr<View>& view, bool force) {
  const Rect frame = view->frame();
  const std::int32_t w = truncatedPoints(frame.size.width);
  if (w > mRestLineWidth && !force) return false;
  mItemArray.push_back(view);
  mRestLineWidth -= w;
  const std::int32_t h = truncatedPoints(frame.size.height);
  view->setFrame(Rect::make(mNextXPos, 0, w, h));
  mNextXPos += w;
  mLineHeight_ = std::max(mLineHeight_, h);
  return true;
}

void LineInfo::resetItemYPosition() {
  for (const auto& view : mItemArray) {
    const Rect frame = view->frame();
    const std::int32_t x = truncatedPoints(frame.origin.x);
    const std::int32_t w = truncatedPoints(frame.size.width);
    const std::int32_t h = truncatedPoints(frame.size.height);
    view->setFrame(Rect::make(x, mYPos + mLineHeight_ - h, w, h));
  }
}

namespace {

// A prefix never ends between the two halves of a surrogate pair.
std::size_t pairBoundary(std::u16string_view text, std::size_t k) {
  if (k > 0 && k < text.size() && text[k - 1] >= 0xD800 && text[k - 1] <= 0xDBFF && text[k] >= 0xDC00 && text[k] <= 0xDFFF)
    return k - 1;
  return k;
}

}  // namespace

std::int32_t LineInfo::fitText(std::u16string_view text, Font font, const RichTextMeasure& measure) const {
  const auto n = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
  const std::int32_t free = mRestLineWidth;
  if (n == 0 || free < 0) return 0;
  const auto boundary = [&](std::int32_t k) {
    return static_cast<std::int32_t>(pairBoundary(text, static_cast<std::size_t>(k)));
  };
  const auto fits = [&](std::int32_t k) {
    const std::int32_t cut = boundary(k);
    return truncatedPoints(measure.size(text.substr(0, static_cast<std::size_t>(cut)), font).width) <= free;
  };
  // Gallop up from one character, so a long run is never measured whole for a short line.
  std::int32_t lo = 0;
  std::int32_t hi = 0;
  for (std::int64_t probe = 1;; probe *= 2) {
    const auto k = static_cast<std::int32_t>(std::min<std::int64_t>(probe, n));
    if (!fits(k)) {
      hi = k;
      break;
    }
    lo = k;
    if (k == n) return n;
  }
  while (hi - lo > 1) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid;
  }
  return boundary(lo);
}

}  // namespace zorva::ui
