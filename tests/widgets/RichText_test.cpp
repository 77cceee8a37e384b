// The rich-text model and layout, the markup translations by feature mask, the link views, taps,
// fetches against a loopback server and the voice-note play path.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>

#include "foundation/digest/Digest.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/NotificationCenter.h"
#include "platform/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/foundation/transfer/TransferFakes.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/widgets/ImViewFixture.h"
#include "widgets/richtext/LinkViews.h"
#include "widgets/richtext/PhizTable.h"
#include "widgets/richtext/VoiceNoteViews.h"
#include "widgets/richtext/ZRichEdit.h"
#include "widgets/SmileyUtil.h"

namespace zorva::ui::test {
namespace {

namespace fs = std::filesystem;

const FixedMeasure kFixed;

// The child views in layout order: L(text) label, U(text>link) link label, S smiley,
// P<w>x<h>[~] picture (~: loading, with a spinner), A play button, A~ loading button, C call icon.
std::string describe(const ZRichEdit& view) {
  std::vector<std::string> parts;
  for (const auto& child : view.subviews()) {
    if (const auto* link = dynamic_cast<const UIUrlLabel*>(child.get()))
      parts.push_back(fmt::format("U({}>{})", link->text(), link->url()));
    else if (const auto* label = dynamic_cast<const Label*>(child.get()))
      parts.push_back(fmt::format("L({})", label->text()));
    else if (const auto* button = dynamic_cast<const UIAudioPlayer*>(child.get()))
      parts.push_back(button == view.audioLoadingPlayer().get() ? "A~" : "A");
    else if (dynamic_cast<const UIUrlImageView*>(child.get()))
      parts.push_back(fmt::format("P{}x{}{}", child->frame().size.width, child->frame().size.height,
                                  child->subviews().empty() ? "" : "~"));
    else if (const auto* image = dynamic_cast<const ImageView*>(child.get()))
      parts.push_back(image->image() && image->image()->resourceName().starts_with("{") ? "S" : "C");
    else
      parts.push_back("V");
  }
  std::string joined;
  for (const auto& p : parts) joined += (joined.empty() ? "" : " ") + p;
  return joined;
}

std::vector<Rect> frames(const ZRichEdit& view) {
  std::vector<Rect> out;
  for (const auto& child : view.subviews()) out.push_back(child->frame());
  return out;
}

class RichTextTest : public ImViewFixture {
 protected:
  std::shared_ptr<ZRichEdit> edit(std::int32_t feature, std::int32_t maxWidth = 220) {
    auto view = ZRichEdit::initMinWidth(24, maxWidth, feature);
    view->setMeasure(kFixed);
    window->addSubview(view);
    return view;
  }
  fs::path imagePath(const std::string& address) { return *Utils::getLocalImageFilePath(address); }
  fs::path voicePath(const std::string& address) { return *Utils::getLocalAudioFilePath(address); }
  void writePicture(const std::string& address, int w, int h) { ASSERT_TRUE(Bitmap(w, h).savePng(imagePath(address))); }
  void writeVoice(const std::string& address) {
    zorva::test::writeWholeFile(voicePath(address), std::string(FakeVoiceAudio::kHeader) + "notes");
  }
};

// ---- the model

TEST(SpannableTest, SegmentsStayOrderedAndAnEqualStartGoesFirst) {
  Spannable span(u"abcdef");
  auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
  span.relplaceRangeWith(a, 4, 5, kSegmentView);
  span.relplaceRangeWith(b, 0, 1, kSegmentVoice);
  span.relplaceRangeWith(c, 4, 4, kSegmentView);
  ASSERT_EQ(span.segments().size(), 3u);
  EXPECT_EQ(span.segments()[0].mData, b);
  EXPECT_EQ(span.segments()[1].mData, c);
  EXPECT_EQ(span.segments()[2].mData, a);
  EXPECT_EQ(span.segments()[0].mType, kSegmentVoice);
}

// A segment keeps what it is made with; a new line is empty, its whole width free, its top at 0.
TEST(SegInfoTest, MadeSegmentsAndLinesStartAsGiven) {
  auto view = std::make_shared<View>();
  struct Case {
    std::int32_t start, end, type;
  };
  for (const Case c : {Case{0, 0, kSegmentView}, Case{3, 9, kSegmentVoice}, Case{-1, -1, 7}}) {
    const auto seg = SegInfo::initWithData(view, c.start, c.end, c.type);
    EXPECT_EQ(seg.mData, view);
    EXPECT_EQ(seg.mStart, c.start);
    EXPECT_EQ(seg.mEnd, c.end);
    EXPECT_EQ(seg.mType, c.type);
  }
  for (const std::int32_t width : {0, 1, 240}) {
    const auto line = LineInfo::initWithWidth(width);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->restLineWidth(), width);
    EXPECT_EQ(line->mLineWidth(), 0);
    EXPECT_EQ(line->mLineHeight(), 0);
    EXPECT_EQ(line->yPos(), 0);
    EXPECT_EQ(line->isFull(), width == 0) << width;
  }
}

TEST(LineInfoTest, PlacementForcingAndBottomAlignment) {
  LineInfo line(100);
  auto wide = std::make_shared<View>(Rect::make(0, 0, 60.9, 20.7));
  auto tall = std::make_shared<View>(Rect::make(0, 0, 32, 32));
  auto over = std::make_shared<View>(Rect::make(0, 0, 30, 10));
  EXPECT_TRUE(line.addViewItem(wide, false));
  EXPECT_TRUE(line.addViewItem(tall, false));
  EXPECT_FALSE(line.addViewItem(over, false)) << "8 points are free";
  EXPECT_EQ(over->frame(), Rect::make(0, 0, 30, 10)) << "a refused view is untouched";
  EXPECT_TRUE(line.addViewItem(over, true));
  EXPECT_EQ(line.restLineWidth(), -22);
  EXPECT_TRUE(line.isFull());
  line.resetToLineWithHeight(0);
  line.addViewItem(wide, false);
  line.addViewItem(tall, false);
  line.resetItemYPosition();
  EXPECT_EQ(wide->frame(), Rect::make(0, 12, 60, 20)) << "truncated and on the line's bottom";
  EXPECT_EQ(tall->frame(), Rect::make(60, 0, 32, 32));
}

// The fit is the longest prefix not wider than the free width, never inside a surrogate pair: the
// same as trying every prefix, on random chat-like strings measured with the window's font.
TEST(LineInfoTest, FitEqualsTryingEveryPrefixOnRandomChatText) {
  const std::vector<std::u16string> pieces = {u"你好", u"今天天气很好", u"hello ", u"ok", u"/{wx", u"/{dai",
                                              u"www.zorva.com/a?b=1", u"http://h/x.jpg", u"😀", u"，", u"W", u"i",
                                              u"   ", u"[dyimg]", u"\u00e9"};
  std::mt19937 random(20261213);
  const RichTextMeasure& measure = RichTextMeasure::platform();
  const Font font = Font::system(16);
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    const auto free = static_cast<std::int32_t>(random() % 260) - 5;
    LineInfo line(free);
    std::int32_t expected = 0;
    for (std::int32_t k = 1; k <= static_cast<std::int32_t>(text.size()); ++k) {
      const bool insidePair = k < static_cast<std::int32_t>(text.size()) && text[k] >= 0xDC00 && text[k] <= 0xDFFF;
      if (insidePair) continue;
      if (truncatedPoints(measure.size(std::u16string_view(text).substr(0, k), font).width) <= free) expected = k;
    }
    if (free < 0) expected = 0;
    EXPECT_EQ(line.fitText(text, font, measure), expected) << text::toUtf8(text) << " in " << free;
    // The layout's fit, measuring through the run's prefix widths from one shaping, gives the same
    // answer, from any position of the run.
    const auto widths = measure.prefixWidths(text, font);
    EXPECT_EQ(line.fitText(text, font, RunPrefixMeasure(text, widths, 0, measure, font)), expected)
        << text::toUtf8(text) << " in " << free;
    const std::size_t from = text.empty() ? 0 : random() % text.size();
    if (from < text.size() && !(text[from] >= 0xDC00 && text[from] <= 0xDFFF)) {
      const std::u16string_view rest = std::u16string_view(text).substr(from);
      EXPECT_EQ(line.fitText(rest, font, RunPrefixMeasure(text, widths, from, measure, font)),
                line.fitText(rest, font, measure))
          << text::toUtf8(text) << " from " << from << " in " << free;
    }
  }
}

