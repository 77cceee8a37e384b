#include "platform/ui/TextInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/Text.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/GrowingTextView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/SystemServices.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiDriverInput.h"
#include "platform/ui/qt/WindowHost.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

// Writes down what a field's delegate, targets and observers see, in order.
struct Journal : TextFieldDelegate, TextViewDelegate, GrowingTextViewDelegate {
  std::vector<std::string> log;
  int maxLength = 1000;  // in UTF-16 units, as the screens' length limits count
  std::vector<Range16> ranges;
  std::optional<bool> sendOnReturn;
  GrowingTextView* growing = nullptr;

  bool shouldChangeCharactersInRange(TextField& f, Range16 r, std::string_view s) override {
    ranges.push_back(r);
    log.push_back("should-change");
    return f.length16() - r.length + static_cast<int>(text::toUtf16(s).size()) <= maxLength;
  }
  void textFieldDidBeginEditing(TextField&) override { log.push_back("did-begin"); }
  void textFieldDidEndEditing(TextField&) override { log.push_back("did-end"); }
  bool textFieldShouldReturn(TextField&) override {
    log.push_back("should-return");
    return true;
  }
  using GrowingTextViewDelegate::shouldChangeTextInRange;
  bool shouldChangeTextInRange(TextView&, Range16 r, std::string_view s) override {
    ranges.push_back(r);
    return s != "\n" || !sendOnReturn.value_or(false);
  }
  void textViewDidChange(TextView&) override { log.push_back("view-did-change"); }
  void willChangeHeight(GrowingTextView& v, double h) override {
    log.push_back("will " + std::to_string(static_cast<int>(v.frame().size.height)) + "->" + std::to_string(static_cast<int>(h)));
  }
  void didChangeHeight(GrowingTextView& v, double) override {
    log.push_back("did " + std::to_string(static_cast<int>(v.frame().size.height)));
  }
  std::optional<bool> growingTextViewShouldReturn(GrowingTextView&) override { return sendOnReturn; }
};

class TextInputTest : public test::UiFixture {
 protected:
  TextInputTest() {
    field->setDelegate(journal);
    window->addSubview(field);
    for (const char* name : {KeyboardWillShowNotification, KeyboardWillHideNotification, KeyboardWillChangeFrameNotification,
                             TextFieldTextDidChangeNotification, TextViewTextDidChangeNotification}) {
      NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const Notification& n) {
        notices.push_back(n);
        journal->log.push_back(n.name);
      });
    }
    for (auto [event, name] : {std::pair{ControlEvent::EditingDidBegin, "event-begin"}, {ControlEvent::EditingChanged, "event-changed"},
                               {ControlEvent::EditingDidEnd, "event-end"}, {ControlEvent::EditingDidEndOnExit, "event-exit"}}) {
      field->addAction([this, n = std::string(name)](Control&) { journal->log.push_back(n); }, event);
    }
  }
  ~TextInputTest() override {
    NotificationCenter::defaultCenter().removeObserver(this);
    Keyboard::shared().setKeysHeight(Keyboard::StandardHeight);
  }
  KeyboardNotice lastNotice(const char* name) const {
    for (auto it = notices.rbegin(); it != notices.rend(); ++it) {
      if (it->name == name) return Keyboard::notice(it->userInfo);
    }
    ADD_FAILURE() << "no " << name;
    return {};
  }

  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<TextField> field = std::make_shared<TextField>(Rect::make(20, 100, 280, 31));
  std::vector<Notification> notices;
  UiInput input{driver, app()};
};

