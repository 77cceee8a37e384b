#include "platform/ui/qt/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Style.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollingAndInputClasses.h"
#include "tests/support/ui/UiDriverInput.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

// Counts prepareForReuse, so tests see that cells come back through the pool.
class CountingCell : public TableViewCell {
 public:
  explicit CountingCell(int* reuses) : TableViewCell(CellStyle::Default, "row"), reuses_(reuses) {}
  void prepareForReuse() override {
    TableViewCell::prepareForReuse();
    ++*reuses_;
  }

 private:
  int* reuses_;
};

// Rows named "s.r"; heights and the calls the table makes are scripted per test.
struct Rows : TableViewDataSource, TableViewDelegate {
  std::vector<int> counts{20};
  std::function<double(IndexPath)> height;
  std::vector<std::string> headers;  // titles per section; empty: no headers
  std::vector<std::string> calls;
  std::optional<CellEditingStyle> editingStyle;
  std::function<std::optional<IndexPath>(IndexPath)> willSelect = [](IndexPath p) { return std::optional(p); };
  std::vector<std::weak_ptr<TableViewCell>> made;
  int reuses = 0;
  TableView* table = nullptr;

  int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(counts.size()); }
  int numberOfRowsInSection(TableView&, int section) override { return counts[static_cast<std::size_t>(section)]; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, IndexPath p) override {
    auto cell = t.dequeueReusableCellWithIdentifier("row");
    if (!cell) {
      cell = std::make_shared<CountingCell>(&reuses);
      made.push_back(cell);
    }
    cell->textLabel()->setText(std::to_string(p.section) + "." + std::to_string(p.row));
    return cell;
  }
  std::optional<std::string> titleForHeaderInSection(TableView&, int s) override {
    if (headers.empty()) return std::nullopt;
    return headers[static_cast<std::size_t>(s)];
  }
  std::optional<double> heightForRowAtIndexPath(TableView&, IndexPath p) override {
    return height ? std::optional(height(p)) : std::nullopt;
  }
  void commitEditingStyle(TableView& t, CellEditingStyle, IndexPath p) override {
    calls.push_back("commit " + std::to_string(p.row));
    --counts[static_cast<std::size_t>(p.section)];
    EXPECT_TRUE(t.deleteRowsAtIndexPaths({p}, RowAnimation::Fade));
  }
  std::optional<CellEditingStyle> editingStyleForRowAtIndexPath(TableView&, IndexPath) override { return editingStyle; }
  void willBeginEditingRowAtIndexPath(TableView&, IndexPath p) override { calls.push_back("will-edit " + std::to_string(p.row)); }
  void didEndEditingRowAtIndexPath(TableView&, IndexPath p) override { calls.push_back("did-end-edit " + std::to_string(p.row)); }
  std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, IndexPath p) override { return willSelect(p); }
  void didSelectRowAtIndexPath(TableView&, IndexPath p) override { calls.push_back("select " + std::to_string(p.row)); }

  int alive() const {
    return static_cast<int>(std::count_if(made.begin(), made.end(), [](const auto& w) { return !w.expired(); }));
  }
};

class TableViewTest : public test::UiFixture {
 protected:
  TableViewTest() {
    table->setDataSource(rows);
    table->setDelegate(rows);
    rows->table = table.get();
    window->addSubview(table);
  }
  // The table shows another data source's rows.
  void use(const std::shared_ptr<Rows>& source) {
    table->setDataSource(source);
    table->setDelegate(source);
    table->reloadData();
  }
  std::vector<int> visibleRows() {
    table->layoutIfNeeded();
    std::vector<int> out;
    for (const auto& p : table->indexPathsForVisibleRows()) out.push_back(p.row);
    return out;
  }
  std::string shownText(IndexPath p) {
    auto* cell = table->cellForRowAtIndexPath(p);
    return cell ? cell->textLabel()->text() : "(none)";
  }
  std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect::make(0, 20, 320, 400));
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  UiInput input{driver, app()};
};

