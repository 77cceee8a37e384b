#include "platform/ui/TextMetrics.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/qt/Painter.h"

namespace zorva::ui {
namespace {

const TextMetrics& metrics() { return TextMetrics::shared(); }

std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(line.text);
  return out;
}

// Ideographs of the font are one em wide, so a run of them is exactly size × count; Latin text
// scales with the size, and a mixed string measures as its parts.
TEST(TextMetrics, WidthsOfAsciiCjkAndMixedStringsAtSeveralSizes) {
  struct Case {
    const char* cjk;
    int ideographs;
    const char* ascii;
  };
  const Case cases[] = {{"中文", 2, "abc"}, {"好友列表", 4, "Hello, World"}, {"鼎", 1, "gq 1234567890"}};
  for (double size : {10.0, 12.0, 14.0, 16.0, 17.0, 20.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.cjk) + " / " + c.ascii + " at " + std::to_string(size));
      const Font font = Font::system(size);
      EXPECT_NEAR(metrics().width(c.cjk, font), size * c.ideographs, 0.01);
      const double ascii = metrics().width(c.ascii, font);
      EXPECT_GT(ascii, 0.3 * size * std::strlen(c.ascii));
      EXPECT_LT(ascii, 0.8 * size * std::strlen(c.ascii));
      EXPECT_NEAR(metrics().width(c.ascii, Font::system(size * 2)), 2 * ascii, 0.6);
      EXPECT_NEAR(metrics().width(std::string(c.ascii) + c.cjk, font), ascii + size * c.ideographs, 0.6);
      EXPECT_GE(metrics().width(c.ascii, Font::boldSystem(size)), ascii);
      // sizeWithFont: the advance rounded up, one line high.
      const Size one = metrics().size(std::string(c.ascii) + c.cjk, font);
      EXPECT_EQ(one.width, std::ceil(metrics().width(std::string(c.ascii) + c.cjk, font)));
      EXPECT_EQ(one.height, std::ceil(metrics().lineHeight(font)));
      EXPECT_GE(metrics().lineHeight(font), size);
      EXPECT_LT(metrics().lineHeight(font), 1.5 * size);
    }
  }
  EXPECT_LT(metrics().width("iiii", Font::system(14)), metrics().width("WWWW", Font::system(14)));
  EXPECT_EQ(metrics().size("", Font::system(14)), Size{});
  EXPECT_TRUE(metrics().lines("", Font::system(14), 100, LineBreak::WordWrap, 0).empty());
}