TEST_F(TextInputTest, EditsCountUtf16UnitsWithChineseTextAndEmoji) {
  struct Case {
    const char* name;
    const char* before;
    Range16 range;
    const char* replacement;
    const char* after;
    Range16 asked;  // the range the delegate saw
    int caret;
  };
  const Case cases[] = {
      {"append after CJK", "你好", {2, 0}, "吗", "你好吗", {2, 0}, 3},
      {"replace an emoji (two units)", "你好😀!", {2, 2}, "呀", "你好呀!", {2, 2}, 3},
      {"a range cutting a pair takes it whole", "a😀b", {2, 1}, "", "ab", {1, 2}, 1},
      {"insert before an emoji", "😀", {0, 0}, "嗨", "嗨😀", {0, 0}, 1},
      {"a range past the end is clamped", "abc", {2, 10}, "Z", "abZ", {2, 1}, 3},
      {"emoji into empty text", "", {0, 0}, "👍🏻", "👍🏻", {0, 0}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    field->setText(c.before);
    journal->ranges.clear();
    ASSERT_TRUE(field->replaceRange(c.range, c.replacement));
    EXPECT_EQ(field->text(), c.after);
    ASSERT_EQ(journal->ranges.size(), 1u);
    EXPECT_EQ(journal->ranges[0], c.asked);
    EXPECT_EQ(field->selectedRange(), (Range16{c.caret, 0}));
  }
}

TEST_F(TextInputTest, TypingBackspaceAndCompositionGoThroughTheSameVetoedPath) {
  ASSERT_TRUE(input.focus(*field));
  journal->maxLength = 4;
  struct Step {
    std::function<bool(UiInput&)> act;
    bool taken;
    const char* text;
  };
  const Step steps[] = {
      {[](UiInput& i) { return i.type("ab"); }, true, "ab"},
      {[](UiInput& i) { return i.commit("中文"); }, true, "ab中文"},   // one edit, 4 units
      {[](UiInput& i) { return i.commit("字"); }, false, "ab中文"},    // over the limit: vetoed
      {[](UiInput& i) { return i.backspace(); }, true, "ab中"},
      {[](UiInput& i) { return i.type("😀"); }, false, "ab中"},        // two units do not fit
      {[](UiInput& i) { return i.type("c"); }, true, "ab中c"},
      {[](UiInput& i) { return i.backspace(4); }, true, ""},
      {[](UiInput& i) { return i.backspace(); }, false, ""},           // nothing to delete
  };
  for (const auto& s : steps) {
    const int changedBefore = static_cast<int>(std::count(journal->log.begin(), journal->log.end(), "event-changed"));
    EXPECT_EQ(s.act(input), s.taken) << s.text;
    EXPECT_EQ(field->text(), s.text);
    const int changedAfter = static_cast<int>(std::count(journal->log.begin(), journal->log.end(), "event-changed"));
    if (!s.taken) {
      EXPECT_EQ(changedAfter, changedBefore) << "a vetoed edit fires nothing";
    }
  }
  field->setSecureTextEntry(true);
  input.type("pw");
  EXPECT_EQ(field->text(), "pw") << "secure entry keeps the text";
}

TEST_F(TextInputTest, CaretKeysStepOverWholeCharacters) {
  ASSERT_TRUE(input.focus(*field));
  field->setText("a😀中");  // units: a | 😀 😀 | 中
  auto key = [&](KeyInput::Kind kind) { return field->handleKey(KeyInput{kind, {}, false}); };
  struct Step {
    KeyInput::Kind kind;
    int caret;
  };
  const Step steps[] = {{KeyInput::Kind::Left, 3}, {KeyInput::Kind::Left, 1}, {KeyInput::Kind::Left, 0}, {KeyInput::Kind::Left, 0},
                        {KeyInput::Kind::Right, 1}, {KeyInput::Kind::Right, 3}, {KeyInput::Kind::End, 4}, {KeyInput::Kind::Home, 0}};
  for (const auto& s : steps) {
    key(s.kind);
    EXPECT_EQ(field->selectedRange(), (Range16{s.caret, 0}));
  }
  key(KeyInput::Kind::Right);
  EXPECT_TRUE(key(KeyInput::Kind::DeleteForward));
  EXPECT_EQ(field->text(), "a中") << "the pair goes whole";
}

TEST_F(TextInputTest, ALongTextSlidesSoTheCaretStaysInTheField) {
  auto caretX = [&] {
    Canvas canvas;
    field->drawContent(canvas);
    double x = -1;
    for (const auto& op : canvas.ops()) {
      if (const auto* fill = std::get_if<draw::FillRect>(&op); fill && fill->rect.size.width == 2) x = fill->rect.origin.x;
    }
    return x;
  };
  ASSERT_TRUE(input.focus(*field));
  input.type("短");
  EXPECT_GT(caretX(), TextField::TextInset);
  EXPECT_LT(caretX(), 60);
  input.commit("这是一段很长很长的文字，比输入框宽得多，光标应该一直看得见");
  EXPECT_GT(caretX(), 200);
  EXPECT_LE(caretX() + 2, 280 - TextField::TextInset + 0.001);
}

// A click in a field being edited puts the caret at the character boundary nearest to it; the
// click that starts the editing leaves it at the end.
TEST_F(TextInputTest, AClickMovesTheCaretToTheNearestBoundary) {
  field->setText("abcdef");
  const Font font = field->font();
  const double origin = field->frame().minX() + TextField::TextInset;
  const double middle = field->frame().midY();
  const auto widthOf = [&](const char* prefix) { return TextMetrics::shared().width(prefix, font); };
  struct Case {
    const char* name;
    double x;  // from the start of the text
    int caret;
  };
  const Case cases[] = {{"before the text", -3, 0},
                        {"just past the third letter", widthOf("abc") + 1, 3},
                        {"just before the second", widthOf("a") + 0.4 * (widthOf("ab") - widthOf("a")), 1},
                        {"beyond the end", widthOf("abcdef") + 40, 6}};
  for (const bool focusedFirst : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (focusedFirst ? ", focused" : ", unfocused"));
      if (focusedFirst) {
        ASSERT_TRUE(input.focus(*field));
      } else {
        field->resignFirstResponder();
      }
      field->setSelectedRange(Range16{2, 0});
      driver.tapAt(Point{origin + c.x, middle});
      EXPECT_TRUE(field->isFirstResponder());
      EXPECT_EQ(field->selectedRange(), (Range16{focusedFirst ? c.caret : 6, 0}));
    }
  }
  // Typing goes where the click put the caret.
  driver.tapAt(Point{origin + widthOf("abc") + 1, middle});
  input.type("X");
  EXPECT_EQ(field->text(), "abcXdef");
}

