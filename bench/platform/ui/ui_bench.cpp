// The toolkit's drawing and text measurement beside the same work written against Qt directly:
// a 200-view screen laid out and drawn, and 1,000 label texts measured. The ratios are printed
// at the end of the run.
// The screen's ratio is BM_ScreenToolkitOverQPainter's counter "ratio": both sides drawn frame
// for frame in turns, the median of the pairs' ratios (the goal: at most 1.2). BM_ToolkitScreen
// and BM_DirectScreen draw one side each, for a profiler.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"
#include "platform/ui/qt/Renderer.h"
#include "bench/platform/ui/UiBenchMain.h"

namespace {

using namespace zorva::ui;

constexpr int kRows = 20;  // ten views a row
constexpr double kRowHeight = 24;

std::string nameOf(int i) { return "好友 " + std::to_string(1000 + i * 37); }
std::string statusOf(int i) {
  static const char* const texts[] = {"今天心情不错，晚上一起打球吧", "online · listening to music",
                                      "忙碌中，请勿打扰 busy", "在路上 on the way home, back at 8"};
  return texts[i % 4];
}
std::string timeOf(int i) { return std::to_string(8 + i % 12) + ":" + std::to_string(10 + i % 50); }

Bitmap avatarBitmap() {
  Bitmap bitmap(20, 20);
  bitmap.fill(0x6699ccff);
  return bitmap;
}

// One row: container, avatar, name, status, time, badge, badge text, separator, icon, note.
struct Row {
  std::shared_ptr<View> container;
  std::shared_ptr<ImageView> avatar, icon;
  std::shared_ptr<Label> name, status, time, badgeText, note;
  std::shared_ptr<View> badge, separator;
};

struct Screen {
  std::shared_ptr<View> root;
  std::vector<Row> rows;

  Screen() : root(std::make_shared<View>(Rect::make(0, 0, ScreenWidth, ScreenHeight))) {
    root->setBackgroundColor(Color::white());
    auto avatar = Image::fromBitmap(avatarBitmap());
    for (int i = 0; i < kRows; ++i) {
      Row row;
      row.container = std::make_shared<View>();
      row.container->setBackgroundColor(i % 2 ? Color::rgb255(245, 245, 245) : Color::white());
      row.avatar = std::make_shared<ImageView>(avatar);
      row.avatar->layer().cornerRadius = 4;
      row.avatar->setClipsToBounds(true);
      row.icon = std::make_shared<ImageView>(avatar);
      row.name = label(nameOf(i), Font::boldSystem(12), Color::black());
      row.status = label(statusOf(i), Font::system(11), Color::darkGray());
      row.time = label(timeOf(i), Font::system(10), Color::gray());
      row.time->setTextAlignment(TextAlignment::Right);
      row.badge = std::make_shared<View>();
      row.badge->setBackgroundColor(Color::rgb(0.9, 0.1, 0.1));
      row.badge->layer().cornerRadius = 7;
      row.badgeText = label(std::to_string(i + 1), Font::boldSystem(9), Color::white());
      row.badgeText->setTextAlignment(TextAlignment::Center);
      row.badge->addSubview(row.badgeText);
      row.separator = std::make_shared<View>();
      row.separator->setBackgroundColor(Color::lightGray());
      row.note = label("备注", Font::system(9), Color::gray());
      for (const auto& v : std::initializer_list<std::shared_ptr<View>>{row.avatar, row.name, row.status, row.time,
                                                                          row.badge, row.separator, row.icon, row.note}) {
        row.container->addSubview(v);
      }
      root->addSubview(row.container);
      rows.push_back(row);
    }
  }

  static std::shared_ptr<Label> label(std::string text, Font font, Color color) {
    auto view = std::make_shared<Label>();
    // Over the rows' alternating colours and the badge, as the peer draws them.
    view->setBackgroundColor(Color::clear());
    view->setText(std::move(text));
    view->setFont(font);
    view->setTextColor(color);
    return view;
  }

