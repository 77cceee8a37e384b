// Laying out 1,000 chat rows with the rich-text view (segments, line breaking by prefix fitting,
// one label per line piece, smiley views) beside Qt's own QTextLayout breaking the same strings
// anywhere at the same width in the same font, in the same run. Rows mix Chinese, ASCII, smiley
// codes and web addresses, 5 to 160 characters long.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/platform/ui/UiBenchMain.h"
#include "platform/Text.h"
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

void RichTextLayout(benchmark::State& state) {
  auto view = zorva::ui::ZRichEdit::initMinWidth(24, kMaxWidth, zorva::ui::ZRichEdit::kSmileys | zorva::ui::ZRichEdit::kWebLinks);
  std::int64_t height = 0;
  for (auto _ : state) {
    for (const auto& text : rows()) {
      view->setText(text);
      height += view->height();
    }
  }
  benchmark::DoNotOptimize(height);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void QtTextLayout(benchmark::State& state) {
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(static_cast<int>(kFontPixels));
  font.setHintingPreference(QFont::PreferNoHinting);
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
  benchmark::DoNotOptimize(height);
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(RichTextLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(QtTextLayout)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zorva::bench::runUiBenchmarks(argc, argv, {{"rich-text layout / QTextLayout, 1000 rows", "RichTextLayout", "QtTextLayout"}});
}