// The desktop's editing keys go through the pasteboard and the field's veto; a password is never
// copied out; a number pad takes digits only from a physical keyboard; Esc puts the keyboard away.
TEST_F(TextInputTest, DesktopEditingKeysAndNumberPadFields) {
  const auto key = [&](KeyInput::Kind kind, std::string text = {}) { return handleKeyInput(*field, KeyInput{kind, std::move(text), false}); };
  ASSERT_TRUE(input.focus(*field));
  field->setText("你好world");
  Pasteboard::general().setString("before");
  EXPECT_FALSE(key(KeyInput::Kind::Copy)) << "nothing selected";
  EXPECT_EQ(Pasteboard::general().string(), "before");
  EXPECT_TRUE(key(KeyInput::Kind::SelectAll));
  EXPECT_EQ(field->selectedRange(), (Range16{0, 7}));
  EXPECT_TRUE(key(KeyInput::Kind::Copy));
  EXPECT_EQ(Pasteboard::general().string(), "你好world");
  field->setSelectedRange(Range16{2, 5});
  EXPECT_TRUE(key(KeyInput::Kind::Cut));
  EXPECT_EQ(field->text(), "你好");
  EXPECT_EQ(Pasteboard::general().string(), "world");
  field->setSelectedRange(Range16{1, 0});
  EXPECT_TRUE(key(KeyInput::Kind::Paste));
  EXPECT_EQ(field->text(), "你world好");
  journal->maxLength = 9;
  EXPECT_FALSE(key(KeyInput::Kind::Paste)) << "the delegate's length limit holds for a paste";
  EXPECT_EQ(field->text(), "你world好");
  journal->maxLength = 1000;

  field->setSecureTextEntry(true);
  field->setText("s3cret");
  key(KeyInput::Kind::SelectAll);
  EXPECT_FALSE(key(KeyInput::Kind::Copy));
  EXPECT_FALSE(key(KeyInput::Kind::Cut));
  EXPECT_EQ(Pasteboard::general().string(), "world");
  EXPECT_EQ(field->text(), "s3cret");
  field->setSecureTextEntry(false);

  struct Typed {
    KeyboardType keyboard;
    const char* text;
    bool taken;
  };
  const Typed typed[] = {{KeyboardType::NumberPad, "7", true},  {KeyboardType::NumberPad, "a", false},
                         {KeyboardType::NumberPad, "1a", false}, {KeyboardType::NumberPad, "+", false},
                         {KeyboardType::PhonePad, "+", true},   {KeyboardType::PhonePad, "x", false},
                         {KeyboardType::Default, "x", true}};
  for (const auto& t : typed) {
    SCOPED_TRACE(std::string(t.text) + " on keyboard " + std::to_string(static_cast<int>(t.keyboard)));
    field->keyboardType = t.keyboard;
    field->setText("");
    EXPECT_EQ(key(KeyInput::Kind::Text, t.text), t.taken);
    EXPECT_EQ(field->text(), t.taken ? t.text : "");
    Pasteboard::general().setString(t.text);
    field->setText("");
    EXPECT_EQ(key(KeyInput::Kind::Paste), t.taken);
  }
  field->keyboardType = KeyboardType::Default;

  EXPECT_TRUE(Keyboard::shared().visible());
  EXPECT_TRUE(key(KeyInput::Kind::Escape));
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(Keyboard::shared().visible());
}