// ---- layout (the fixed measure: ASCII 8 points, others 16, lines 20)

TEST_F(RichTextTest, LayoutEdgeCases) {
  const std::string a30(30, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::int32_t feature;
    std::int32_t maxWidth;
    const char* children;
    Size size;
  } cases[] = {
      {"empty", "", 31, 100, "", {0, 0}},
      {"one line", "hello", 31, 100, "L(hello)", {40, 20}},
      {"cut between characters", a30, 0, 100, "L(aaaaaaaaaaaa) L(aaaaaaaaaaaa) L(aaaaaa)", {96, 60}},
      {"mid-word cut", "good morning", 0, 64, "L(good mor) L(ning)", {64, 40}},
      {"line feed", "ab\ncd", 0, 100, "L(ab) L(cd)", {16, 40}},
      {"line feed after the fit", std::string(12, 'x') + "\nyz", 0, 100, "L(xxxxxxxxxxxx) L() L(yz)", {96, 60}},
      {"wide characters", "你好世界朋友们", 0, 50, "L(你好世) L(界朋友) L(们)", {48, 60}},
      {"smiley raises the line", "hi/{wx", 1, 100, "L(hi) S", {48, 32}},
      {"smiley code at the line end wraps whole", "abcdefghij/{wx", 1, 100, "L(abcdefghij) S", {80, 52}},
      {"over-wide first character ends", "ab", 0, 5, "L(a) L(b)", {8, 40}},
      {"over-wide pair stays whole", "😀x", 0, 5, "L(😀) L(x)", {16, 40}},
  };
  for (const Case& c : cases) {
    auto view = edit(c.feature, c.maxWidth);
    view->setOrigin(5, 7);
    view->setText(c.text);
    EXPECT_EQ(describe(*view), c.children) << c.name;
    EXPECT_EQ(view->frame(), (Rect{{5, 7}, c.size})) << c.name;
  }
}