TEST_F(TableViewTest, VisibleRowsFollowTheOffsetAndTheRowHeights) {
  struct Case {
    const char* name;
    std::function<double(IndexPath)> height;
    double offset;
    int first;
    int last;
  };
  const Case cases[] = {
      {"44-point rows at the top", nullptr, 0, 0, 9},             // 400 / 44 = 9.09: rows 0..9
      {"a row cut at the top stays", nullptr, 43.9, 0, 10},
      {"a row just gone", nullptr, 44, 1, 10},
      {"the last row ends the table", nullptr, 480, 10, 19},      // content 880, 480..880
      {"mixed heights", [](IndexPath p) { return p.row % 2 ? 100.0 : 20.0; }, 130, 2, 9},
      {"zero-height rows are not made", [](IndexPath p) { return p.row < 5 ? 0.0 : 50.0; }, 0, 5, 12},
      {"pulled past the top", nullptr, -100, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rows->height = c.height;
    table->reloadData();
    table->setContentOffset(Point{0, c.offset});
    const auto shown = visibleRows();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), c.first);
    EXPECT_EQ(shown.back(), c.last);
    EXPECT_EQ(static_cast<int>(shown.size()), c.last - c.first + 1);
    EXPECT_EQ(shownText({0, c.first}), "0." + std::to_string(c.first));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, c.last + 1}), nullptr);
  }
}

TEST_F(TableViewTest, ReusedCellsShowTheirNewRowsData) {
  rows->counts = {100};
  visibleRows();
  const int made = static_cast<int>(rows->made.size());
  EXPECT_EQ(made, 10);
  for (double offset : {300.0, 1200.0, 3960.0, 2000.0, 0.0}) {
    table->setContentOffset(Point{0, offset});
    for (const auto& p : table->indexPathsForVisibleRows()) {
      EXPECT_EQ(shownText(p), "0." + std::to_string(p.row)) << offset;
      EXPECT_EQ(table->cellForRowAtIndexPath(p)->frame(), table->rectForRowAtIndexPath(p));
      EXPECT_FALSE(table->cellForRowAtIndexPath(p)->hidden());
    }
  }
  EXPECT_LE(static_cast<int>(rows->made.size()), made + 2) << "scrolling makes cells only for new room";
  EXPECT_GT(rows->reuses, 30);
}

TEST_F(TableViewTest, AThousandRowsScrollTopToBottomWithOnlyVisibleCellsAlive) {
  rows->counts = {1000};
  rows->height = [](IndexPath p) { return p.row % 3 ? 44.0 : 66.0; };
  table->reloadData();
  int most = 0;
  const int drags = input.scrollToBottom(*table, [&] {
    const int visible = static_cast<int>(table->indexPathsForVisibleRows().size());
    EXPECT_LE(visible, 11);
    EXPECT_LE(rows->alive(), visible + 3);  // on screen plus the few kept for reuse
    most = std::max(most, rows->alive());
    for (const auto& p : table->indexPathsForVisibleRows()) ASSERT_EQ(shownText(p), "0." + std::to_string(p.row));
  });
  EXPECT_GT(drags, 100);
  EXPECT_EQ(table->indexPathsForVisibleRows().back().row, 999);
  EXPECT_DOUBLE_EQ(table->contentOffset().y, table->contentSize().height - 400);
  EXPECT_LE(most, 14);
}

// A data source that never dequeues (it makes every cell afresh) must not fill the reuse pool
// without end: reloads and scrolls keep no more cells than a screen of rows needs.
TEST_F(TableViewTest, TheReusePoolStaysBoundedWhenTheDataSourceNeverDequeues) {
  struct Fresh : Rows {
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath p) override {
      auto cell = std::make_shared<CountingCell>(&reuses);
      made.push_back(cell);
      cell->textLabel()->setText(std::to_string(p.row));
      return cell;
    }
  };
  auto fresh = std::make_shared<Fresh>();
  fresh->counts = {100};
  use(fresh);
  const int visible = static_cast<int>(visibleRows().size());
  ASSERT_GT(visible, 5);
  for (int i = 0; i < 40; ++i) {
    table->reloadData();
    table->setContentOffset(Point{0, static_cast<double>((i * 37) % 2000)});
    table->layoutIfNeeded();
  }
  // On screen, plus a pool of at most a screen of rows and a few.
  EXPECT_LE(table->cellsAlive(), 2 * (visible + 1) + 4);
  EXPECT_LE(fresh->alive(), 2 * (visible + 1) + 4);
}