// An input method's composition shows at the caret without being text; the commit replaces it.
TEST_F(TextInputTest, ACompositionIsDrawnAtTheCaretUntilCommitted) {
  ASSERT_TRUE(input.focus(*field));
  field->setText("ab");
  field->setSelectedRange(Range16{1, 0});
  const auto im = [&](KeyInput::Kind kind, const char* text) { handleKeyInput(*field, KeyInput{kind, text, true}); };
  im(KeyInput::Kind::Preedit, "ni");
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(field->markedText(), "ni");
  const double before = TextMetrics::shared().width("a", field->font());
  const double composed = TextMetrics::shared().width("ani", field->font());
  EXPECT_NEAR(field->caretRect().minX(), TextField::TextInset + composed, 0.01) << "the caret follows the composition";
  Canvas canvas;
  field->drawContent(canvas);
  bool drawn = false, underlined = false;
  for (const auto& op : canvas.ops()) {
    if (const auto* text = std::get_if<draw::Text>(&op)) drawn |= text->text == "anib";
    if (const auto* fill = std::get_if<draw::FillRect>(&op)) {
      underlined |= fill->rect.size.height == 1 && std::abs(fill->rect.minX() - (TextField::TextInset + before)) < 0.01;
    }
  }
  EXPECT_TRUE(drawn) << "the composition is drawn in the field";
  EXPECT_TRUE(underlined);
  im(KeyInput::Kind::Text, "你");
  EXPECT_EQ(field->text(), "a你b");
  EXPECT_EQ(field->markedText(), "");
  im(KeyInput::Kind::Preedit, "hao");
  field->resignFirstResponder();
  EXPECT_EQ(field->markedText(), "") << "a composition ends with the editing";
  EXPECT_EQ(field->text(), "a你b");
}