TEST_F(RichTextTest, TextSitsOnTheBottomOfASmileyLine) {
  auto view = edit(ZRichEdit::kSmileys);
  view->setText("hi/{wx");
  EXPECT_EQ(frames(*view), (std::vector<Rect>{Rect::make(0, 12, 16, 20), Rect::make(16, 0, 32, 32)}));
}

TEST_F(RichTextTest, HeadAndTailViewsAndAnOversizedView) {
  auto view = edit(0, 100);
  auto head = std::make_shared<View>(Rect::make(0, 0, 30, 10));
  auto tail = std::make_shared<View>(Rect::make(0, 0, 10, 10));
  view->setText("\r\nab", head, tail);
  EXPECT_EQ(describe(*view), "V L() L(ab) V") << "the head replaces the first character";
  view->setText("", std::make_shared<View>(Rect::make(0, 0, 30, 10)), std::make_shared<View>(Rect::make(0, 0, 10, 10)));
  EXPECT_EQ(describe(*view), "V V") << "an empty text keeps both";
  auto wide = std::make_shared<View>(Rect::make(0, 0, 300, 50));
  view->setText("Xcd", wide, nullptr);
  EXPECT_EQ(describe(*view), "V L(cd)");
  EXPECT_EQ(wide->frame(), Rect::make(0, 0, 300, 50)) << "alone on its own line";
  EXPECT_EQ(view->frame().size, (Size{300, 70}));
}

TEST_F(RichTextTest, LinksBySocialTagsAndByAddress) {
  struct Case {
    std::int32_t feature;
    const char* text;
    const char* children;
  } cases[] = {
      {0x20, "a[dyurl]看频道$zorva://87001[/dyurl]b", "L(a) U(看频道>$zorva://87001) L(b)"},
      {0x20, "[dyurl]page$x http://h/p[/dyurl]", "U(page>$x http://h/p)"},
      {0x20, "[dyurl]secure$https://h/p[/dyurl]", "U(secure>$https://h/p)"},
      {0x20, "x[dyurl]no dollar[/dyurl]y", "L(x) L(y)"},
      {0x20, "[dyurl]dollar last$[/dyurl]", ""},
      {0x20, "[dyurl]t$ftp://h[/dyurl]", ""},
      {0x30, "see www.a.com", "L(see www.a.com)"},
      {0x10, "see www.a.com ok", "L(see ) U(www.a.com>www.a.com) L( ok)"},
      {0x10, "[dyurl]t$http://h.cn/p[/dyurl]", "L([dyurl]t$) U(http://h.cn/p>http://h.cn/p) L([/dyurl])"},
      {0x00, "see www.a.com", "L(see www.a.com)"},
  };
  for (const Case& c : cases) {
    auto view = edit(c.feature, 1000);
    view->setText(c.text);
    EXPECT_EQ(describe(*view), c.children) << c.text;
  }
}

// ---- translations by mask (files absent unless a case writes them)

TEST_F(RichTextTest, MaskTables) {
  const std::string voice = "  00:15  " + Utils::formatAudioTag("http://h/v.aud");
  const std::string call = "[dyset]2[/dyset]@ 呼叫";
  const std::string picture = Utils::formatImageTag("http://h/p.jpg") + "/{dx";
  const std::string plain = "hi/{wx www.a.com";
  struct Case {
    std::int32_t mask;
    const std::string& text;
    const char* children;
  } cases[] = {
      {31, plain, "L(hi) S L( ) U(www.a.com>www.a.com)"},
      {31, voice, "L(  00:15  ) A~"},
      {31, voice + "/{wx" + Utils::formatImageTag("http://h/q.jpg"), "L(  00:15  ) A~ L(/{wx[dyimg]http://h/q.jpg[/dyimg])"},
      {31, call, "C L( 呼叫)"},
      {31, picture, "P100x80 S"},
      {13, plain, "L(hi) S L( www.a.com)"},
      {13, call, "C L( 呼叫)"},
      {13, picture, "P100x80 S"},
      {5, plain, "L(hi) S L( www.a.com)"},
      {5, call, "L([dyset]2[/dyset]@ 呼叫)"},
      {5, picture, "P100x80 S"},
      {0, plain, "L(hi/{wx www.a.com)"},
      {0, picture, "L([dyimg]http://h/p.jpg[/dyimg]/{dx)"},
      {0, voice, "L(  00:15  [dyimg][dysnd]http://h/v.aud[/dysnd][/dyimg])"},
  };
  for (const Case& c : cases) {
    auto view = edit(c.mask, 1000);
    view->setText(c.text);
    EXPECT_EQ(describe(*view), c.children) << c.mask << " " << c.text;
    EXPECT_EQ(view->isAction(), c.text == call && (c.mask & ZRichEdit::kCallRecord)) << c.mask << " " << c.text;
    EXPECT_EQ(view->isImage(), c.text == picture && (c.mask & ZRichEdit::kPictures)) << c.mask << " " << c.text;
  }
}