// A list that refreshes while a finger is on a row (a status answer arriving mid-tap) still opens
// the row the finger lifts from, whether its cells come back from the pool or are made afresh; the
// row stays lit under the finger meanwhile.
TEST_F(TableViewTest, ARowTappedWhileTheListReloadsIsStillSelected) {
  struct Fresh : Rows {
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath p) override {
      auto cell = std::make_shared<TableViewCell>(CellStyle::Default, "");
      cell->textLabel()->setText(std::to_string(p.row));
      return cell;
    }
  };
  for (const bool freshCells : {false, true}) {
    SCOPED_TRACE(freshCells ? "cells made afresh" : "cells reused");
    auto source = freshCells ? std::make_shared<Fresh>() : rows;
    table->setDataSource(source);
    table->setDelegate(source);
    table->reloadData();
    visibleRows();
    source->calls.clear();
    Point at;
    ASSERT_TRUE(driver.screenCenter(*table->cellForRowAtIndexPath({0, 3}), at));
    app().dispatchTouch(TouchPhase::Began, at, 1);
    table->reloadData();
    table->layoutIfNeeded();
    std::vector<std::string> lit;
    for (auto* cell : table->visibleCells())
      if (cell->highlighted()) lit.push_back(cell->textLabel()->text());
    EXPECT_EQ(lit, std::vector<std::string>{freshCells ? "3" : "0.3"});
    app().dispatchTouch(TouchPhase::Ended, at, 1);
    EXPECT_EQ(source->calls, std::vector<std::string>{"select 3"});
    for (auto* cell : table->visibleCells()) EXPECT_FALSE(cell->highlighted());
  }
}

// A row's own button keeps the finger through a reload (a list refreshed by a timer or a
// notice): each row gets its own cell back from the pool, so the button lifted from is its row's.
// Rows that show records, newest first, as a list of recent chats does: a message moves its
// record to the top while a finger is on another row. The tap is for the record the finger went
// down on, wherever it is now, and for nothing once it is gone; while the finger stays, the row lit
// is the one that record moved to.
TEST_F(TableViewTest, ATapActsOnTheRecordTouchedThoughTheListReSortsUnderTheFinger) {
  struct Records : Rows {
    std::vector<std::string> names{"a", "b", "c", "d", "e"};
    int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(names.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, IndexPath p) override {
      auto cell = Rows::cellForRowAtIndexPath(t, p);
      cell->textLabel()->setText(names[static_cast<std::size_t>(p.row)]);
      return cell;
    }
    std::optional<std::string> identityForRowAtIndexPath(TableView&, IndexPath p) override {
      return names[static_cast<std::size_t>(p.row)];
    }
    void didSelectRowAtIndexPath(TableView&, IndexPath p) override {
      calls.push_back("select " + names[static_cast<std::size_t>(p.row)]);
    }
  };
  struct Case {
    const char* what;
    std::vector<std::string> after;  // the records once the list re-sorted, the finger still on "c"
    std::vector<std::string> calls;
    std::vector<std::string> lit;  // the rows lit while the finger stays
  };
  const Case cases[] = {
      {"a message moves another record to the top", {"e", "a", "b", "c", "d"}, {"select c"}, {"c"}},
      {"the touched record itself moves to the top", {"c", "a", "b", "d", "e"}, {"select c"}, {"c"}},
      {"the touched record stays where it was", {"b", "a", "c", "d", "e"}, {"select c"}, {"c"}},
      {"the touched record is gone", {"a", "b", "d", "e"}, {}, {}},
  };
  auto source = std::make_shared<Records>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    source->names = {"a", "b", "c", "d", "e"};
    source->calls.clear();
    use(source);
    visibleRows();
    Point at;
    ASSERT_TRUE(driver.screenCenter(*table->cellForRowAtIndexPath({0, 2}), at));
    app().dispatchTouch(TouchPhase::Began, at, 1);
    source->names = c.after;
    table->reloadData();
    table->layoutIfNeeded();
    std::vector<std::string> lit;
    for (auto* cell : table->visibleCells())
      if (cell->highlighted()) lit.push_back(cell->textLabel()->text());
    EXPECT_EQ(lit, c.lit);
    app().dispatchTouch(TouchPhase::Ended, at, 1);
    EXPECT_EQ(source->calls, c.calls);
    for (auto* cell : table->visibleCells()) EXPECT_FALSE(cell->highlighted());
  }
}