TEST_F(TextInputTest, EditingEventsComeInTheToolkitsOrder) {
  journal->log.clear();
  ASSERT_TRUE(input.focus(*field));
  input.type("x");
  input.pressReturn();
  field->resignFirstResponder();
  const std::vector<std::string> expected = {
      "did-begin", "event-begin", KeyboardWillChangeFrameNotification, KeyboardWillShowNotification,
      "should-change", "event-changed", TextFieldTextDidChangeNotification,
      "should-return", "event-exit",
      "did-end", "event-end", KeyboardWillChangeFrameNotification, KeyboardWillHideNotification};
  EXPECT_EQ(journal->log, expected);
  // Text set from code tells nobody.
  journal->log.clear();
  field->setText("quiet");
  EXPECT_TRUE(journal->log.empty());
}

// The room's text page: with a keyboard of height K the text holder is 172 - (K - 216) tall; the
// chat screen's input bar sits at 460 - K - bar height and its list is 420 - K - bar height tall.
TEST_F(TextInputTest, KeyboardNoticesCarryTheFramesScreensLayOutBy) {
  struct Case {
    double keys;
    double holder;
    double barTop;
    double listHeight;
  };
  const double bar = 44;
  for (const Case c : {Case{216, 172, 200, 160}, Case{252, 136, 164, 124}}) {
    SCOPED_TRACE(c.keys);
    Keyboard::shared().setKeysHeight(c.keys);
    notices.clear();
    ASSERT_TRUE(input.focus(*field));
    const auto shown = lastNotice(KeyboardWillShowNotification);
    EXPECT_EQ(shown.frameEnd, Rect::make(0, 480 - c.keys, 320, c.keys));
    EXPECT_EQ(shown.frameBegin.origin.y, 480);
    EXPECT_DOUBLE_EQ(shown.duration, 0.25);
    const double k = shown.frameEnd.size.height;
    EXPECT_EQ(172 - (k - 216), c.holder);
    EXPECT_EQ(460 - k - bar, c.barTop);
    EXPECT_EQ(420 - k - bar, c.listHeight);
    EXPECT_TRUE(Keyboard::shared().visible());
    ASSERT_NE(Keyboard::shared().hostView(), nullptr);
    EXPECT_EQ(Keyboard::shared().panel()->frame(), shown.frameEnd);
    EXPECT_NE(Keyboard::shared().hostView()->window(), window.get());
    field->resignFirstResponder();
    EXPECT_EQ(lastNotice(KeyboardWillHideNotification).frameEnd.origin.y, 480);
    EXPECT_FALSE(Keyboard::shared().visible());
    EXPECT_EQ(Keyboard::shared().hostView(), nullptr);
  }
}

TEST_F(TextInputTest, AFocusedFieldLeavingTheWindowTakesTheKeyboardDown) {
  ASSERT_TRUE(input.focus(*field));
  notices.clear();
  field->removeFromSuperview();
  EXPECT_FALSE(field->isEditing());
  EXPECT_FALSE(Keyboard::shared().visible());
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().name, KeyboardWillHideNotification);
  EXPECT_FALSE(input.type("x")) << "keys go nowhere now";
  EXPECT_EQ(field->text(), "");
}

TEST_F(TextInputTest, KeyboardStaysBetweenInputsAndFollowsInputViews) {
  auto other = std::make_shared<TextField>(Rect::make(20, 150, 280, 31));
  other->keyboardType = KeyboardType::NumberPad;
  window->addSubview(other);
  ASSERT_TRUE(input.focus(*field));
  EXPECT_EQ(Keyboard::shared().findKeyView("NumberPad-Empty"), nullptr);
  notices.clear();
  ASSERT_TRUE(input.focus(*other));
  EXPECT_TRUE(notices.empty()) << "handing the focus over moves no keyboard";
  ASSERT_NE(Keyboard::shared().findKeyView("NumberPad-Empty"), nullptr);
  driver.tap(*Keyboard::shared().findKeyView("NumberPad-7"));
  EXPECT_EQ(other->text(), "7");
  // The empty key does nothing until a screen makes it a "." key.
  KeyView* empty = Keyboard::shared().findKeyView("NumberPad-Empty");
  driver.tap(*empty);
  EXPECT_EQ(other->text(), "7");
  empty->modify(".", ".", "String");
  driver.tap(*empty);
  driver.tap(*Keyboard::shared().findKeyView("NumberPad-Delete"));
  driver.tap(*empty);
  EXPECT_EQ(other->text(), "7.");
  // Swapping in a taller input view while editing moves the keyboard with a frame notice.
  other->inputView = std::make_shared<View>(Rect::make(0, 0, 320, 250));
  other->reloadInputViews();
  EXPECT_EQ(lastNotice(KeyboardWillChangeFrameNotification).frameEnd, Rect::make(0, 230, 320, 250));
  EXPECT_EQ(Keyboard::shared().height(), 250);
  other->inputView.reset();
  other->reloadInputViews();
  EXPECT_EQ(Keyboard::shared().height(), 216);
}