  // Positions every view for a content width (the labels' lines are broken again).
  void layout(double width) {
    for (int i = 0; i < kRows; ++i) {
      Row& row = rows[std::size_t(i)];
      row.container->setFrame(Rect::make(0, i * kRowHeight, width, kRowHeight));
      row.avatar->setFrame(Rect::make(2, 2, 20, 20));
      row.name->setFrame(Rect::make(26, 0, 70, 12));
      row.status->setFrame(Rect::make(26, 12, width - 110, 12));
      row.time->setFrame(Rect::make(width - 80, 0, 40, 12));
      row.badge->setFrame(Rect::make(width - 36, 5, 14, 14));
      row.badgeText->setFrame(Rect::make(0, 1, 14, 12));
      row.separator->setFrame(Rect::make(0, kRowHeight - 1, width, 1));
      row.icon->setFrame(Rect::make(width - 20, 4, 16, 16));
      row.note->setFrame(Rect::make(width - 80, 12, 40, 12));
    }
  }
};

QImage target() {
  QImage image(int(ScreenWidth), int(ScreenHeight), QImage::Format_RGBA8888_Premultiplied);
  return image;
}

// One frame of the toolkit: the rows laid out for the turn's width, recorded and replayed.
struct ToolkitScreen {
  Screen screen;
  void operator()(int turn) {
    screen.layout(turn % 2 ? 300 : 320);
    Canvas canvas;
    recordView(*screen.root, canvas, zorva::TimePoint{});
    Bitmap picture = renderCanvas(canvas, Size{ScreenWidth, ScreenHeight}, 1);
    benchmark::DoNotOptimize(picture.pixel(10, 10));
  }
};

void BM_ToolkitScreen(benchmark::State& state) {
  ToolkitScreen draw;
  int turn = 0;
  for (auto _ : state) draw(turn++);
  state.SetItemsProcessed(state.iterations() * kRows * 10);
}
BENCHMARK(BM_ToolkitScreen)->Unit(benchmark::kMicrosecond);

// The peer: the same rows positioned, broken into lines with QTextLayout and painted with QPainter.
struct DirectText {
  QFont font;
  QColor color;
};

void directLabel(QPainter& painter, const QString& text, const QFont& font, const QColor& color, QRectF box,
                 Qt::Alignment alignment) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(box.width());
  const bool more = layout.createLine().isValid();
  layout.endLayout();
  const QFontMetricsF metrics(font);
  QString shown = more ? metrics.elidedText(text, Qt::ElideRight, box.width()) : text;
  const double width = metrics.horizontalAdvance(shown);
  double x = box.x();
  if (alignment & Qt::AlignRight) x = box.right() - width;
  if (alignment & Qt::AlignHCenter) x = box.x() + (box.width() - width) / 2;
  const double y = box.y() + (box.height() - metrics.height()) / 2 + metrics.ascent();
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QPointF(x, y), shown);
}

// One frame of the peer for the turn's width.
class DirectScreen {
 public:
  DirectScreen() {
    QFont family(QStringLiteral("WenQuanYi Micro Hei"));
    family.setHintingPreference(QFont::PreferNoHinting);
    auto font = [&](int pixels, bool bold) {
      QFont f = family;
      f.setPixelSize(pixels);
      f.setBold(bold);
      return f;
    };
    nameFont_ = font(12, true), statusFont_ = font(11, false), timeFont_ = font(10, false), badgeFont_ = font(9, true),
    noteFont_ = font(9, false);
    for (int i = 0; i < kRows; ++i) {
      names_.push_back(QString::fromStdString(nameOf(i)));
      statuses_.push_back(QString::fromStdString(statusOf(i)));
      times_.push_back(QString::fromStdString(timeOf(i)));
      badges_.push_back(QString::number(i + 1));
    }
    avatar_ = QImage(20, 20, QImage::Format_RGBA8888);
    avatar_.fill(QColor(0x66, 0x99, 0xcc));
  }

