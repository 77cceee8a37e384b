// Laying out 1,000 chat rows with the rich-text view (segments, line breaking by prefix fitting,
// one label per line piece, smiley views) in the same run beside two peers: Qt's QTextLayout
// breaking the same strings anywhere at the same width in the same font (line breaking only), and
// Qt's QTextDocument laying out each row's same content as rich text (web addresses as anchors,
// smileys as 32-point inline images, breaking anywhere at the same width) — the same work as the
// view's. Rows mix Chinese, ASCII, smiley codes and web addresses, 5 to 160 characters long.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QString>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/platform/ui/UiBenchMain.h"
#include "foundation/text/ChatMarkup.h"
#include "platform/Text.h"
#include "widgets/richtext/PhizTable.h"
#include "widgets/richtext/ZRichEdit.h"

namespace {

constexpr int kRows = 1000;
constexpr int kMaxWidth = 220;
constexpr double kFontPixels = 16;

const std::vector<std::string>& rows() {
  static const std::vector<std::string> texts = [] {
    const std::vector<std::string> pieces = {"你好", "今天晚上一起去吃饭吗", "hello ", "ok ", "/{wx", "/{dai", "/{88",
                                             "www.zorva.com/a?b=1 ", "哈哈哈", "，", "我在频道里等你", "see you ",
                                             "http://m.example.cn/p ", "!!", "好的"};
    std::mt19937 random(39);
    std::vector<std::string> out;
    for (int i = 0; i < kRows; ++i) {
      std::string text;
      const std::size_t target = 5 + random() % 156;
      while (zorva::text::utf16Length(text) < target) text += pieces[random() % pieces.size()];
      out.push_back(std::move(text));
    }
    return out;
  }();
  return texts;
}

QFont rowFont() {
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(static_cast<int>(kFontPixels));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// A row's content as rich text: the view's smiley codes as images of its smiley size and the web
// addresses it finds (in the text between smileys) as anchors; the rest as escaped text, spaces
// kept. Also the smiley pictures the row names.
struct RichRow {
  QString html;
  std::vector<int> smileys;
};

QString escapedRun(std::u16string_view run) {
  return QString::fromUtf16(run.data(), static_cast<qsizetype>(run.size())).toHtmlEscaped();
}

void appendTextWithLinks(std::u16string_view run, QString& html) {
  std::size_t cursor = 0;
  for (const auto& range : zorva::Utils::getUrlFromString(zorva::text::toUtf8(run))) {
    if (range.location < cursor || range.location + range.length > run.size()) continue;
    html += escapedRun(run.substr(cursor, range.location - cursor));
    const QString link = escapedRun(run.substr(range.location, range.length));
    html += QStringLiteral("<a href=\"%1\">%1</a>").arg(link);
    cursor = range.location + range.length;
  }
  html += escapedRun(run.substr(cursor));
}

RichRow richRow(const std::string& text) {
  const std::u16string units = zorva::text::toUtf16(text);
  RichRow row;
  row.html = QStringLiteral("<p style=\"margin-top:0; margin-bottom:0; white-space:pre-wrap\">");
  std::size_t pos = 0;
  for (const auto& match : zorva::ui::PhizTable::scan(units)) {
    appendTextWithLinks(std::u16string_view(units).substr(pos, static_cast<std::size_t>(match.start) - pos), row.html);
    row.html += QStringLiteral("<img src=\"smiley:%1\" width=\"%2\" height=\"%2\">")
                    .arg(match.index)
                    .arg(static_cast<int>(zorva::ui::ZRichEdit::kSmileySide));
    row.smileys.push_back(match.index);
    pos = static_cast<std::size_t>(match.end) + 1;
  }
  appendTextWithLinks(std::u16string_view(units).substr(pos), row.html);
  row.html += QStringLiteral("</p>");
  return row;
}

void RichTextLayout(benchmark::State& state) {
  auto view = zorva::ui::ZRichEdit::initMinWidth(24, kMaxWidth, zorva::ui::ZRichEdit::kSmileys | zorva::ui::ZRichEdit::kWebLinks);
  std::int64_t height = 0;
  for (auto _ : state) {
    for (const auto& text : rows()) {
      view->setText(text);
      height += view->height();
    }
  }
  // The mean row height (the peers lay out the same content when theirs are alike), taken before
  // DoNotOptimize, which may clobber a floating-point value it is given.
  state.counters["row_height"] = static_cast<double>(height) / static_cast<double>(state.iterations() * kRows);
  benchmark::DoNotOptimize(height);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void QtTextLayout(benchmark::State& state) {
  const QFont font = rowFont();
  std::vector<QString> texts;
  for (const auto& text : rows()) texts.push_back(QString::fromStdString(text));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAnywhere);
  double height = 0;
  for (auto _ : state) {
    for (const auto& text : texts) {
      QTextLayout layout(text, font);
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kMaxWidth);
        height += line.height();
      }
      layout.endLayout();
    }
  }
  // The mean row height (the peers lay out the same content when theirs are alike), taken before
  // DoNotOptimize, which may clobber a floating-point value it is given.
  state.counters["row_height"] = static_cast<double>(height) / static_cast<double>(state.iterations() * kRows);
  benchmark::DoNotOptimize(height);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The fair peer: each row a document of its rich content laid out at the same width, the smiley
// pictures given to it as resources.
void QtTextDocument(benchmark::State& state) {
  const QFont font = rowFont();
  std::vector<RichRow> contents;
  for (const auto& text : rows()) contents.push_back(richRow(text));
  std::vector<QImage> pictures;
  std::vector<QUrl> names;
  for (int i = 0; i < zorva::ui::PhizTable::Count; ++i) {
    const int side = static_cast<int>(zorva::ui::ZRichEdit::kSmileySide);
    pictures.emplace_back(side, side, QImage::Format_ARGB32_Premultiplied);
    pictures.back().fill(Qt::yellow);
    names.emplace_back(QStringLiteral("smiley:%1").arg(i));
  }
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAnywhere);
  double height = 0;
  for (auto _ : state) {
    for (const auto& row : contents) {
      QTextDocument document;
      document.setDefaultFont(font);
      document.setDocumentMargin(0);
      document.setDefaultTextOption(option);
      document.setTextWidth(kMaxWidth);
      for (const int smiley : row.smileys)
        document.addResource(QTextDocument::ImageResource, names[static_cast<std::size_t>(smiley)],
                             pictures[static_cast<std::size_t>(smiley)]);
      document.setHtml(row.html);
      height += document.size().height();
    }
  }
  // The mean row height (the peers lay out the same content when theirs are alike), taken before
  // DoNotOptimize, which may clobber a floating-point value it is given.
  state.counters["row_height"] = static_cast<double>(height) / static_cast<double>(state.iterations() * kRows);
  benchmark::DoNotOptimize(height);
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(RichTextLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(QtTextLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(QtTextDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zorva::bench::runUiBenchmarks(argc, argv,
                                       {{"rich-text layout / QTextLayout (line breaking only), 1000 rows", "RichTextLayout",
                                         "QtTextLayout"},
                                        {"rich-text layout / QTextDocument (same rich content), 1000 rows",
                                         "RichTextLayout", "QtTextDocument"}});
}