// From a field to a text view (a screen's one-line field and its longer text): an editable view takes
// the keyboard over without it going down and up again; one that is not editable leaves the field
// with the focus and the keyboard where they are.
TEST_F(TextInputTest, AFieldHandsTheKeyboardOnlyToATextViewThatEdits) {
  for (const bool editable : {true, false}) {
    SCOPED_TRACE(editable ? "editable" : "read only");
    auto view = std::make_shared<TextView>(Rect::make(20, 150, 280, 80));
    view->setEditable(editable);
    window->addSubview(view);
    ASSERT_TRUE(input.focus(*field));
    notices.clear();
    EXPECT_EQ(input.focus(*view), editable);
    EXPECT_TRUE(notices.empty()) << "no keyboard notice either way";
    EXPECT_TRUE(Keyboard::shared().visible());
    EXPECT_EQ(view->isFirstResponder(), editable);
    EXPECT_EQ(field->isFirstResponder(), !editable);
    ASSERT_TRUE(input.type("ab"));
    EXPECT_EQ(view->text(), editable ? "ab" : "");
    EXPECT_EQ(field->text(), editable ? "" : "ab");
    field->setText("");
    view->removeFromSuperview();
  }
}

TEST_F(TextInputTest, LetterKeysTypeAndTheReturnKeyIsTitledForTheField) {
  field->returnKeyType = ReturnKeyType::Send;
  ASSERT_TRUE(input.focus(*field));
  for (const char* name : {"Letter-h", "Letter-i", "Space", "Letter-q"}) {
    KeyView* key = Keyboard::shared().findKeyView(name);
    ASSERT_NE(key, nullptr) << name;
    EXPECT_TRUE(driver.tap(*key)) << name;
  }
  driver.tap(*Keyboard::shared().findKeyView("Delete"));
  EXPECT_EQ(field->text(), "hi ");
  KeyView* send = Keyboard::shared().findKeyView("Return");
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(send->displayString(), "发送");
  journal->log.clear();
  driver.tap(*send);
  EXPECT_EQ(journal->log, (std::vector<std::string>{"should-return", "event-exit"})) << "as the return key of a hardware keyboard";
}

// A password like "Zo1-#_a" is typed on the keys alone: shift gives one capital, the page keys turn
// to the digits and to the symbols and back.
TEST_F(TextInputTest, TheFullKeyboardTypesCapitalsDigitsAndSymbols) {
  field->setSecureTextEntry(true);
  ASSERT_TRUE(input.focus(*field));
  EXPECT_EQ(Keyboard::shared().page(), Keyboard::Page::Letters);
  for (const char* name : {"Shift", "Letter-z", "Letter-o", "Page-Digits", "Digit-1", "Symbol--", "Page-Symbols",
                           "Symbol-#", "Symbol-_", "Page-Letters", "Letter-a"}) {
    KeyView* key = Keyboard::shared().findKeyView(name);
    ASSERT_NE(key, nullptr) << name << " on page " << static_cast<int>(Keyboard::shared().page());
    ASSERT_TRUE(driver.tap(*key)) << name << ": " << driver.lastError();
  }
  EXPECT_EQ(field->text(), "Zo1-#_a");
  EXPECT_FALSE(Keyboard::shared().shifted()) << "shift lets go after one letter";
  EXPECT_EQ(Keyboard::shared().findKeyView("Letter-a")->displayString(), "a");
}