// A row measured with its drawing mask is as large as the drawn view, in the window's font too,
// and measuring starts no fetch.
TEST_F(RichTextTest, RowSizeIsTheDrawnSize) {
  const std::string text = "看这个 http://www.zorva.com/a/very/long/path/to/page 吧/{wx" +
                           Utils::formatImageTag("http://127.0.0.1:1/p.png");
  auto drawn = edit(31, 100);
  drawn->setText(text);
  EXPECT_EQ(ZRichEdit::rowSize(text, 31 | ZRichEdit::kFetch, 100, false, std::nullopt, &kFixed), drawn->frame().size);
  EXPECT_FALSE(NetworkTaskMgr2::shareNetworkTaskMgr().isTaskAlreadyExisted("http://127.0.0.1:1/p.png"));
  drawn->setMeasure(RichTextMeasure::platform());
  drawn->setText(text);
  EXPECT_EQ(ZRichEdit::rowSize(text, 31, 100, false), drawn->frame().size);
}

TEST_F(RichTextTest, PicturesAreHalvedToFitAndBadFilesRemoved) {
  struct Case {
    int w, h;
    const char* shown;
  } cases[] = {{800, 600, "P200x150"}, {100, 80, "P100x80"}, {500, 100, "P125x25"}, {248, 248, "P248x248"},
               {249, 10, "P124x5"}};
  for (const Case& c : cases) {
    const std::string address = fmt::format("http://h/{}x{}.png", c.w, c.h);
    writePicture(address, c.w, c.h);
    auto view = edit(ZRichEdit::kPictures, 1000);
    view->setText(Utils::formatImageTag(address));
    EXPECT_EQ(describe(*view), c.shown) << address;
    EXPECT_TRUE(view->isImageReady()) << address;
  }
  // Two pictures and smileys in one text.
  auto view = edit(ZRichEdit::kPictures | ZRichEdit::kSmileys, 1000);
  view->setText(Utils::formatImageTag("http://h/100x80.png") + "/{wx" + Utils::formatImageTag("http://h/800x600.png"));
  EXPECT_EQ(describe(*view), "P100x80 S P200x150");

  const std::string broken = "http://h/broken.jpg";
  zorva::test::writeWholeFile(imagePath(broken), "not a picture");
  view->setText(Utils::formatImageTag(broken));
  EXPECT_EQ(describe(*view), "P100x80") << "the click-to-load placeholder";
  EXPECT_FALSE(view->isImageReady());
  EXPECT_FALSE(fs::exists(imagePath(broken)));
  view->setIsColony(true);
  view->setText(Utils::formatImageTag(broken));
  EXPECT_EQ(view->getClickToLoadImage(), Image::named("icon_qun_loadimage"));
  EXPECT_EQ(view->getLoadingImage(), Image::named("icon_qun_loadingimage.png"));
}

TEST_F(RichTextTest, SmileyScan) {
  struct Case {
    const char* text;
    const char* children;
  } cases[] = {
      {"/{wx", "S"},
      {"/{qq", "L(/{qq)"},
      {"/{qqab/{wx", "L(/{qqab/{wx)"},  // a "/{" without a code ends the scan
      {"/{wxyz", "S L(yz)"},
      {"//{dx/{{wx", "L(/) S L(/{{wx)"},  // the code must follow the "/" at once
      {"/{kun/{ku/{88", "S L(/{ku/{88)"},
      {"/{", "L(/{)"},
  };
  for (const Case& c : cases) {
    auto view = edit(ZRichEdit::kSmileys);
    view->setText(c.text);
    EXPECT_EQ(describe(*view), c.children) << c.text;
  }
  auto view = edit(ZRichEdit::kSmileys);
  view->setText("/{wx");
  EXPECT_EQ(view->frame().size, (Size{32, 32}));
}

