#include "platform/ui/TextMetrics.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/ui/qt/QtInterop.h"

namespace zorva::ui {

namespace {

constexpr const char* kFamily = "WenQuanYi Micro Hei";
constexpr const char* kFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct CachedFont {
  int pixels;
  bool bold;
  QFont font;
  QFontMetricsF metrics;
};

void ensureFamily() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  if (QFontDatabase::families().contains(QString::fromLatin1(kFamily))) return;
  if (QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile)) < 0) {
    std::fprintf(stderr, "zorva: the font \"%s\" is not installed (package fonts-wqy-microhei); text uses Qt's default\n",
                 kFamily);
  }
}

const CachedFont& cached(Font font) {
  // Sizes are whole pixels: one point of the model is one pixel at scale 1.
  const int pixels = std::max(1, static_cast<int>(std::lround(font.size)));
  static std::vector<std::unique_ptr<CachedFont>> fonts;
  for (const auto& entry : fonts) {
    if (entry->pixels == pixels && entry->bold == font.bold) return *entry;
  }
  ensureFamily();
  QFont qfont{QString::fromLatin1(kFamily)};
  qfont.setPixelSize(pixels);
  qfont.setBold(font.bold);
  // Unhinted advances do not depend on the window's scale, so what is measured is what is drawn.
  qfont.setHintingPreference(QFont::PreferNoHinting);
  qfont.setStyleStrategy(QFont::PreferAntialias);
  fonts.push_back(std::make_unique<CachedFont>(CachedFont{pixels, font.bold, qfont, QFontMetricsF(qfont)}));
  return *fonts.back();
}

bool isBreak(QChar c) { return c == QChar::LineSeparator || c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; }

// Bytes of UTF-8 before each UTF-16 position of the text.
std::vector<std::size_t> utf8Offsets(const QString& text) {
  std::vector<std::size_t> offsets(static_cast<std::size_t>(text.size()) + 1, 0);
  std::size_t bytes = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    offsets[static_cast<std::size_t>(i)] = bytes;
    const char16_t unit = text[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      offsets[static_cast<std::size_t>(i) + 1] = bytes;
      bytes += 4;
      ++i;
    } else {
      bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    }
  }
  offsets.back() = bytes;
  return offsets;
}

QString chopTrailing(QString text) {
  qsizetype end = text.size();
  while (end > 0 && (text[end - 1].isSpace() || isBreak(text[end - 1]))) --end;
  text.truncate(end);
  return text;
}

struct Broken {
  qsizetype start;
  qsizetype length;
  double natural;  // the layout's width of the line, which decided where it breaks
};

// Qt's line breaking of the whole text at the given width (no limit when width <= 0).
std::vector<Broken> breakLines(const QString& text, const CachedFont& font, double width, LineBreak mode) {
  QString prepared = text;
  for (auto& c : prepared) {
    if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) c = QChar::LineSeparator;
  }
  QTextLayout layout(prepared, font.font);
  QTextOption option;
  option.setWrapMode(width <= 0                          ? QTextOption::NoWrap
                     : mode == LineBreak::CharacterWrap ? QTextOption::WrapAnywhere
                                                        : QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  std::vector<Broken> lines;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width <= 0 ? 1e9 : width);
    const qsizetype start = line.textStart(), length = line.textLength();
    const double natural = line.naturalTextWidth();
    lines.push_back(Broken{start, length, natural});
  }
  layout.endLayout();
  return lines;
}

QString elide(const QFontMetricsF& metrics, const QString& text, double width, LineBreak mode) {
  const Qt::TextElideMode elideMode = mode == LineBreak::TruncateHead     ? Qt::ElideLeft
                                      : mode == LineBreak::TruncateMiddle ? Qt::ElideMiddle
                                                                          : Qt::ElideRight;
  return metrics.elidedText(text, elideMode, width);
}

}  // namespace

namespace qt {

const QFont& font(Font font) { return cached(font).font; }
const QFontMetricsF& metrics(Font font) { return cached(font).metrics; }

}  // namespace qt

const TextMetrics& TextMetrics::shared() {
  static const TextMetrics metrics;
  return metrics;
}

double TextMetrics::width(std::string_view utf8, Font font) const {
  if (utf8.empty()) return 0;
  QString text = qt::string(utf8);
  for (auto& c : text) {
    if (isBreak(c)) c = u' ';
  }
  return cached(font).metrics.horizontalAdvance(qt::drawable(text));
}

PrefixWidths::PrefixWidths(std::size_t length, std::function<double(std::size_t)> measure)
    : measure_(std::move(measure)), widths_(length + 1, 0.0), known_(length + 1, false) {
  known_[0] = true;
}