TEST_F(TextInputTest, EveryPrintableCharacterHasAKeyOnSomePage) {
  ASSERT_TRUE(input.focus(*field));
  std::set<std::string> typable;
  const auto collect = [&] {
    for (char c = 'a'; c <= 'z'; ++c) {
      if (KeyView* key = Keyboard::shared().findKeyView(std::string("Letter-") + c)) typable.insert(key->representedString());
    }
    for (int c = 0x20; c < 0x7f; ++c) {
      const std::string one(1, static_cast<char>(c));
      for (const char* prefix : {"Digit-", "Symbol-"}) {
        if (KeyView* key = Keyboard::shared().findKeyView(std::string(prefix) + one)) typable.insert(key->representedString());
      }
    }
    if (KeyView* space = Keyboard::shared().findKeyView("Space")) typable.insert(space->representedString());
  };
  collect();
  ASSERT_TRUE(driver.tap(*Keyboard::shared().findKeyView("Shift")));
  collect();
  for (const Keyboard::Page page : {Keyboard::Page::Digits, Keyboard::Page::Symbols}) {
    Keyboard::shared().showPage(page);
    collect();
  }
  for (int c = 0x20; c < 0x7f; ++c) EXPECT_TRUE(typable.count(std::string(1, static_cast<char>(c)))) << static_cast<char>(c);
}

// Each field starts on the keys its content needs; another field, or the same one focused again,
// starts on its own page.
TEST_F(TextInputTest, TheKeysAFieldStartsOnFollowItsKeyboardType) {
  struct Case {
    KeyboardType type;
    const char* shown;
    const char* absent;
  } cases[] = {{KeyboardType::Default, "Letter-q", "Digit-1"},
               {KeyboardType::ASCIICapable, "Letter-q", "Digit-1"},
               {KeyboardType::NumbersAndPunctuation, "Digit-1", "Letter-q"},
               {KeyboardType::NumberPad, "NumberPad-1", "Letter-q"},
               {KeyboardType::PhonePad, "NumberPad-1", "Page-Letters"}};
  auto other = std::make_shared<TextField>(Rect::make(20, 150, 280, 31));
  window->addSubview(other);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    field->keyboardType = c.type;
    ASSERT_TRUE(input.focus(*other));
    Keyboard::shared().showPage(Keyboard::Page::Symbols);
    ASSERT_TRUE(input.focus(*field));
    EXPECT_NE(Keyboard::shared().findKeyView(c.shown), nullptr);
    EXPECT_EQ(Keyboard::shared().findKeyView(c.absent), nullptr);
    field->resignFirstResponder();
  }
  field->keyboardType = KeyboardType::NumbersAndPunctuation;
  ASSERT_TRUE(input.focus(*field));
  Keyboard::shared().showPage(Keyboard::Page::Letters);
  field->resignFirstResponder();
  ASSERT_TRUE(input.focus(*field));
  EXPECT_EQ(Keyboard::shared().page(), Keyboard::Page::Digits);
}