// Each step of the smiley scan from the opening record, until a step finds nothing: the smiley as
// "start-end code", then "@offset" and the rest still to scan ("end" once the scan is over).
TEST(PhizScanTest, EachStepTakesAMatchAndGivesTheNext) {
  const auto step = [](const PhizTable::Match& m) {
    if (!m.found()) return fmt::format("none{}", m.rest ? " with a rest" : "");
    return fmt::format("{}-{} {} @{} {}", m.start, m.end, PhizTable::code(m.index), m.offset,
                       m.rest ? "'" + text::toUtf8(*m.rest) + "'" : std::string("end"));
  };
  struct Case {
    const char* text;
    std::vector<std::string> steps;
  } cases[] = {
      {"ab/{wxcd/{dx!", {"2-5 {wx @6 'cd/{dx!'", "8-11 {dx @12 '!'", "none"}},
      {"/{wx/{kun", {"0-3 {wx @4 '/{kun'", "4-8 {kun @9 end", "none"}},  // the code ends the text
      {"/{qqab/{wx.", {"none"}},  // a "/{" without a code ends the scan
      {"/{/{/{88 ok", {"none"}},
      {"a/{wx/{qq/{dx", {"1-4 {wx @5 '/{qq/{dx'", "none"}},
      {"//{dx/{{wx", {"1-4 {dx @5 '/{{wx'", "none"}},  // the code must follow the "/" at once
      {"你好/{zan好", {"2-6 {zan @7 '好'", "none"}},  // UTF-16 indexes
      {"no smileys", {"none"}},
      {"/{", {"none"}},
      {"", {"none"}},
  };
  for (const Case& c : cases) {
    const std::u16string text = text::toUtf16(c.text);
    std::vector<std::string> steps;
    PhizTable::Match match{.rest = text};
    do {
      match = ZRichEdit::PickPhiz(match);
      steps.push_back(step(match));
    } while (match.found() && steps.size() < 10);
    EXPECT_EQ(steps, c.steps) << c.text;
    // The whole scan at once finds the same smileys.
    std::vector<std::string> scanned;
    for (const PhizTable::Match& m : PhizTable::scan(text)) scanned.push_back(step(m));
    scanned.emplace_back("none");
    EXPECT_EQ(scanned, c.steps) << c.text;
  }
  // A record whose scan is over gives nothing more, whatever it last found.
  EXPECT_EQ(step(ZRichEdit::PickPhiz(PhizTable::Match{.start = 3, .end = 5, .index = 0, .offset = 7, .rest = std::nullopt})), "none");
}

TEST(PhizTableTest, SameCodesAsTheSmileyTableAndEachHasAPicture) {
  std::vector<std::string> table, phiz;
  for (int i = 0; i < SmileyUtil::Count; ++i) table.push_back(SmileyUtil::GetSmileyFilename(i).substr(1));
  for (int i = 0; i < PhizTable::Count; ++i) {
    phiz.emplace_back(PhizTable::code(i));
    EXPECT_NE(Image::named(PhizTable::pictureName(i)), nullptr) << PhizTable::code(i);
  }
  std::sort(table.begin(), table.end());
  std::sort(phiz.begin(), phiz.end());
  EXPECT_EQ(phiz, table);
  EXPECT_EQ(PhizTable::code(20), "{ll");
  EXPECT_EQ(PhizTable::code(49), "{cc");
  EXPECT_EQ(PhizTable::code(50), "");
}

// ---- voice notes

TEST_F(RichTextTest, VoiceNoteSidesAndMalformedTags) {
  const std::string address = "http://h/n.aud";
  writeVoice(address);
  const std::string note = "  00:15  " + Utils::formatAudioTag(address);
  struct Case {
    std::string text;
    bool left;
    const char* children;
  } cases[] = {
      {note, false, "L(  00:15  ) A"},
      {note, true, "A L(  00:15  )"},
      {"x" + Utils::formatAudioTag(address) + "/{wx", true, "A L(/{wxx)"},
      {"[dysnd]" + address + "[/dysnd]", true, "L([dysnd]http://h/n.aud[/dysnd])"},
      {"ab[dyimg][dysnd]" + address + "[/dysnd]", true, "L(ab[dyimg][dysnd]http://h/n.aud[/dysnd])"},
      {"[x][dysnd]" + address + "[/dysnd][/dyimg]", false, "L([x][dysnd]http://h/n.aud[/dysnd][/dyimg])"},
      {"[dysnd][/dysnd]", true, "L([dysnd][/dysnd])"},
  };
  for (const Case& c : cases) {
    auto view = edit(31, 1000);
    view->setMIsOnLeftSide(c.left);
    view->setText(c.text);
    EXPECT_EQ(describe(*view), c.children) << c.text << " left " << c.left;
  }
  // A file that is no voice note is removed; the loading button does not turn until asked.
  zorva::test::writeWholeFile(voicePath("http://h/bad.aud"), "junk");
  auto view = edit(31, 1000);
  view->setText(Utils::formatAudioTag("http://h/bad.aud"));
  EXPECT_EQ(describe(*view), "A~");
  EXPECT_FALSE(view->audioLoadingPlayer()->isLoading());
  EXPECT_FALSE(fs::exists(voicePath("http://h/bad.aud")));
}

