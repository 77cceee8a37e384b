#pragma once

// The model a rich text is laid out from: the segments of a text that are drawn by views
// (SegInfo) in a text (Spannable), and the line being filled by the layout (LineInfo). Indexes
// and lengths count UTF-16 code units; widths and positions are whole points, every measured size
// truncated toward zero. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

namespace zorva::ui {

class View;
class RichTextMeasure;

// Segment kinds.
inline constexpr std::int32_t kSegmentView = 1;
inline constexpr std::int32_t kSegmentVoice = 2;

// One segment of the text drawn by a view: it covers mStart to mEnd inclusive.
struct SegInfo {
  SegInfo(std::shared_ptr<View> data, std::int32_t start, std::int32_t end, std::int32_t type)
      : mData(std::move(data)), mStart(start), mEnd(end), mType(type) {}
  static SegInfo initWithData(std::shared_ptr<View> data, std::int32_t start, std::int32_t end, std::int32_t type) {
    return SegInfo(std::move(data), start, end, type);
  }
  std::shared_ptr<View> mData;
  std::int32_t mStart = 0;
  std::int32_t mEnd = 0;
  std::int32_t mType = kSegmentView;
};

// A text and the segments found in it, ordered by start.
class Spannable {
 public:
  explicit Spannable(std::u16string text) : mText(std::move(text)) {}

  // Inserts the segment before the first one whose start is at or after this start (so a new
  // segment goes in front of an existing one with the same start). Overlaps are not checked.
  void relplaceRangeWith(std::shared_ptr<View> view, std::int32_t start, std::int32_t end, std::int32_t type);

  const std::vector<SegInfo>& segments() const { return mSegArray; }
  const std::u16string& text() const { return mText; }
  void setText(std::u16string text) { mText = std::move(text); }

 private:
  std::vector<SegInfo> mSegArray;
  std::u16string mText;
};

// The line being filled during one layout pass.
class LineInfo {
 public:
  explicit LineInfo(std::int32_t maxWidth);
  // An empty line of that width whose top is 0.
  static std::unique_ptr<LineInfo> initWithWidth(std::int32_t maxWidth) { return std::make_unique<LineInfo>(maxWidth); }

  // A new empty line whose top is y; the previous line's views stay where they were put.
  void resetToLineWithHeight(std::int32_t y);
  [[nodiscard]] bool isFull() const { return mNextXPos >= mMaxWidth; }
  // Places the view at the line's end when it fits the free width, or always with force.
  bool addViewItem(const std::shared_ptr<View>& view, bool force);
  // How many leading code units of text fit into the free width: the longest prefix whose width
  // is not above it, never ending inside a surrogate pair; 0 when not even the first character
  // fits. Costs about 2·log2 of the answer measurements, none longer than twice the answer (the
  // layout measures through the run's prefix widths, RunPrefixMeasure).
  [[nodiscard]] std::int32_t fitText(std::u16string_view text, Font font, const RichTextMeasure& measure) const;
  // Aligns every view of the line to the line's bottom.
  void resetItemYPosition();

  [[nodiscard]] std::int32_t mLineWidth() const { return mNextXPos; }
  [[nodiscard]] std::int32_t mLineHeight() const { return mLineHeight_; }
  [[nodiscard]] std::int32_t restLineWidth() const { return mRestLineWidth; }
  [[nodiscard]] std::int32_t yPos() const { return mYPos; }
  [[nodiscard]] bool empty() const { return mItemArray.empty(); }

 private:
  std::vector<std::shared_ptr<View>> mItemArray;
  std::int32_t mLineHeight_ = 0;
  std::int32_t mNextXPos = 0;
  std::int32_t mRestLineWidth = 0;
  std::int32_t mMaxWidth = 0;
  std::int32_t mYPos = 0;
};

// A measured size cut to whole points.
[[nodiscard]] std::int32_t truncatedPoints(double value);

}  // namespace zorva::ui