TEST_F(TableViewTest, AButtonInARowTakesItsTapThroughAReload) {
  struct Buttons : Rows {
    std::vector<std::string> pressed;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, IndexPath p) override {
      auto cell = t.dequeueReusableCellWithIdentifier("row");
      if (!cell) {
        cell = std::make_shared<TableViewCell>(CellStyle::Default, "row");
        auto button = std::make_shared<Button>(Rect::make(220, 5, 80, 30));
        TableViewCell* owner = cell.get();
        button->addAction([this, owner](Control&) { pressed.push_back(owner->textLabel()->text()); },
                          ControlEvent::TouchUpInside);
        cell->contentView().addSubview(button);
      }
      cell->textLabel()->setText(std::to_string(p.row));
      return cell;
    }
  };
  auto source = std::make_shared<Buttons>();
  source->counts = {3};
  use(source);
  visibleRows();
  const std::vector<TableViewCell*> before = table->visibleCells();
  const Point at = table->cellForRowAtIndexPath({0, 0})->convertPointToView(Point{260, 20}, nullptr);
  app().dispatchTouch(TouchPhase::Began, at, 1);
  table->reloadData();
  table->layoutIfNeeded();
  app().dispatchTouch(TouchPhase::Ended, at, 1);
  EXPECT_EQ(source->pressed, std::vector<std::string>{"0"});
  EXPECT_EQ(table->visibleCells(), before);  // every row kept its cell
}

TEST_F(TableViewTest, UpdatesWhoseCountsDisagreeAreRefusedAndChangeNothing) {
  rows->counts = {5, 3};
  visibleRows();
  TableViewCell* first = table->cellForRowAtIndexPath({0, 0});
  struct Case {
    const char* name;
    std::vector<int> newCounts;
    std::vector<IndexPath> inserted;
    std::vector<IndexPath> deleted;
  };
  const Case cases[] = {
      {"insert without a new row", {5, 3}, {{0, 5}}, {}},
      {"two rows added, one inserted", {7, 3}, {{0, 5}}, {}},
      {"insert past the end", {6, 3}, {{0, 6}}, {}},
      {"the row in the wrong section", {6, 3}, {{1, 0}}, {}},
      {"delete without removing", {5, 3}, {}, {{0, 1}}},
      {"delete a row that was never there", {5, 2}, {}, {{1, 3}}},
      {"the same row twice", {5, 1}, {}, {{1, 0}, {1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rows->counts = c.newCounts;
    const bool ok = c.inserted.empty() ? table->deleteRowsAtIndexPaths(c.deleted, RowAnimation::Fade)
                                       : table->insertRowsAtIndexPaths(c.inserted, RowAnimation::Bottom);
    EXPECT_FALSE(ok);
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), first);
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 8u);
  }
  // Agreeing updates move the cells already shown and ask only for the new row.
  rows->counts = {6, 3};
  const auto before = rows->made.size() + static_cast<std::size_t>(rows->reuses);
  ASSERT_TRUE(table->insertRowsAtIndexPaths({{0, 0}}, RowAnimation::Top));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), first);
  EXPECT_EQ(shownText({0, 0}), "0.0");
  EXPECT_EQ(rows->made.size() + static_cast<std::size_t>(rows->reuses), before + 1);
  EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).origin.y, 6 * 44);
  rows->counts = {6, 2};
  TableViewCell* leaving = table->cellForRowAtIndexPath({1, 1});
  ASSERT_TRUE(table->deleteRowsAtIndexPaths({{1, 1}}, RowAnimation::Fade));
  EXPECT_EQ(shownText({1, 1}), "1.2") << "the cell of the old third row is now the second";
  // The deleted row's cell fades out on screen, then goes back to the pool.
  EXPECT_EQ(leaving->superview(), table.get());
  EXPECT_EQ(leaving->alpha(), 0);
  EXPECT_EQ(table->dequeueReusableCellWithIdentifier("row"), nullptr);
  seconds(0.31);
  EXPECT_EQ(leaving->superview(), nullptr);
  EXPECT_EQ(leaving->alpha(), 1);
  EXPECT_EQ(table->dequeueReusableCellWithIdentifier("row").get(), leaving);
}