TEST_F(RichTextTest, CallRecordsOnlyAtTheStart) {
  struct Case {
    const char* text;
    const char* children;
    const char* icon;  // nullptr: an empty icon
  } cases[] = {
      {"[dyset]0[/dyset]@ a", "C L( a)", "icon_call_weijietong.png"},
      {"[dyset]1[/dyset]@ a", "C L( a)", "icon_call_weiyingda.png"},
      {"[dyset]3[/dyset]@", "C", "icon_call_bochu.png"},
      {"[dyset]9[/dyset]@ a", "C L( a)", nullptr},
      {"[dyset]-1[/dyset]@ a", "C L( a)", nullptr},
      {"[dyset]2[/dyset]", "C", "icon_call_daru.png"},
      {"hi [dyset]2[/dyset]@ secret", "L(hi [dyset]2[/dyset]@ secret)", nullptr},
  };
  for (const Case& c : cases) {
    auto view = edit(ZRichEdit::kCallRecord | ZRichEdit::kSmileys);
    view->setText(c.text);
    EXPECT_EQ(describe(*view), c.children) << c.text;
    if (view->isAction()) {
      const auto* icon = dynamic_cast<const ImageView*>(view->subviews().front().get());
      ASSERT_NE(icon, nullptr) << c.text;
      EXPECT_EQ(icon->image(), c.icon ? Image::named(c.icon) : nullptr) << c.text;
    }
  }
}

TEST_F(RichTextTest, TapsReachTheFirstClickableUnderThem) {
  auto view = edit(ZRichEdit::kSocialLinks | ZRichEdit::kSmileys, 1000);
  view->setText("[dyurl]room$zorva://87001[/dyurl] x");
  const auto tapChild = [&](std::size_t index) {
    const Rect f = view->subviews().at(index)->frame();
    driver.tapAt(view->convertPointToView(Point{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2}, nullptr));
  };
  tapChild(0);
  tapChild(1);
  EXPECT_EQ(facade.channels, (std::vector<std::int32_t>{87001}));
  view->setFeature(31);
  view->setText("see www.a.com or https://b.cn/x");
  EXPECT_EQ(describe(*view), "L(see ) U(www.a.com>www.a.com) L( or ) U(https://b.cn/x>https://b.cn/x)");
  tapChild(0);
  tapChild(1);
  tapChild(3);
  EXPECT_EQ(facade.pages, (std::vector<std::string>{"http://www.a.com", "https://b.cn/x"}));
}

TEST(LinkActionTest, WhatATapOpens) {
  using K = LinkAction::Kind;
  struct Case {
    const char* link;
    LinkAction action;
  } cases[] = {
      {"www.a.com", {K::WebPage, "www.a.com", 0}},
      {"abc", {}},
      {"中文", {}},  // two characters, six bytes
      {"中文网", {}},
      {"中文网页", {K::WebPage, "中文网页", 0}},
      {"$zorva://87001", {K::Channel, "", 87001}},
      {"$zorva://room", {K::Channel, "", 0}},
      {"$x zorva://12 http://h/p", {K::WebPage, "http://h/p", 0}},
      {"$https://h/p", {K::WebPage, "https://h/p", 0}},
      {"$zorva://99999999999", {K::Channel, "", 2147483647}},
      {"$nothing", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(linkActionFor(c.link), c.action) << c.link;
}

TEST_F(RichTextTest, LongPressShowsTheCopyButtonOnAChatScreenOnly) {
  auto view = edit(31);
  view->setAttachedCellId(4);
  view->setText("hello");
  driver.longPress(*view);
  auto chat = std::make_shared<FakeChatScreen>();
  facade.top = chat;
  driver.longPress(*view);
  EXPECT_FALSE(chat->copyCells.empty());
  for (const auto cell : chat->copyCells) EXPECT_EQ(cell, 4);
  facade.top.reset();
}

// ---- fetches through the transfer manager, against a loopback server

class RichTextFetchTest : public RichTextTest {
 protected:
  RichTextFetchTest() {
    RunLoop::setMain(loop.get());
    server.server().Get(R"(/media/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex);
        hits.push_back(request.path);
      }
      if (holdAnswers) held.wait();
      if (request.path.ends_with(".png")) {
        response.set_content(*Bitmap(800, 600).encodePng(), "image/png");
      } else {
        response.set_content(std::string(FakeVoiceAudio::kHeader) + "voice", "application/octet-stream");
      }
    });
    server.start();
    NetworkTaskMgr2::setShared(std::make_shared<NetworkTaskMgr2>());
    observer = NotificationCenter::defaultCenter().addObserver(
        this, "kDownloadImImageNotification", nullptr, [this](const Notification& n) { delivered.push_back(n.userInfo); });
    NotificationCenter::defaultCenter().addObserver(this, "kDownloadImAudioNotification", nullptr,
                                                    [this](const Notification& n) { delivered.push_back(n.userInfo); });
  }
  ~RichTextFetchTest() override {
    held.open();  // a test that failed before letting its answer go
    loop->runUntil([] { return NetworkTaskMgr2::shareNetworkTaskMgr().pendingTaskCount() == 0; }, std::chrono::seconds(20));
    NotificationCenter::defaultCenter().removeObserver(this);
    NetworkTaskMgr2::setShared(nullptr);
    server.stop();
    RunLoop::setMain(nullptr);
  }
  std::size_t hitCount() {
    std::lock_guard lock(mutex);
    return hits.size();
  }
  bool waitForDeliveries(std::size_t n) {
    return loop->runUntil([&] { return delivered.size() >= n; }, std::chrono::seconds(20));
  }

  zorva::test::LoopbackHttpServer server;
  // With `holdAnswers` set, the server answers no fetch until the test opens `held`.
  std::atomic<bool> holdAnswers{false};
  zorva::test::Gate held;
  std::mutex mutex;
  std::vector<std::string> hits;
  std::vector<Value> delivered;
  std::uint64_t observer = 0;
};