PrefixWidths::PrefixWidths(std::vector<double> widths) : widths_(std::move(widths)), known_(widths_.size(), true) {}

double PrefixWidths::operator[](std::size_t position) const {
  if (!known_[position]) {
    widths_[position] = measure_(position);
    known_[position] = true;
  }
  return widths_[position];
}

PrefixWidths TextMetrics::prefixWidths(std::u16string_view utf16, Font font) const {
  if (utf16.empty()) return PrefixWidths(std::vector<double>{0.0});
  QString text(reinterpret_cast<const QChar*>(utf16.data()), static_cast<qsizetype>(utf16.size()));
  for (auto& c : text) {
    if (isBreak(c)) c = u' ';
  }
  // One shaping of the whole run; a prefix's advance is the caret's place after it on the line.
  auto layout = std::make_shared<QTextLayout>(text, cached(font).font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout->setTextOption(option);
  // Kept after the layout, or every caret query would shape the run again.
  layout->setCacheEnabled(true);
  layout->beginLayout();
  const QTextLine line = layout->createLine();
  layout->endLayout();
  if (!line.isValid()) return PrefixWidths(std::vector<double>(utf16.size() + 1, 0.0));
  return PrefixWidths(utf16.size(), [layout](std::size_t position) {
    return layout->lineAt(0).cursorToX(static_cast<int>(position));
  });
}

double TextMetrics::lineHeight(Font font) const { return cached(font).metrics.height(); }

double TextMetrics::ascent(Font font) const { return cached(font).metrics.ascent(); }

Size TextMetrics::size(std::string_view utf8, Font font) const {
  if (utf8.empty()) return Size{};
  return Size{std::ceil(width(utf8, font)), std::ceil(lineHeight(font))};
}

Size TextMetrics::size(std::string_view utf8, Font font, Size limit, LineBreak mode) const {
  if (utf8.empty()) return Size{};
  const CachedFont& f = cached(font);
  const double line = f.metrics.height();
  // Only the lines' count and the layout's widths are needed (the widths that decided the breaks,
  // so the text breaks the same way again in a box this wide): no line's text is built.
  const auto broken = breakLines(qt::string(utf8), f, limit.width,
                                 mode == LineBreak::CharacterWrap ? mode : LineBreak::WordWrap);
  std::size_t shown = broken.size();
  if (limit.height > 0) {
    const auto fit = static_cast<std::size_t>(std::max(1.0, std::floor(limit.height / line + 1e-9)));
    shown = std::min(shown, fit);
  }
  double widest = 0;
  for (std::size_t i = 0; i < shown; ++i) widest = std::max(widest, broken[i].natural);
  if (limit.width > 0) widest = std::min(widest, limit.width);
  return Size{std::ceil(widest), std::ceil(line * static_cast<double>(shown))};
}

std::vector<TextLine> TextMetrics::lines(std::string_view utf8, Font font, double width, LineBreak mode,
                                         int maxLines) const {
  std::vector<TextLine> result;
  if (utf8.empty()) return result;
  const CachedFont& f = cached(font);
  const QString text = qt::string(utf8);
  const auto offsets = utf8Offsets(text);
  const auto broken = breakLines(text, f, width, mode);
  const bool limited = maxLines > 0 && broken.size() > static_cast<std::size_t>(maxLines);
  const std::size_t count = limited ? static_cast<std::size_t>(maxLines) : broken.size();
  for (std::size_t i = 0; i < count; ++i) {
    const auto [start, length, natural] = broken[i];
    QString shown = chopTrailing(text.mid(start, length));
    qsizetype end = start + length;
    if (limited && i + 1 == count && mode != LineBreak::WordWrap && mode != LineBreak::CharacterWrap) {
      // The last allowed line takes the rest of its paragraph, clipped or elided.
      qsizetype stop = start;
      while (stop < text.size() && !isBreak(text[stop])) ++stop;
      QString rest = chopTrailing(text.mid(start, stop - start));
      if (mode == LineBreak::Clip) {
        shown = rest;
      } else {
        if (stop < text.size()) rest += QChar(0x2026);
        shown = width > 0 ? elide(f.metrics, rest, width, mode) : rest;
      }
      end = text.size();
    }
    // The advance of what is drawn (aligning lines needs it exactly).
    const double advance = shown.isEmpty() ? 0.0 : f.metrics.horizontalAdvance(qt::drawable(shown));
    const QByteArray bytes = shown.toUtf8();
    result.push_back(TextLine{offsets[static_cast<std::size_t>(start)],
                              offsets[static_cast<std::size_t>(end)] - offsets[static_cast<std::size_t>(start)],
                              std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                              advance});
  }
  return result;
}

}  // namespace zorva::ui
