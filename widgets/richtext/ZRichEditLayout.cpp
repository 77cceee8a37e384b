// The layout pass of the rich-text view: segments' views and runs of characters are placed in
// lines no wider than the maximum width; lines are bottom-aligned and follow each other without
// spacing. Every pass ends: a character wider than a whole line stands alone on its line.
#include <algorithm>
#include <cmath>

#include "foundation/text/ChatMarkup.h"
#include "platform/Text.h"
#include "platform/ui/Label.h"
#include "widgets/richtext/LinkViews.h"
#include "widgets/richtext/RichTextMeasure.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::ui {

namespace {

constexpr Color kLinkColor = Color::rgb(0.345, 0.482, 0.804, 1.0);
constexpr Color kPlainColor = Color::rgb(0.18, 0.18, 0.18, 1.0);
constexpr std::u16string_view kSocialOpening = u"[dyurl]";
constexpr std::u16string_view kSocialClosing = u"[/dyurl]";

bool isNewline(char16_t unit) {
  return (unit >= 0x000A && unit <= 0x000D) || unit == 0x0085 || unit == 0x2028 || unit == 0x2029;
}

std::size_t firstNewline(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isNewline(text[i])) return i;
  }
  return std::u16string_view::npos;
}

// Units of the first character (2 for a surrogate pair).
std::int32_t firstCharacterLength(std::u16string_view text) {
  if (text.size() >= 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) return 2;
  return text.empty() ? 0 : 1;
}

std::vector<TextRange> rangesIn(std::u16string_view run, bool social) {
  const std::string utf8 = text::toUtf8(run);
  if (!social) return Utils::getUrlFromString(utf8);
  return Utils::parseSocialmsgTag(utf8).value_or(std::vector<TextRange>{});
}

}  // namespace

void ZRichEdit::layout(const Spannable& span) {
  const RichTextMeasure& measure = measure_ ? *measure_ : RichTextMeasure::platform();
  if (!measure_) measure_ = &measure;
  mLineInfo = LineInfo::initWithWidth(mMaxWidth);
  const std::u16string_view text = span.text();
  const auto length = static_cast<std::int32_t>(text.size());

  std::int32_t pos = 0;
  for (const SegInfo& segment : span.segments()) {
    // A segment inside one already drawn (a smiley code in a picture's address) is dropped; a tail
    // view after the last character always follows.
    if (segment.mStart < 0 || (segment.mStart < pos && segment.mStart < length)) continue;
    if (segment.mStart > pos) {
      const auto end = std::min(segment.mStart, length);
      if (end > pos) processTextWithUrl(text.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(end - pos)));
    }
    addSubview(segment.mData);
    processView(segment.mData);
    pos = std::max(pos, segment.mEnd + 1);
  }
  if (pos < length) processTextWithUrl(text.substr(static_cast<std::size_t>(pos)));
  if (!mLineInfo->isFull()) moveToNextLine();
  mLineInfo.reset();
  setFrame(Rect::make(mX, mY, mWidth, mHeight));
}

void ZRichEdit::processTextWithUrl(std::u16string_view run) {
  const bool social = (mFeature & kSocialLinks) != 0;
  if (!social && !(mFeature & kWebLinks)) {
    processText(run, std::nullopt);
    return;
  }
  std::size_t cursor = 0;
  for (const TextRange& range : rangesIn(run, social)) {
    if (range.location < cursor || range.location + range.length > run.size()) continue;
    if (range.location > cursor) processText(run.substr(cursor, range.location - cursor), std::nullopt);
    const std::u16string_view matched = run.substr(range.location, range.length);
    if (social)
      processSocialMsgTag(matched);
    else
      processText(matched, text::toUtf8(matched));
    cursor = range.location + range.length;
  }
  if (cursor < run.size()) processText(run.substr(cursor), std::nullopt);
}

