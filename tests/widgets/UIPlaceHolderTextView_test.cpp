// The placeholder label of a text view: made on drawing, shown only while the text is empty.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/ui/UiDriverInput.h"
#include "platform/ui/qt/Renderer.h"
#include "tests/platform/ui/UiFixture.h"
#include "widgets/UIPlaceHolderTextView.h"

namespace zorva::ui::test {
namespace {

class PlaceholderTest : public UiFixture {
 protected:
  PlaceholderTest() { window->addSubview(view); }
  void draw() { renderView(*window, 1, clock->now()); }
  std::shared_ptr<UIPlaceHolderTextView> view = std::make_shared<UIPlaceHolderTextView>(Rect::make(10, 60, 300, 100));
  UiInput input{driver, app()};
};

TEST_F(PlaceholderTest, AnEmptyPlaceholderNeverMakesItsLabel) {
  draw();
  ASSERT_TRUE(input.focus(*view));
  ASSERT_TRUE(input.type("a"));
  draw();
  EXPECT_EQ(view->placeHolderLabel(), nullptr);
  EXPECT_EQ(view->viewWithTag(UIPlaceHolderTextView::PlaceholderTag), nullptr);
}

TEST_F(PlaceholderTest, TypingHidesItAndDeletingTheLastCharacterShowsIt) {
  view->setPlaceholder("说点什么吧");
  draw();
  Label* label = view->placeHolderLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "说点什么吧");
  EXPECT_EQ(label->frame().origin, (Point{8, 8}));
  EXPECT_EQ(label->tag(), UIPlaceHolderTextView::PlaceholderTag);
  EXPECT_EQ(view->subviews().front().get(), label);
  EXPECT_EQ(label->alpha(), 1);
  ASSERT_TRUE(input.focus(*view));
  ASSERT_TRUE(input.type("好"));
  EXPECT_EQ(label->alpha(), 0);
  ASSERT_TRUE(input.backspace());
  EXPECT_EQ(label->alpha(), 1);
  view->setText("from code");
  EXPECT_EQ(label->alpha(), 0);
  view->setText("");
  EXPECT_EQ(label->alpha(), 1);
}

}  // namespace
}  // namespace zorva::ui::test
