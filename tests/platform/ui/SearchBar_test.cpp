// The search bar and the search display controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/support/ui/UiDriverInput.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

// A list screen with a search bar at the top, as the channel search screens use it.
struct SearchScreen : ViewController, SearchBarDelegate, SearchDisplayDelegate, TableViewDataSource {
  std::vector<std::string> log;
  std::vector<std::string> results;
  void textDidChange(SearchBar& bar, const std::string& text) override {
    log.push_back("text " + text);
    // The screens retitle the bar's button by its text.
    for (const auto& v : bar.subviews()) {
      if (auto* b = dynamic_cast<Button*>(v.get())) {
        b->setTitle(text.empty() ? "取消" : "进入", ControlState::Normal);
        break;
      }
    }
  }
  void searchBarSearchButtonClicked(SearchBar&) override { log.push_back("search"); }
  void searchBarCancelButtonClicked(SearchBar& bar) override { log.push_back("cancel " + bar.cancelButton().currentTitle()); }
  void searchDisplayControllerWillBeginSearch(SearchDisplayController&) override { log.push_back("will-begin"); }
  void searchDisplayControllerDidEndSearch(SearchDisplayController&) override { log.push_back("did-end"); }
  bool shouldReloadTableForSearchString(SearchDisplayController&, const std::string& text) override {
    results = text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text + "1", text + "2"};
    return true;
  }
  int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(results.size()); }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath p) override {
    auto cell = std::make_shared<TableViewCell>(CellStyle::Default, "r");
    cell->textLabel()->setText(results[static_cast<std::size_t>(p.row)]);
    return cell;
  }
};

class SearchTest : public test::UiFixture {
 protected:
  SearchTest() {
    screen->view().setFrame(Rect::make(0, 20, 320, 460));
    window->addSubview(screen->viewPtr());
    screen->view().addSubview(bar);
    bar->setDelegate(screen);
    display->setDelegate(screen);
    display->setSearchResultsDataSource(screen);
  }
  std::shared_ptr<SearchScreen> screen = std::make_shared<SearchScreen>();
  std::shared_ptr<SearchBar> bar = std::make_shared<SearchBar>(Rect::make(0, 0, 320, 44));
  std::shared_ptr<SearchDisplayController> display = std::make_shared<SearchDisplayController>(bar, screen.get());
  UiInput input{driver, app()};
};

TEST_F(SearchTest, TheBarsFieldAndButtonAreDirectSubviewsTheScreensReachInto) {
  TextField* field = nullptr;
  Button* button = nullptr;
  for (const auto& v : bar->subviews()) {
    if (!field) field = dynamic_cast<TextField*>(v.get());
    if (!button) button = dynamic_cast<Button*>(v.get());
  }
  ASSERT_EQ(field, &bar->textField());
  ASSERT_EQ(button, &bar->cancelButton());
  EXPECT_EQ(button->currentTitle(), "取消");
}

TEST_F(SearchTest, TypingSearchesAndCancelEndsTheSearch) {
  ASSERT_TRUE(input.focus(bar->textField()));
  EXPECT_TRUE(display->isActive());
  EXPECT_TRUE(bar->showsCancelButton());
  EXPECT_TRUE(Keyboard::shared().visible());
  input.type("12");
  EXPECT_EQ(bar->cancelButton().currentTitle(), "进入");
  TableView& table = display->searchResultsTableView();
  EXPECT_FALSE(table.hidden());
  EXPECT_EQ(table.frame(), Rect::make(0, 44, 320, 416));
  table.layoutIfNeeded();
  ASSERT_NE(table.cellForRowAtIndexPath({0, 1}), nullptr);
  EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->textLabel()->text(), "122");
  input.pressReturn();
  input.backspace(2);
  EXPECT_EQ(bar->cancelButton().currentTitle(), "取消");
  EXPECT_TRUE(table.hidden()) << "no text, no results";
  input.type("7");
  ASSERT_TRUE(driver.tap(bar->cancelButton()));
  EXPECT_EQ(screen->log, (std::vector<std::string>{"will-begin", "text 1", "text 12", "search", "text 1", "text ", "text 7",
                                                   "cancel 进入", "did-end"}));
  EXPECT_FALSE(display->isActive());
  EXPECT_TRUE(table.hidden());
  EXPECT_FALSE(Keyboard::shared().visible());
}

}  // namespace
}  // namespace zorva::ui
