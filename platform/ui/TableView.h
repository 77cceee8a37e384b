#pragma once

// A vertical list of rows in sections, drawn by cells that exist only for the rows on screen: the
// table works out each row's place from the row heights, asks its data source for the cells of the
// rows that come into view, and keeps the cells that leave for reuse by identifier. Inserts and
// deletes are checked against the data source's new counts; an update whose counts disagree is
// refused (false) and changes nothing on screen. Swiping a row sideways offers its deletion.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Style.h"

namespace zorva::ui {

class TableView;

struct IndexPath {
  int section = 0;
  int row = 0;
  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

enum class TableViewStyle : int { Plain = 0, Grouped = 1 };
enum class RowAnimation : int { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6 };
enum class ScrollPosition : int { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class SeparatorStyle : int { None = 0, SingleLine = 1, SingleLineEtched = 2 };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView& /*table*/) { return 1; }
  virtual int numberOfRowsInSection(TableView& table, int section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) = 0;
  virtual std::optional<std::string> titleForHeaderInSection(TableView& /*table*/, int /*section*/) { return {}; }
  virtual bool canEditRowAtIndexPath(TableView& /*table*/, IndexPath /*path*/) { return true; }
  virtual void commitEditingStyle(TableView& /*table*/, CellEditingStyle /*style*/, IndexPath /*path*/) {}
  // The record a row shows, when rows can move: a tap acts on the record under the finger when it
  // went down, wherever a reload has put it since (and on nothing when it is gone). Nothing: rows
  // have no identity of their own and a tap acts on the row where the finger lifts.
  virtual std::optional<std::string> identityForRowAtIndexPath(TableView& /*table*/, IndexPath /*path*/) { return {}; }
};

// The scroll delegate's calls plus the table's; every call has a default.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  // Nothing: the table's rowHeight.
  virtual std::optional<double> heightForRowAtIndexPath(TableView& /*table*/, IndexPath /*path*/) { return {}; }
  // Nothing: the section header height when the section has a header view or title, else 0.
  virtual std::optional<double> heightForHeaderInSection(TableView& /*table*/, int /*section*/) { return {}; }
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView& /*table*/, int /*section*/) { return nullptr; }
  virtual void willDisplayCell(TableView& /*table*/, TableViewCell& /*cell*/, IndexPath /*path*/) {}
  // The row to select instead, or nothing to select none.
  virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView& /*table*/, IndexPath path) { return path; }
  virtual void didSelectRowAtIndexPath(TableView& /*table*/, IndexPath /*path*/) {}
  virtual void didDeselectRowAtIndexPath(TableView& /*table*/, IndexPath /*path*/) {}
  // Nothing: Delete when the data source lets the row be edited.
  virtual std::optional<CellEditingStyle> editingStyleForRowAtIndexPath(TableView& /*table*/, IndexPath /*path*/) {
    return {};
  }
  virtual void willBeginEditingRowAtIndexPath(TableView& /*table*/, IndexPath /*path*/) {}
  virtual void didEndEditingRowAtIndexPath(TableView& /*table*/, IndexPath /*path*/) {}
};