TEST_F(TableViewTest, SwipeToDeleteCallsWillAndDidEndEditingAroundTheCommit) {
  rows->counts = {6};
  visibleRows();
  struct Case {
    const char* name;
    std::optional<CellEditingStyle> style;
    bool confirm;
    std::vector<std::string> calls;
    int rowsAfter;
  };
  const Case cases[] = {
      {"confirmed", std::nullopt, true, {"will-edit 2", "commit 2", "did-end-edit 2"}, 5},
      {"put away", CellEditingStyle::Delete, false, {"will-edit 2", "did-end-edit 2"}, 5},
      {"not deletable", CellEditingStyle::None, true, {}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rows->calls.clear();
    rows->editingStyle = c.style;
    EXPECT_EQ(input.swipeToDelete(*table, {0, 2}, c.confirm), !c.calls.empty());
    EXPECT_EQ(rows->calls, c.calls);
    EXPECT_EQ(table->numberOfRowsInSection(0), c.rowsAfter);
    EXPECT_FALSE(table->swipedRow().has_value());
    EXPECT_EQ(table->contentOffset().y, 0) << "a sideways swipe does not scroll";
    for (auto* cell : table->visibleCells()) EXPECT_FALSE(cell->showingDeleteConfirmation());
  }
}

TEST_F(TableViewTest, EditingModeOffersEachRowsDeletion) {
  rows->counts = {4};
  visibleRows();
  table->setEditing(true, false);
  for (auto* cell : table->visibleCells()) ASSERT_NE(cell->editingControl(), nullptr);
  rows->calls.clear();
  ASSERT_TRUE(driver.tap(*table->cellForRowAtIndexPath({0, 1})->editingControl()));
  TableViewCell* cell = table->cellForRowAtIndexPath({0, 1});
  ASSERT_NE(cell->deleteConfirmationButton(), nullptr);
  ASSERT_TRUE(driver.tap(*cell->deleteConfirmationButton()));
  EXPECT_EQ(rows->calls, (std::vector<std::string>{"will-edit 1", "commit 1", "did-end-edit 1"}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 3);
  // Rows are not selected while editing, and leaving editing mode takes the controls away.
  rows->calls.clear();
  input.selectRow(*table, {0, 2});
  EXPECT_TRUE(rows->calls.empty());
  table->setEditing(false, false);
  for (auto* c : table->visibleCells()) EXPECT_EQ(c->editingControl(), nullptr);
}

TEST_F(TableViewTest, SelectionAsksWillSelectAndADragSelectsNothing) {
  visibleRows();
  struct Case {
    const char* name;
    std::function<std::optional<IndexPath>(IndexPath)> willSelect;
    std::vector<std::string> calls;
    std::optional<IndexPath> selected;
  };
  const Case cases[] = {
      {"plain", [](IndexPath p) { return std::optional(p); }, {"select 3"}, IndexPath{0, 3}},
      {"answer none", [](IndexPath) { return std::optional<IndexPath>(); }, {}, std::nullopt},
      {"another row", [](IndexPath) { return std::optional(IndexPath{0, 5}); }, {"select 5"}, IndexPath{0, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (auto s = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath(*s, false);
    rows->calls.clear();
    rows->willSelect = c.willSelect;
    ASSERT_TRUE(input.selectRow(*table, {0, 3}));
    EXPECT_EQ(rows->calls, c.calls);
    EXPECT_EQ(table->indexPathForSelectedRow(), c.selected);
    for (const auto& p : table->indexPathsForVisibleRows()) {
      EXPECT_EQ(table->cellForRowAtIndexPath(p)->selected(), p == c.selected);
      EXPECT_FALSE(table->cellForRowAtIndexPath(p)->highlighted());
    }
  }
  table->deselectRowAtIndexPath({0, 5}, true);
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 5})->selected());
  rows->calls.clear();
  input.drag(*table, Point{0, -100});
  EXPECT_TRUE(rows->calls.empty());
  for (auto* cell : table->visibleCells()) EXPECT_FALSE(cell->highlighted());
}

// A cell that passes its state on to a content view of its own, after the toolkit's work.
class StateCell : public TableViewCell {
 public:
  StateCell() : TableViewCell(CellStyle::Default, "state") {}
  std::vector<std::string> seen;
  void setSelected(bool selected, bool animated) override {
    TableViewCell::setSelected(selected, animated);
    seen.push_back(std::string("selected ") + (selected ? "1" : "0"));
  }
  void setHighlighted(bool highlighted, bool animated) override {
    TableViewCell::setHighlighted(highlighted, animated);
    seen.push_back(std::string("highlighted ") + (highlighted ? "1" : "0"));
  }
};

// A table that keeps its content one screen tall whatever its rows say.
class PinnedTable : public TableView {
 public:
  using TableView::TableView;
  void setContentSize(Size) override { TableView::setContentSize(Size{320, 400}); }
};

TEST_F(TableViewTest, CellsHearTheirStateAndSubclassesMayPinTheContent) {
  struct OneCell : Rows {
    std::shared_ptr<StateCell> cell = std::make_shared<StateCell>();
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath p) override {
      return p.row == 0 ? cell : Rows::cellForRowAtIndexPath(*table, p);
    }
  };
  auto source = std::make_shared<OneCell>();
  auto pinned = std::make_shared<PinnedTable>(Rect::make(0, 20, 320, 400));
  source->table = pinned.get();
  pinned->setDataSource(source);
  pinned->setDelegate(source);
  table->removeFromSuperview();
  window->addSubview(pinned);
  pinned->layoutIfNeeded();
  ASSERT_TRUE(input.selectRow(*pinned, {0, 0}));
  EXPECT_EQ(source->cell->seen, (std::vector<std::string>{"highlighted 1", "highlighted 0", "selected 1"}));
  EXPECT_EQ(pinned->contentSize().height, 400) << "20 rows would be 880 tall";
  input.drag(*pinned, Point{0, -300});
  seconds(1);
  EXPECT_EQ(pinned->contentOffset().y, 0);
}

TEST_F(TableViewTest, SectionsHeadersAndTheTableHeaderPlaceTheRows) {
  rows->counts = {2, 3};
  rows->headers = {"A", "B"};
  auto header = std::make_shared<View>(Rect::make(0, 0, 320, 50));
  table->setTableHeaderView(header);
  visibleRows();
  struct Case {
    IndexPath path;
    double y;
  };
  for (const auto c : {Case{{0, 0}, 50 + 22}, Case{{0, 1}, 50 + 22 + 44}, Case{{1, 0}, 50 + 22 + 88 + 22},
                       Case{{1, 2}, 50 + 22 + 88 + 22 + 88}}) {
    EXPECT_EQ(table->rectForRowAtIndexPath(c.path), Rect::make(0, c.y, 320, 44));
    EXPECT_EQ(table->cellForRowAtIndexPath(c.path)->frame().origin.y, c.y);
  }
  EXPECT_EQ(table->contentSize().height, 50 + 22 * 2 + 44 * 5);
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 60}), std::nullopt) << "the table header is no row";
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 120}), (IndexPath{0, 1}));
  EXPECT_EQ(table->rectForRowAtIndexPath({2, 0}), Rect{});
}

