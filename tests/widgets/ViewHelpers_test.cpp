// The view-tree helpers.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Label.h"
#include "tests/platform/ui/UiFixture.h"
#include "widgets/ViewHelpers.h"

namespace zorva::ui::test {
namespace {

class ViewHelpersTest : public UiFixture {};

TEST_F(ViewHelpersTest, TreeLookups) {
  auto outer = std::make_shared<Label>();
  auto middle = std::make_shared<View>();
  auto inner = std::make_shared<View>();
  window->addSubview(outer);
  outer->addSubview(middle);
  middle->addSubview(inner);
  EXPECT_EQ(getParentView(*inner, "Label"), outer.get());
  EXPECT_EQ(getParentView(*inner, "View"), middle.get());
  EXPECT_EQ(getParentView(*inner, "Button"), nullptr);  // stops at the window
  EXPECT_EQ(getParentView(*inner, "Window"), window.get());
  removeAllSubViews(*outer);
  EXPECT_TRUE(outer->subviews().empty());
  EXPECT_EQ(middle->superview(), nullptr);
}

TEST(SmallRecords, StartEmpty) { EXPECT_EQ(SImInfo{}.maxAllowedLength, 0u); }

}  // namespace
}  // namespace zorva::ui::test