TEST_F(RichTextFetchTest, AMissingPictureIsFetchedOnceAndShownWhenItArrives) {
  const std::string address = server.url("/media/p.png");
  // The picture is held at the server until the second drawing has been read: a fetch left to run
  // ended before that drawing on a loaded machine, which then showed the picture.
  holdAnswers = true;
  auto view = edit(221, 1000);
  view->setDownloadInfo(1001, 77);
  view->setText(Utils::formatImageTag(address));
  EXPECT_EQ(describe(*view), "P100x80~");
  const auto* spinner = view->mLoadingAnim();
  ASSERT_NE(spinner, nullptr);
  EXPECT_TRUE(spinner->isAnimating());
  const double side = spinner->frame().size.width;
  EXPECT_EQ(spinner->frame(), Rect::make(std::trunc((100 - side) / 2), std::trunc((80 - side) / 2), side, side));
  view->setText(Utils::formatImageTag(address));  // the row is drawn again while the fetch runs
  EXPECT_EQ(describe(*view), "P100x80~");
  held.open();

  ASSERT_TRUE(waitForDeliveries(1));
  EXPECT_EQ(hitCount(), 1u) << "one fetch for two drawings";
  EXPECT_EQ(delivered[0]["key_result"], "result_ok");
  EXPECT_EQ(delivered[0]["key_task_id"], 77);
  EXPECT_EQ(delivered[0]["key_user_id"], 1001);
  EXPECT_EQ(imagePath(address).filename().string(), "p.png");
  view->setText(Utils::formatImageTag(address));
  EXPECT_EQ(describe(*view), "P200x150");
  EXPECT_TRUE(view->isImageReady());
}

TEST_F(RichTextFetchTest, AVoiceNoteIsFetchedThenPlayed) {
  const std::string address = server.url("/media/n.aud");
  auto view = edit(ZRichEdit::kVoiceNote | ZRichEdit::kFetch, 1000);
  view->setDownloadInfo(1001, 78);
  view->setText("  00:03  " + Utils::formatAudioTag(address));
  EXPECT_EQ(describe(*view), "L(  00:03  ) A~");
  EXPECT_TRUE(view->audioLoadingPlayer()->isLoading());
  ASSERT_TRUE(waitForDeliveries(1));
  EXPECT_EQ(delivered[0]["key_task_id"], 78);
  view->audioDownloadReady();
  EXPECT_TRUE(view->isAudio());
  EXPECT_FALSE(view->audioPlayer()->isLoading());
  view->playAudio();
  ASSERT_EQ(audio->started.size(), 1u);
  EXPECT_EQ(audio->started[0], voicePath(address));
  EXPECT_TRUE(view->audioPlayer()->isPlaying());
  view->playAudio();
  EXPECT_EQ(audio->stops, 1) << "a second tap stops it";
}

TEST_F(RichTextFetchTest, APictureTapOpensTheFullPictureOrFetchesIt) {
  auto chat = std::make_shared<FakeChatScreen>();
  facade.top = chat;
  writePicture("http://h/big.png", 800, 600);
  const std::string missing = server.url("/media/q.png");
  auto view = edit(31, 1000);
  view->setText(Utils::formatImageTag("http://h/big.png") + Utils::formatImageTag(missing));
  ASSERT_EQ(describe(*view), "P200x150 P100x80");
  driver.tapAt(view->convertPointToView(Point{100, 75}, nullptr));
  ASSERT_EQ(facade.pictures.size(), 1u);
  EXPECT_EQ(facade.pictures[0]->size(), (Size{800, 600})) << "the full picture, not the bubble's";

  driver.tapAt(view->convertPointToView(Point{250, 110}, nullptr));
  EXPECT_EQ(chat->reloads, 1) << "the chat redraws to show the picture loading";
  ASSERT_TRUE(waitForDeliveries(1));
  EXPECT_EQ(hitCount(), 1u);
  driver.tapAt(view->convertPointToView(Point{250, 110}, nullptr));
  ASSERT_EQ(facade.pictures.size(), 2u) << "once on the device, a tap opens it";
  EXPECT_EQ(facade.pictures[1]->size(), (Size{800, 600}));
  facade.top.reset();
}