class TableView : public ScrollView {
  ZORVA_UI_CLASS(TableView, ScrollView)
 public:
  TableView();
  explicit TableView(Rect frame, TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  TableViewStyle style() const { return style_; }
  // Not retained. Setting the delegate also makes it the scroll delegate.
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
  std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  double sectionHeaderHeight = 22;
  SeparatorStyle separatorStyle = SeparatorStyle::SingleLine;
  Color separatorColor = style::color::separator;
  bool allowsSelection = true;
  bool allowsSelectionDuringEditing = false;
  std::shared_ptr<View> tableHeaderView() const { return header_; }
  void setTableHeaderView(std::shared_ptr<View> view);

  // Asks the data source and delegate again for everything; visible cells are made anew.
  void reloadData();
  // False (and nothing changes) when the data source's new counts are not the old ones plus the
  // inserted rows (minus the deleted ones), or a path is out of range.
  [[nodiscard]] bool insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, RowAnimation animation);
  [[nodiscard]] bool deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, RowAnimation animation);

  // A cell kept for reuse under the identifier (after its prepareForReuse), or null.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(std::string_view identifier);

  int numberOfSections() const { return static_cast<int>(sections_.size()); }
  int numberOfRowsInSection(int section) const;
  // Visible rows only; null for a row off screen.
  TableViewCell* cellForRowAtIndexPath(IndexPath path) const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  std::vector<TableViewCell*> visibleCells() const;
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
  std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;  // content coordinates
  // In content coordinates; empty for a path out of range.
  Rect rectForRowAtIndexPath(IndexPath path) const;
  Rect rectForHeaderInSection(int section) const;
  void scrollToRowAtIndexPath(IndexPath path, ScrollPosition position, bool animated);

  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRowAtIndexPath(std::optional<IndexPath> path, bool animated, ScrollPosition position);
  void deselectRowAtIndexPath(IndexPath path, bool animated);

  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool animated);
  // The row whose delete button a swipe shows, if any.
  std::optional<IndexPath> swipedRow() const { return swiped_; }
  // The swipe path, also taken by the test driver: shows the row's delete button when the row may
  // be deleted (will-begin-editing first); endSwipe hides it (did-end-editing).
  bool beginSwipe(IndexPath path);
  void endSwipe();

  // How many cells this table has made through its data source, and how many it holds (on screen
  // and kept for reuse): tests check that scrolling does not make a cell per row.
  int cellsAlive() const;

  void layoutSubviews() override;
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  bool connectProperty(std::string_view property, const std::shared_ptr<Object>& target) override;
  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;

 protected:
  void contentOffsetDidChange() override;
  bool swipeBegan(Point translation, Point location) override;

 private:
  struct Section {
    double top = 0;
    double headerHeight = 0;
    std::vector<double> rowTops;  // relative to the section's top
    std::vector<double> rowHeights;
    double height() const;
  };
  void setup();
  void measure();
  void tile();
  void recycle(const std::shared_ptr<TableViewCell>& cell);
  void placeHeaders();
  void clearVisible();
  void commitSwipedDelete();
  void connectEditControl(TableViewCell& cell);
  bool validRow(IndexPath path) const;
  bool applyUpdate(const std::vector<IndexPath>& inserted, const std::vector<IndexPath>& deleted, RowAnimation animation);
  void fadeOut(const std::shared_ptr<TableViewCell>& cell);
  void select(IndexPath path);
  // Where the row showing the record is now, if any.
  std::optional<IndexPath> rowOfIdentity(const std::string& identity, IndexPath hint);

  TableViewStyle style_ = TableViewStyle::Plain;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> tableDelegate_;
  double rowHeight_ = 44;
  std::shared_ptr<View> header_;
  std::vector<Section> sections_;
  bool loaded_ = false;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<int, std::shared_ptr<View>> headers_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>, std::less<>> reusable_;
  // The most cells shown at once so far: the reuse pool keeps no more per identifier (plus slack).
  std::size_t mostVisible_ = 0;
  static constexpr std::size_t kPoolSlack = 4;
  std::optional<IndexPath> selected_;
  std::optional<IndexPath> touched_;
  // The touched row's record and where the row was (content coordinates) when the finger went down.
  std::optional<std::string> touchedIdentity_;
  Rect touchedRect_;
  std::optional<IndexPath> swiped_;
  bool editing_ = false;
  bool tiling_ = false;
  // Across a reload, the row being asked for and the cell each row showed before: the pool hands a
  // row its own cell back, so a row's controls stay where they were (a finger on a row's button
  // keeps its button).
  std::optional<IndexPath> asking_;
  std::map<IndexPath, const TableViewCell*> shownBefore_;
};

}  // namespace zorva::ui