void ZRichEdit::processSocialMsgTag(std::u16string_view tag) {
  const std::size_t d = tag.find(u'$');
  if (d == std::u16string_view::npos || d + 1 >= tag.size()) return;
  if (d < kSocialOpening.size() || tag.size() < d + kSocialClosing.size()) return;
  const std::u16string_view title = tag.substr(kSocialOpening.size(), d - kSocialOpening.size());
  const std::string link = text::toUtf8(tag.substr(d, tag.size() - kSocialClosing.size() - d));
  // A secure page address is a link too: the link label opens it as a web page like "http://" (how
  // secure addresses open is this client's choice).
  const bool opens = link.find("zorva://") != std::string::npos || link.find("http://") != std::string::npos ||
                     link.find("https://") != std::string::npos;
  if (opens) processText(title, link);
}

void ZRichEdit::processText(std::u16string_view run, const std::optional<std::string>& url) {
  // The run is shaped once; each line's fit measures the rest's prefixes from its prefix widths
  // (reading a few of them), and each label takes its width from them (rounded up, as a single
  // measurement is).
  const PrefixWidths widths = measure_->prefixWidths(run, mFont);
  const auto widthOf = [&](std::size_t from, std::size_t to) { return std::ceil(widths[to] - widths[from] - 1e-6); };
  std::size_t pos = 0;
  while (pos < run.size()) {
    const std::u16string_view rest = run.substr(pos);
    std::int32_t n = mLineInfo->fitText(rest, mFont, RunPrefixMeasure(run, widths, pos, *measure_, mFont));
    // A character wider than a whole line still has to go somewhere: alone on an empty line.
    if (n == 0 && mLineInfo->empty()) n = firstCharacterLength(rest);
    const std::size_t b = firstNewline(rest);
    if (b != std::u16string_view::npos && b < static_cast<std::size_t>(n)) {
      mLineInfo->addViewItem(addTextView(rest.substr(0, b), url, widthOf(pos, pos + b)), true);
      pos += b + 1;
      moveToNextLine();
      continue;
    }
    mLineInfo->addViewItem(addTextView(rest.substr(0, static_cast<std::size_t>(n)), url, widthOf(pos, pos + n)), true);
    pos += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < rest.size() || mLineInfo->isFull()) moveToNextLine();
  }
}

std::shared_ptr<View> ZRichEdit::addTextView(std::u16string_view text, const std::optional<std::string>& url,
                                             double width) {
  std::shared_ptr<Label> label;
  if (url) {
    label = std::make_shared<UIUrlLabel>(*url);
    label->setTextColor(kLinkColor);
  } else if (!mSpareLabels.empty()) {
    label = std::move(mSpareLabels.back());
    mSpareLabels.pop_back();
    label->setTextColor(mTextColor.value_or(kPlainColor));
  } else {
    label = std::make_shared<Label>();
    label->setTextColor(mTextColor.value_or(kPlainColor));
  }
  label->setBackgroundColor(Color::clear());
  label->setFont(mFont);
  label->setNumberOfLines(0);
  label->setLineBreakMode(LineBreak::CharacterWrap);
  label->setText(text::toUtf8(text));
  // The line height (an empty run measures nothing).
  label->setFrame(Rect::make(0, 0, std::max(0.0, width), measure_->size(u" ", mFont).height));
  addSubview(label);
  return label;
}

void ZRichEdit::processView(const std::shared_ptr<View>& view) {
  if (!mLineInfo->addViewItem(view, false)) {
    moveToNextLine();
    if (truncatedPoints(view->frame().size.width) <= mMaxWidth) {
      mLineInfo->addViewItem(view, false);
    } else {
      mLineInfo->addViewItem(view, true);
      moveToNextLine();
    }
  }
  if (mLineInfo->isFull()) moveToNextLine();
}

void ZRichEdit::moveToNextLine() {
  mLineInfo->resetItemYPosition();
  mWidth = std::max(mWidth, mLineInfo->mLineWidth());
  mHeight += mLineInfo->mLineHeight();
  mLineInfo->resetToLineWithHeight(mHeight);
}

}  // namespace zorva::ui