// An animated picture plays in the bubble and, like a still one, opens in the viewer when tapped.
TEST_F(RichTextFetchTest, AnAnimatedPicturePlaysAndATapOpensIt) {
  auto chat = std::make_shared<FakeChatScreen>();
  facade.top = chat;
  // Two frames of 40 × 30, red then blue, a tenth of a second each.
  const std::string address = "http://h/blink.gif";
  const std::string gif = [] {
    std::string out = "GIF89a";
    const auto le16 = [&out](int v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
    le16(40), le16(30);
    out += char(0x81), out += char(0), out += char(0);  // a global table of 4 colours
    out += std::string("\xFF\x00\x00\x00\x00\xFF\x00\x00\x00\x00\x00\x00", 12);
    for (int index : {0, 1}) {
      out += std::string("\x21\xF9\x04\x00", 4), le16(10), out += std::string("\x00\x00", 2);
      out += char(0x2C), le16(0), le16(0), le16(40), le16(30), out += char(0);
      // Codes of 3 bits: clear (4), then the colour, clear again after every two pixels.
      out += char(2);
      std::string data;
      std::uint32_t bits = 0;
      int count = 0;
      const auto code = [&](int c) {
        bits |= std::uint32_t(c) << count, count += 3;
        while (count >= 8) data += char(bits & 0xFF), bits >>= 8, count -= 8;
      };
      for (int pixel = 0; pixel < 40 * 30; ++pixel) {
        if (pixel % 2 == 0) code(4);
        code(index);
      }
      code(5);
      if (count > 0) data += char(bits & 0xFF);
      for (std::size_t at = 0; at < data.size(); at += 255) {
        const auto block = data.substr(at, 255);
        out += char(block.size()), out += block;
      }
      out += char(0);
    }
    out += char(0x3B);
    return out;
  }();
  zorva::test::writeWholeFile(imagePath(address), gif);
  auto view = edit(31, 1000);
  view->setText(Utils::formatImageTag(address));
  ASSERT_EQ(describe(*view), "P40x30");
  const auto* shown = dynamic_cast<const UIUrlImageView*>(view->subviews().front().get());
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isAnimating());
  EXPECT_EQ(shown->animationImages().size(), 2u);
  driver.tapAt(view->convertPointToView(Point{20, 15}, nullptr));
  ASSERT_EQ(facade.pictures.size(), 1u) << "a tap opens the animated picture";
  EXPECT_EQ(facade.pictures[0]->size(), (Size{40, 30}));
  facade.top.reset();
}

// ---- the played mark and the reset

class RecordingReadMarks : public VoiceNoteReadPort {
 public:
  void voiceMsgReaded(const VoiceNoteMessage& message) override { marked.push_back(message.msgId); }
  std::vector<std::int32_t> marked;
};

TEST_F(RichTextTest, PlayingAnUnplayedNoteMarksItOnceAndResetDetaches) {
  auto marks = std::make_shared<RecordingReadMarks>();
  VoiceNoteReadPort::setShared(marks);
  const std::string address = "http://h/played.aud";
  writeVoice(address);
  auto tip = std::make_shared<View>();
  auto message = std::make_shared<VoiceNoteMessage>(VoiceNoteMessage{42, "u", 1001, 1, 2});
  auto view = edit(31);
  view->setVoiceMsgAttachedInfo(message, tip);
  view->setAttachedCellId(6);
  view->setText(Utils::formatAudioTag(address));
  EXPECT_EQ(view->audioPlayer()->index(), 6);
  driver.tapAt(view->convertPointToView(Point{5, 5}, nullptr));  // anywhere on the view plays
  EXPECT_EQ(audio->started.size(), 1u);
  EXPECT_EQ(message->state, 3);
  EXPECT_TRUE(tip->hidden());
  driver.tapAt(view->convertPointToView(Point{5, 5}, nullptr));
  EXPECT_EQ(audio->stops, 1);
  driver.settle();
  EXPECT_FALSE(view->audioPlayer()->isPlaying());
  EXPECT_EQ(marks->marked, (std::vector<std::int32_t>{42}));

  // Drawn again while it plays: the new button is attached and shows playing; a new text detaches it.
  view->audioPlayer()->startPlay(voicePath(address));
  view->setText(Utils::formatAudioTag(address));
  EXPECT_EQ(audio->detaches, 1);
  EXPECT_TRUE(view->audioPlayer()->isPlaying());
  view->setText("other");
  EXPECT_EQ(audio->detaches, 2);
  EXPECT_EQ(describe(*view), "L(other)");
  view->playAudio();  // logs and does nothing
  EXPECT_EQ(audio->started.size(), 2u);
  VoiceNoteReadPort::setShared(nullptr);
}

}  // namespace
}  // namespace zorva::ui::test