TEST_F(TableViewTest, RowsScrollUnderThePinnedSectionHeader) {
  rows->counts = {1000};
  rows->headers = {"A"};
  visibleRows();
  // Rows made by scrolling come after the header among the table's subviews; the header still covers them.
  table->setContentOffset(Point{0, 23000});
  visibleRows();
  const Bitmap picture = renderView(*window, 1, clock->now());
  const std::uint32_t pixel = picture.pixel(300, 20 + 11);
  const int r = int(pixel >> 24), g = int((pixel >> 16) & 0xff), b = int((pixel >> 8) & 0xff);
  const Color header = style::color::page;  // a default header's background; rows are the surface's white
  ASSERT_NE(header, style::color::surface);
  EXPECT_NEAR(r, header.red * 255, 1) << "the header's colour, not a row's";
  EXPECT_NEAR(g, header.green * 255, 1);
  EXPECT_NEAR(b, header.blue * 255, 1);
}

// A row arrives in a section whose header is pinned at the top: every row of the section gets a
// cell at its place, and the next section's header moves down by one row.
TEST_F(TableViewTest, ARowAddedWhileTheHeaderIsPinnedIsShownWithTheOthers) {
  struct Case {
    const char* name;
    std::function<void(TableView&)> add;
    std::string lastShows;  // an insertion moves the cells it finds; only the new row is asked for
  };
  const std::vector<Case> cases{
      {"reload", [](TableView& t) { t.reloadData(); }, "0.3"},
      {"insert", [](TableView& t) { EXPECT_TRUE(t.insertRowsAtIndexPaths({{0, 3}}, RowAnimation::None)); }, "0.3"},
      {"insert first", [](TableView& t) { EXPECT_TRUE(t.insertRowsAtIndexPaths({{0, 0}}, RowAnimation::None)); },
       "0.2"},
  };
  std::vector<std::shared_ptr<Rows>> sources;  // reused cells count into their source: keep each alive
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = sources.emplace_back(std::make_shared<Rows>());
    source->counts = {3, 5};
    source->headers = {"A", "B"};
    use(source);
    table->setContentOffset(Point{0, 0});
    visibleRows();
    table->setContentOffset(Point{0, 30});  // the first header pins; its rows go on under it
    visibleRows();
    source->counts[0] = 4;
    c.add(*table);
    visibleRows();
    EXPECT_EQ(table->contentSize().height, 22 * 2 + 44 * 9);
    for (int row = 0; row < 4; ++row) {
      auto* cell = table->cellForRowAtIndexPath({0, row});
      ASSERT_NE(cell, nullptr) << "row " << row;
      EXPECT_FALSE(cell->hidden()) << "row " << row;
      EXPECT_EQ(cell->frame(), Rect::make(0, 22 + 44 * row, 320, 44)) << "row " << row;
    }
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3})->textLabel()->text(), c.lastShows);
    EXPECT_EQ(table->rectForHeaderInSection(1).origin.y, 22 + 44 * 4);
    // Drawn: the new row's middle is a row's white, the next header sits under it in its own colour.
    const Bitmap picture = renderView(*window, 1, clock->now());
    const auto colourAt = [&](double contentY) {
      const std::uint32_t pixel = picture.pixel(300, static_cast<int>(20 - 30 + contentY));
      return std::array<int, 3>{int(pixel >> 24), int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff)};
    };
    const auto rgb = [](Color colour) {
      return std::array<int, 3>{int(std::lround(colour.red * 255)), int(std::lround(colour.green * 255)),
                                int(std::lround(colour.blue * 255))};
    };
    EXPECT_EQ(colourAt(22 + 44 * 3 + 22), rgb(style::color::surface)) << "the fourth row";
    EXPECT_EQ(colourAt(22 + 44 * 4 + 11), rgb(style::color::page)) << "the second header";
    EXPECT_EQ(colourAt(22 * 2 + 44 * 4 + 22), rgb(style::color::surface)) << "the second section's first row";
  }
}

