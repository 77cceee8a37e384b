#include <gtest/gtest.h>

#include <string>

#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollingAndInputClasses.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

// A list screen whose interface file holds its table, search field and pages.
class ListScreen : public ViewController, public TableViewDataSource, public TableViewDelegate, public TextFieldDelegate {
  ZORVA_UI_CLASS(ListScreen, ViewController)
  ZORVA_UI_OUTLETS(ListScreen, ViewController)
 public:
  static void declareOutlets(Outlets<ListScreen>& t) {
    t.outlet("table", &ListScreen::table).outlet("field", &ListScreen::field).outlet("pages", &ListScreen::pages);
  }
  int numberOfRowsInSection(TableView&, int) override { return 3; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath p) override {
    auto cell = std::make_shared<TableViewCell>(CellStyle::Default, "r");
    cell->textLabel()->setText("行 " + std::to_string(p.row));
    return cell;
  }
  bool shouldChangeCharactersInRange(TextField&, Range16, std::string_view) override { return false; }
  std::weak_ptr<TableView> table;
  std::weak_ptr<TextField> field;
  std::weak_ptr<PageControl> pages;
};

class ScrollingInterfaceFiles : public test::UiFixture {};

TEST_F(ScrollingInterfaceFiles, TablesFieldsAndPagesComeFromAFileWithTheirConnections) {
  registerScrollingAndInputClasses();
  auto screen = std::make_shared<ListScreen>();
  const auto document = Value::parse(R"({"objects": [
    {"class": "View", "outlet": "view", "frame": [0, 0, 320, 460], "subviews": [
      {"class": "TextField", "outlet": "field", "frame": [10, 10, 300, 31], "placeholder": "搜索", "keyboardType": "numberPad",
       "returnKeyType": "send", "borderStyle": 3, "delegate": "owner"},
      {"class": "TableView", "outlet": "table", "frame": [0, 50, 320, 300], "rowHeight": 60, "separatorStyle": 0,
       "dataSource": "owner", "delegate": "owner"},
      {"class": "ScrollView", "frame": [0, 350, 320, 80], "contentSize": [640, 80], "pagingEnabled": true},
      {"class": "PageControl", "outlet": "pages", "frame": [0, 430, 320, 20], "numberOfPages": 2}
    ]}]})");
  const auto result = InterfaceLoader::loadJson(document, screen.get());
  ASSERT_TRUE(result.ok()) << result.error;
  auto table = screen->table.lock();
  auto field = screen->field.lock();
  auto pages = screen->pages.lock();
  ASSERT_TRUE(table && field && pages);
  window->addSubview(screen->viewPtr());
  table->layoutIfNeeded();
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 3u);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), Rect::make(0, 120, 320, 60));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "行 1");
  EXPECT_EQ(field->placeholder(), "搜索");
  EXPECT_EQ(field->keyboardType, KeyboardType::NumberPad);
  EXPECT_EQ(field->returnKeyType, ReturnKeyType::Send);
  EXPECT_FALSE(field->replaceRange({0, 0}, "1")) << "the owner is the field's delegate and refuses";
  EXPECT_EQ(pages->dots().size(), 2u);
  auto* scroll = dynamic_cast<ScrollView*>(screen->view().subviews()[2].get());
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(scroll->pagingEnabled);
  EXPECT_EQ(scroll->contentSize(), (Size{640, 80}));
}

}  // namespace
}  // namespace zorva::ui