// A field on an alert: the alert's window dims the screen and takes every touch below it, so the
// keys must come up over it, and type.
TEST_F(TextInputTest, KeysOfAFieldOnAnAlertComeUpOverItsWindowAndType) {
  auto alert = std::make_shared<AlertView>("title", "\n\n\n", std::weak_ptr<AlertViewDelegate>{}, std::string("取消"),
                                           std::vector<std::string>{"进入"});
  auto onAlert = std::make_shared<TextField>(Rect::make(12, 55, 260, 25));
  alert->addSubview(onAlert);
  alert->show();
  ASSERT_TRUE(input.focus(*onAlert));
  for (const char* name : {"Letter-o", "Letter-k"}) {
    KeyView* key = Keyboard::shared().findKeyView(name);
    ASSERT_NE(key, nullptr) << name;
    EXPECT_TRUE(driver.tap(*key)) << name << ": " << driver.lastError();
  }
  EXPECT_EQ(onAlert->text(), "ok");
  alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(TextInputTest, GrowingViewGrowsToSixLinesAndAnnouncesTheHeightFirst) {
  auto growing = std::make_shared<GrowingTextView>(Rect::make(45, 9, 235, 26));
  growing->setDelegate(journal);
  window->addSubview(growing);
  const double line = TextMetrics::shared().lineHeight(growing->font());
  for (int lines = 1; lines <= 7; ++lines) {
    SCOPED_TRACE(lines);
    journal->log.clear();
    std::string text = "一";
    for (int i = 1; i < lines; ++i) text += "\n行";
    const double before = growing->frame().size.height;
    growing->setText(text);
    const double expected = 26 + (std::min(lines, 6) - 1) * line;
    EXPECT_DOUBLE_EQ(growing->frame().size.height, expected);
    EXPECT_EQ(growing->frame().origin.y, 9);
    if (expected != before) {
      const auto b = std::to_string(static_cast<int>(before)), e = std::to_string(static_cast<int>(expected));
      EXPECT_EQ(journal->log, (std::vector<std::string>{"will " + b + "->" + e, "did " + e}));
    } else {
      EXPECT_TRUE(journal->log.empty());
    }
  }
  // Typing grows it too, and a return the owner takes as "send" inserts nothing.
  growing->setText("");
  ASSERT_TRUE(growing->becomeFirstResponder());
  input.type("你好");
  journal->sendOnReturn = true;
  input.pressReturn();
  EXPECT_EQ(growing->text(), "你好");
  journal->sendOnReturn.reset();
  input.pressReturn();
  input.type("再见");
  EXPECT_EQ(growing->text(), "你好\n再见");
  EXPECT_DOUBLE_EQ(growing->frame().size.height, 26 + line);
}

// A text view that pins its insets whenever it scrolls, as the add-buddy note does.
class PinnedInsetTextView : public TextView {
 public:
  using TextView::TextView;
  void setContentInset(EdgeInsets inset) override {
    if (inset.bottom > 8) inset.bottom = 0;
    inset.top = -2;
    TextView::setContentInset(inset);
  }
  void setContentOffset(Point offset) override {
    ++offsets;
    setContentInset(isTracking() || isDecelerating() ? EdgeInsets{} : EdgeInsets{0, 0, 8, 0});
    TextView::setContentOffset(offset);
  }
  using TextView::setContentOffset;
  int offsets = 0;
};

TEST_F(TextInputTest, TextViewsScrollThroughTheirOverridableSetters) {
  auto view = std::make_shared<PinnedInsetTextView>(Rect::make(0, 200, 320, 40));
  window->addSubview(view);
  ASSERT_TRUE(input.focus(*view));
  for (int i = 0; i < 6; ++i) input.pressReturn();
  EXPECT_GT(view->offsets, 0) << "keeping the caret in view went through the subclass";
  EXPECT_EQ(view->contentInset(), (EdgeInsets{-2, 0, 8, 0}));
  EXPECT_GT(view->contentOffset().y, 0);
}

TEST_F(TextInputTest, TextViewReturnIsAVetoableLineBreak) {
  auto view = std::make_shared<TextView>(Rect::make(0, 200, 320, 100));
  view->setDelegate(journal);
  window->addSubview(view);
  ASSERT_TRUE(input.focus(*view));
  input.type("一");
  journal->sendOnReturn = true;
  input.pressReturn();
  EXPECT_EQ(view->text(), "一");
  journal->sendOnReturn = false;
  input.pressReturn();
  EXPECT_EQ(view->text(), "一\n");
  EXPECT_EQ(view->numberOfLines(), 2);
  EXPECT_EQ(std::count(journal->log.begin(), journal->log.end(), TextViewTextDidChangeNotification), 2);
}

}  // namespace
}  // namespace zorva::ui