TEST_F(TableViewTest, ScrollToRowPutsItWhereAsked) {
  rows->counts = {100};
  visibleRows();
  struct Case {
    int row;
    ScrollPosition position;
    double offset;
  };
  const Case cases[] = {
      {50, ScrollPosition::Top, 50 * 44},
      {50, ScrollPosition::Bottom, 51 * 44 - 400},
      {50, ScrollPosition::Middle, 50 * 44 + 22 - 200},
      {99, ScrollPosition::Top, 4400 - 400},  // kept inside the content
      {0, ScrollPosition::Bottom, 0},
  };
  for (const auto& c : cases) {
    table->scrollToRowAtIndexPath({0, c.row}, c.position, false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, c.offset) << c.row;
    EXPECT_NE(table->cellForRowAtIndexPath({0, c.row}), nullptr);
  }
}

}  // namespace
}  // namespace zorva::ui

namespace zorva::ui {
namespace {

TEST(ScrollingAndInputClasses, InterfaceFilesCanNameThem) {
  registerScrollingAndInputClasses();
  for (const char* name : {"ScrollView", "TableView", "TableViewCell", "TextField", "TextView", "GrowingTextView",
                           "PageControl", "WebView"}) {
    auto made = ClassRegistry::shared().make(name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(made->className(), name);
    EXPECT_TRUE(made->isKindOf("View"));
  }
  EXPECT_TRUE(ClassRegistry::shared().make("TableView")->isKindOf("ScrollView"));
}

}  // namespace
}  // namespace zorva::ui