TEST(TextMetrics, WrapsByCharacterOrWordWithinTheWidth) {
  const Font font = Font::system(10);
  const double abcd = metrics().width("abcd", font);
  const double twoWords = metrics().width("aaa bbb", font);
  struct Case {
    const char* name;
    std::string text;
    double width;
    LineBreak mode;
    int maxLines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"ideographs break anywhere", "一二三四五六七八九十", 35, LineBreak::WordWrap, 0, {"一二三", "四五六", "七八九", "十"}},
      {"character wrap cuts words", "abcdefghij", abcd + 0.5, LineBreak::CharacterWrap, 0, {"abcd", "efgh", "ij"}},
      {"word wrap keeps words", "aaa bbb ccc", twoWords + 0.5, LineBreak::WordWrap, 0, {"aaa bbb", "ccc"}},
      {"character wrap fills the line", "aaa bbb ccc", abcd + 0.5, LineBreak::CharacterWrap, 0, {"aaa", "bbb", "ccc"}},
      {"a word too long is cut", "abcdefghij", abcd + 0.5, LineBreak::WordWrap, 0, {"abcd", "efgh", "ij"}},
      {"line breaks in the text", "ab\ncd\n\nef", 200, LineBreak::WordWrap, 0, {"ab", "cd", "", "ef"}},
      {"fits on one line", "一二 three", 200, LineBreak::WordWrap, 0, {"一二 three"}},
      {"maximum lines drop the rest", "一二三四五六七八九十", 35, LineBreak::WordWrap, 2, {"一二三", "四五六"}},
      {"character wrap too", "abcdefghij", abcd + 0.5, LineBreak::CharacterWrap, 1, {"abcd"}},
      {"clip keeps the rest", "一二三四五六七八九十", 35, LineBreak::Clip, 2, {"一二三", "四五六七八九十"}},
      {"no width, no wrap", "aaa bbb ccc", 0, LineBreak::WordWrap, 0, {"aaa bbb ccc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = metrics().lines(c.text, font, c.width, c.mode, c.maxLines);
    EXPECT_EQ(texts(lines), c.expected);
    for (const auto& line : lines) {
      EXPECT_NEAR(line.width, metrics().width(line.text, font), 1e-9);
      if (c.width > 0 && c.mode != LineBreak::Clip) {
        EXPECT_LE(line.width, c.width);
      }
    }
  }
}

TEST(TextMetrics, TruncatingModesElideTheLastAllowedLine) {
  const Font font = Font::system(10);
  const std::string text = "一二三四五六七八九十";
  struct Case {
    LineBreak mode;
    bool ellipsisAtEnd;
  };
  for (const auto& c : {Case{LineBreak::TruncateTail, true}, Case{LineBreak::TruncateMiddle, false},
                        Case{LineBreak::TruncateHead, false}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const auto lines = metrics().lines(text, font, 35, c.mode, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "一二三");
    EXPECT_NE(lines[1].text.find("…"), std::string::npos) << lines[1].text;
    EXPECT_EQ(lines[1].text.ends_with("…"), c.ellipsisAtEnd) << lines[1].text;
    EXPECT_LE(lines[1].width, 35);
    // The last line stands for everything after the first.
    EXPECT_EQ(lines[1].start, lines[0].start + lines[0].length);
    EXPECT_EQ(lines[1].start + lines[1].length, text.size());
  }
  // A line that fits but has paragraphs after it still says that text is missing.
  const auto paragraphs = metrics().lines("ab\ncd", font, 200, LineBreak::TruncateTail, 1);
  ASSERT_EQ(paragraphs.size(), 1u);
  EXPECT_EQ(paragraphs[0].text, "ab…");
}

TEST(TextMetrics, LinesReportTheirPlaceInTheUtf8Text) {
  const std::string text = "中文 ab 😀x\ncd";
  const auto lines = metrics().lines(text, Font::system(10), 0, LineBreak::WordWrap, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].start, 0u);
  EXPECT_EQ(text.substr(lines[0].start, lines[0].length), "中文 ab 😀x\n");
  EXPECT_EQ(text.substr(lines[1].start, lines[1].length), "cd");
}

TEST(TextMetrics, SizeWithinLimitsCountsWholeLinesThatFit) {
  const Font font = Font::system(16);
  const double line = metrics().lineHeight(font);
  const std::string notice = "系统通知：您的好友申请已经通过，现在可以开始聊天了。";
  const auto all = metrics().lines(notice, font, 100, LineBreak::CharacterWrap, 0);
  ASSERT_GT(all.size(), 3u);
  struct Case {
    double height;
    std::size_t lines;
  };
  for (const auto& c : {Case{1000, all.size()}, Case{line * 3 + 1, 3}, Case{line * 2, 2}, Case{1, 1}}) {
    SCOPED_TRACE(c.height);
    const Size size = metrics().size(notice, font, Size{100, c.height}, LineBreak::CharacterWrap);
    EXPECT_EQ(size.height, std::ceil(line * static_cast<double>(c.lines)));
    EXPECT_LE(size.width, 100);
    EXPECT_GE(size.width, 100 - 16);  // ideographs fill each line to within one em
  }
  // Truncating modes measure as word wrap.
  EXPECT_EQ(metrics().size(notice, font, Size{100, 1000}, LineBreak::TruncateTail),
            metrics().size(notice, font, Size{100, 1000}, LineBreak::WordWrap));
}

// Ink of a line drawn the way the window draws it: within the measured box, reaching its end.
struct Ink {
  int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
};

Ink drawnInk(const std::string& text, Font font, Point origin, double scale) {
  Canvas canvas;
  canvas.drawText(text, font, Color::black(), origin);
  QImage image(static_cast<int>(400 * scale), static_cast<int>(60 * scale), QImage::Format_RGBA8888);
  image.fill(Qt::white);
  QPainter painter(&image);
  qt::prepare(painter);
  painter.scale(scale, scale);
  qt::replay(canvas.ops(), painter);
  painter.end();
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 160) {
        ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
        ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
      }
    }
  }
  return ink;
}

TEST(TextMetrics, MeasuredWidthsAgreeWithWhatIsDrawn) {
  const std::vector<std::string> samples = {"Hello, World", "好友列表", "鼎gq 在线 online", "WWWWWW", "12:45"};
  for (double scale : {1.0, 2.0}) {
    for (double size : {12.0, 17.0}) {
      for (const auto& text : samples) {
        SCOPED_TRACE(text + " at " + std::to_string(size) + " scale " + std::to_string(scale));
        const Font font = Font::system(size);
        const Point origin{10, 10};
        const Ink ink = drawnInk(text, font, origin, scale);
        const double width = metrics().width(text, font);
        ASSERT_GE(ink.maxX, 0);
        EXPECT_GE(ink.minX / scale, origin.x - 1);
        EXPECT_LE(ink.maxX / scale, origin.x + width + 1);
        // The last glyph's ink reaches into the last quarter em of the measured advance.
        EXPECT_GE(ink.maxX / scale, origin.x + width - size * 0.25 - 1);
        EXPECT_GE(ink.minY / scale, origin.y - 1);
        EXPECT_LE(ink.maxY / scale, origin.y + metrics().lineHeight(font) + 1);
      }
    }
  }
}

}  // namespace
}  // namespace zorva::ui