  void operator()(int turn) {
    const double width = turn % 2 ? 300 : 320;
    QImage image = target();
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < kRows; ++i) {
      const auto at = std::size_t(i);
      painter.save();
      painter.translate(0, i * kRowHeight);
      painter.fillRect(QRectF(0, 0, width, kRowHeight), i % 2 ? QColor(245, 245, 245) : QColor(Qt::white));
      painter.save();
      QPainterPath clip;
      clip.addRoundedRect(QRectF(2, 2, 20, 20), 4, 4);
      painter.setClipPath(clip);
      painter.drawImage(QRectF(2, 2, 20, 20), avatar_);
      painter.restore();
      directLabel(painter, names_[at], nameFont_, Qt::black, QRectF(26, 0, 70, 12), Qt::AlignLeft);
      directLabel(painter, statuses_[at], statusFont_, QColor(85, 85, 85), QRectF(26, 12, width - 110, 12),
                  Qt::AlignLeft);
      directLabel(painter, times_[at], timeFont_, QColor(128, 128, 128), QRectF(width - 80, 0, 40, 12),
                  Qt::AlignRight);
      QPainterPath badge;
      badge.addRoundedRect(QRectF(width - 36, 5, 14, 14), 7, 7);
      painter.fillPath(badge, QColor(230, 25, 25));
      directLabel(painter, badges_[at], badgeFont_, Qt::white, QRectF(width - 36, 6, 14, 12), Qt::AlignHCenter);
      painter.fillRect(QRectF(0, kRowHeight - 1, width, 1), QColor(170, 170, 170));
      painter.drawImage(QRectF(width - 20, 4, 16, 16), avatar_);
      directLabel(painter, note_, noteFont_, QColor(128, 128, 128), QRectF(width - 80, 12, 40, 12), Qt::AlignLeft);
      painter.restore();
    }
    painter.end();
    benchmark::DoNotOptimize(image.pixel(10, 10));
  }

 private:
  QFont nameFont_, statusFont_, timeFont_, badgeFont_, noteFont_;
  std::vector<QString> names_, statuses_, times_, badges_;
  QImage avatar_;
  const QString note_ = QStringLiteral("备注");
};

void BM_DirectScreen(benchmark::State& state) {
  DirectScreen draw;
  int turn = 0;
  for (auto _ : state) draw(turn++);
  state.SetItemsProcessed(state.iterations() * kRows * 10);
}
BENCHMARK(BM_DirectScreen)->Unit(benchmark::kMicrosecond);

// The two above in turns, frame for frame: the counter "ratio" is the screen's ratio.
void BM_ScreenToolkitOverQPainter(benchmark::State& state) {
  ToolkitScreen ours;
  DirectScreen peer;
  zorva::bench::runInterleaved(state, ours, peer);
  state.SetItemsProcessed(state.iterations() * kRows * 10);
}
BENCHMARK(BM_ScreenToolkitOverQPainter)->Unit(benchmark::kMicrosecond);

std::vector<std::string> labelTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < 1000; ++i) {
    std::string text = nameOf(i) + "：" + statusOf(i);
    for (int k = 0; k < i % 5; ++k) text += " 附加说明 more words";
    texts.push_back(text);
  }
  return texts;
}

void BM_ToolkitMeasure1000(benchmark::State& state) {
  const auto texts = labelTexts();
  const auto& metrics = TextMetrics::shared();
  for (auto _ : state) {
    double total = 0;
    for (const auto& text : texts) {
      total += metrics.size(text, Font::system(14), Size{200, 1000}, LineBreak::CharacterWrap).height;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ToolkitMeasure1000)->Unit(benchmark::kMicrosecond);

// The peer: the same texts broken at the same width with QTextLayout.
void BM_DirectMeasure1000(benchmark::State& state) {
  const auto utf8 = labelTexts();
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(14);
  font.setHintingPreference(QFont::PreferNoHinting);
  const QFontMetricsF metrics(font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAnywhere);
  for (auto _ : state) {
    double total = 0;
    for (const auto& text : utf8) {
      QTextLayout layout(QString::fromUtf8(text.data(), qsizetype(text.size())), font);
      layout.setTextOption(option);
      layout.beginLayout();
      int lines = 0;
      double widest = 0;
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(200);
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
      }
      layout.endLayout();
      total += std::ceil(lines * metrics.height()) + widest * 0;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DirectMeasure1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return zorva::bench::runUiBenchmarks(
      argc, argv,
      {{"screen of 200 views, toolkit / QPainter", "BM_ScreenToolkitOverQPainter", ""},
       {"1,000 label texts, toolkit / QTextLayout", "BM_ToolkitMeasure1000", "BM_DirectMeasure1000"}});
}
