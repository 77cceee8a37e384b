// The number-pad field's "." key, its delegate calls and the buttons laid over keys.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/ui/UiDriverInput.h"
#include "tests/platform/ui/UiFixture.h"
#include "widgets/KBCustomTextField.h"

namespace zorva::ui::test {
namespace {

struct Listener : KBCustomTextFieldDelegate {
  void keyboardShow(KBCustomTextField&) override { ++shows; }
  void keyboardHide(KBCustomTextField&) override { ++hides; }
  int shows = 0;
  int hides = 0;
};

class NumberPadTest : public UiFixture {
 protected:
  NumberPadTest() {
    field->keyboardType = KeyboardType::NumberPad;
    window->addSubview(field);
  }
  std::shared_ptr<KBCustomTextField> field = std::make_shared<KBCustomTextField>(Rect::make(10, 10, 200, 30));
  UiInput input{driver, app()};
};

TEST_F(NumberPadTest, TheEmptyKeyTypesADotOnlyWhileTheFieldHasTheFocus) {
  ASSERT_TRUE(input.focus(*field));
  KeyView* key = KBCustomTextField::findKeyView(KBCustomTextField::EmptyKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->representedString(), ".");
  EXPECT_EQ(key->interactionType(), "String");
  ASSERT_TRUE(driver.tap(*key));
  EXPECT_EQ(field->text(), ".");
  field->resignFirstResponder();
  EXPECT_EQ(KBCustomTextField::findKeyView(KBCustomTextField::EmptyKey), nullptr);
  // With no keyboard every key operation finds nothing.
  EXPECT_EQ(KBCustomTextField::modifyKeyView(KBCustomTextField::EmptyKey, "x", "x", "String"), nullptr);
  EXPECT_EQ(KBCustomTextField::addCustomButton(KBCustomTextField::EmptyKey, "完成", {}), nullptr);
  EXPECT_EQ(KBCustomTextField::delCustomButton(KBCustomTextField::EmptyKey), nullptr);
}

TEST_F(NumberPadTest, ADelegateHearsTheKeyboardAndTheKeyStaysInert) {
  auto listener = std::make_shared<Listener>();
  field->setKbDelegate(listener);
  ASSERT_TRUE(input.focus(*field));
  EXPECT_EQ(listener->shows, 1);
  KeyView* key = KBCustomTextField::findKeyView(KBCustomTextField::EmptyKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->interactionType(), "None");
  field->resignFirstResponder();
  EXPECT_EQ(listener->hides, 1);
}

// A second button with the same title replaces the first: the key runs the last caller's action
// (another screen's cancel key left on the pad must not answer for this one).
TEST_F(NumberPadTest, OneButtonPerTitleOverTheKeyAndTheLastActionWins) {
  auto listener = std::make_shared<Listener>();
  field->setKbDelegate(listener);
  ASSERT_TRUE(input.focus(*field));
  int earlier = 0, taps = 0;
  KeyView* key = KBCustomTextField::addCustomButton(KBCustomTextField::EmptyKey, "完成", [&] { ++earlier; });
  ASSERT_NE(key, nullptr);
  KBCustomTextField::addCustomButton(KBCustomTextField::EmptyKey, "完成", [&] { ++taps; });
  const auto countButtons = [&] {
    int n = 0;
    for (const auto& sub : key->superview()->subviews()) n += sub->tag() == KBCustomTextField::CustomButtonTag && sub.get() != key;
    return n;
  };
  EXPECT_EQ(countButtons(), 1);
  auto* button = dynamic_cast<Button*>(key->superview()->subviews().back().get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->frame(), key->frame());
  ASSERT_TRUE(driver.tap(*button));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(earlier, 0) << "the replaced button's action still runs";
  EXPECT_EQ(KBCustomTextField::delCustomButton(KBCustomTextField::EmptyKey), key);
  EXPECT_EQ(countButtons(), 0);
  EXPECT_EQ(KBCustomTextField::delCustomButton(KBCustomTextField::EmptyKey), key);  // nothing left to remove
  EXPECT_EQ(countButtons(), 0);
  field->resignFirstResponder();
}

// The debugging line of a key: its properties as the keyboard holds them now, one tab-led field
// each, on the console (not in the log file).
TEST_F(NumberPadTest, TheKeyLogLineNamesEachPropertyOfTheKey) {
  zorva::test::TempDir logs;
  zorva::test::ConsoleAndFile console(logs.path());
  ASSERT_TRUE(input.focus(*field));
  KeyView* key = KBCustomTextField::findKeyView(KBCustomTextField::EmptyKey);
  ASSERT_NE(key, nullptr);
  const std::string dot = KBCustomTextField::logKeyView(*key);
  EXPECT_EQ(dot, "\tname=NumberPad-Empty\trepresentedString=.\tdisplayString=.\tdisplayType=\tinteractionType=String"
                 "\tdisplayRowHint=");
  KBCustomTextField::modifyKeyView(KBCustomTextField::EmptyKey, "", "", "None");
  const std::string inert = KBCustomTextField::logKeyView(*key);
  EXPECT_EQ(inert, "\tname=NumberPad-Empty\trepresentedString=\tdisplayString=\tdisplayType=\tinteractionType=None"
                   "\tdisplayRowHint=");
  field->resignFirstResponder();
  EXPECT_EQ(console.traces(), dot + "\n" + inert + "\n");
  EXPECT_EQ(console.file().find("NumberPad-Empty"), std::string::npos);
}

}  // namespace
}  // namespace zorva::ui::test
