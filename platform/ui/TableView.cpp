#include "platform/ui/TableView.h"
#include "platform/ui/Style.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/ui/Animator.h"
#include "platform/ui/Label.h"

namespace zorva::ui {

namespace {
constexpr double RowAnimationSeconds = 0.3;
constexpr double GroupedSectionGap = 10;

// Rows of one section among paths, sorted.
std::vector<int> rowsIn(const std::vector<IndexPath>& paths, int section) {
  std::vector<int> rows;
  for (const auto& p : paths) {
    if (p.section == section) rows.push_back(p.row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::shared_ptr<View> defaultHeader(const std::string& title) {
  auto header = std::make_shared<View>();
  // Opaque: rows scrolling under a sticky header never show through it.
  header->setBackgroundColor(style::color::page);
  auto label = std::make_shared<Label>(Rect::make(12, 0, ScreenWidth - 24, 22));
  label->setText(title);
  label->setFont(Font::boldSystem(style::fontSize::footnote));
  label->setTextColor(style::color::textSecondary);
  label->setBackgroundColor(Color::clear());
  header->addSubview(label);
  return header;
}
}  // namespace

double TableView::Section::height() const { return headerHeight + (rowTops.empty() ? 0 : rowTops.back() + rowHeights.back()); }

TableView::TableView() { setup(); }

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) { setup(); }

TableView::~TableView() = default;

void TableView::setup() {
  alwaysBounceVertical = true;
  setBackgroundColor(style_ == TableViewStyle::Grouped ? style::color::page : style::color::surface);
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  tableDelegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setRowHeight(double height) {
  rowHeight_ = height;
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (header_) header_->removeFromSuperview();
  header_ = std::move(view);
  if (header_) addSubview(header_);
  loaded_ = false;
  setNeedsLayout();
}

// --- geometry ---

void TableView::measure() {
  loaded_ = true;
  sections_.clear();
  auto source = dataSource();
  auto delegate = tableDelegate();
  const int count = source ? std::max(0, source->numberOfSectionsInTableView(*this)) : 0;
  double y = header_ ? header_->bounds().size.height : 0;
  for (int s = 0; s < count; ++s) {
    if (style_ == TableViewStyle::Grouped) y += GroupedSectionGap;
    Section section;
    section.top = y;
    const bool hasHeader = (delegate && delegate->viewForHeaderInSection(*this, s)) ||
                           source->titleForHeaderInSection(*this, s).has_value();
    std::optional<double> asked = delegate ? delegate->heightForHeaderInSection(*this, s) : std::nullopt;
    section.headerHeight = std::max(0.0, asked.value_or(hasHeader ? sectionHeaderHeight : 0));
    const int rows = std::max(0, source->numberOfRowsInSection(*this, s));
    double rowY = section.headerHeight;
    for (int r = 0; r < rows; ++r) {
      std::optional<double> h = delegate ? delegate->heightForRowAtIndexPath(*this, {s, r}) : std::nullopt;
      const double height = std::max(0.0, h.value_or(rowHeight_));
      section.rowTops.push_back(rowY - section.headerHeight);
      section.rowHeights.push_back(height);
      rowY += height;
    }
    y += section.height();
    sections_.push_back(std::move(section));
  }
  if (header_) header_->setFrame(Rect::make(0, 0, bounds().size.width, header_->bounds().size.height));
  setContentSize(Size{bounds().size.width, y});
}

int TableView::numberOfRowsInSection(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return static_cast<int>(sections_[static_cast<std::size_t>(section)].rowTops.size());
}

bool TableView::validRow(IndexPath path) const { return path.row >= 0 && path.row < numberOfRowsInSection(path.section); }

Rect TableView::rectForRowAtIndexPath(IndexPath path) const {
  if (!validRow(path)) return Rect{};
  const auto& s = sections_[static_cast<std::size_t>(path.section)];
  const auto r = static_cast<std::size_t>(path.row);
  return Rect::make(0, s.top + s.headerHeight + s.rowTops[r], bounds().size.width, s.rowHeights[r]);
}

Rect TableView::rectForHeaderInSection(int section) const {
  if (section < 0 || section >= numberOfSections()) return Rect{};
  const auto& s = sections_[static_cast<std::size_t>(section)];
  return Rect::make(0, s.top, bounds().size.width, s.headerHeight);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) const {
  for (int si = 0; si < numberOfSections(); ++si) {
    const auto& s = sections_[static_cast<std::size_t>(si)];
    const double y = point.y - s.top - s.headerHeight;
    if (y < 0 || s.rowTops.empty() || point.y >= s.top + s.height()) continue;
    const auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), y);
    return IndexPath{si, static_cast<int>(it - s.rowTops.begin()) - 1};
  }
  return std::nullopt;
}

// --- cells on screen ---

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  if (!loaded_) {
    clearVisible();
    measure();
  }
  tile();
}

void TableView::contentOffsetDidChange() {
  if (loaded_) tile();
}

void TableView::reloadData() {
  shownBefore_.clear();
  for (const auto& [path, cell] : visible_) shownBefore_[path] = cell.get();
  clearVisible();
  measure();
  if (selected_ && !validRow(*selected_)) selected_.reset();
  // A finger on a row stays on its record: the row lit under it is where the record is now (a list
  // re-sorting as a message arrives), and none once the record is gone.
  if (touched_ && touchedIdentity_) {
    touched_ = rowOfIdentity(*touchedIdentity_, *touched_);
    if (!touched_) touchedIdentity_.reset();
  }
  tile();
  shownBefore_.clear();
}

void TableView::clearVisible() {
  for (auto& [path, cell] : visible_) recycle(cell);
  visible_.clear();
  for (auto& [section, header] : headers_) header->removeFromSuperview();
  headers_.clear();
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
  cell->hideDeleteConfirmation();
  cell->removeFromSuperview();
  if (cell->reuseIdentifier().empty()) return;
  // No more kept per identifier than one screen of rows needs (plus a few for a scroll's turn): a
  // data source that makes its cells afresh must not fill the pool without end.
  auto& pool = reusable_[cell->reuseIdentifier()];
  if (pool.size() < std::max(visible_.size(), mostVisible_) + kPoolSlack) pool.push_back(cell);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(std::string_view identifier) {
  const auto it = reusable_.find(identifier);
  if (it == reusable_.end() || it->second.empty()) return nullptr;
  auto& pool = it->second;
  auto pick = std::prev(pool.end());
  if (asking_) {
    // The cell that showed this row before the reload, when it is in this pool.
    if (const auto before = shownBefore_.find(*asking_); before != shownBefore_.end()) {
      const auto same = std::find_if(pool.begin(), pool.end(), [&](const auto& c) { return c.get() == before->second; });
      if (same != pool.end()) pick = same;
    }
  }
  auto cell = std::move(*pick);
  pool.erase(pick);
  cell->prepareForReuse();
  return cell;
}

void TableView::tile() {
  if (tiling_) return;
  tiling_ = true;
  const double top = contentOffset().y, bottom = top + bounds().size.height;
  std::set<IndexPath> wanted;
  for (int si = 0; si < numberOfSections(); ++si) {
    const auto& s = sections_[static_cast<std::size_t>(si)];
    const double rowsTop = s.top + s.headerHeight;
    if (s.rowTops.empty() || rowsTop + s.rowTops.back() + s.rowHeights.back() <= top || rowsTop >= bottom) continue;
    auto first = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), top - rowsTop);
    if (first != s.rowTops.begin()) --first;
    for (auto it = first; it != s.rowTops.end() && rowsTop + *it < bottom; ++it) {
      const auto r = static_cast<std::size_t>(it - s.rowTops.begin());
      if (s.rowHeights[r] > 0 && rowsTop + *it + s.rowHeights[r] > top) wanted.insert(IndexPath{si, static_cast<int>(r)});
    }
  }
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (wanted.count(it->first)) {
      ++it;
    } else {
      recycle(it->second);
      it = visible_.erase(it);
    }
  }
  auto source = dataSource();
  auto delegate = tableDelegate();
  for (const auto& path : wanted) {
    auto& slot = visible_[path];
    const bool fresh = !slot;
    if (fresh) {
      asking_ = path;
      slot = source ? source->cellForRowAtIndexPath(*this, path) : nullptr;
      asking_.reset();
      if (!slot) {  // a data source that gives no cell leaves the row blank
        visible_.erase(path);
        continue;
      }
      insertSubviewAtIndex(slot, 0);
    }
    TableViewCell& cell = *slot;
    if (fresh) {  // a new cell appears in place; only cells already shown move with an update
      auto& animator = Animator::shared();
      const bool was = animator.animationsEnabled();
      animator.setAnimationsEnabled(false);
      cell.setFrame(rectForRowAtIndexPath(path));
      animator.setAnimationsEnabled(was);
    } else {
      cell.setFrame(rectForRowAtIndexPath(path));
    }
    cell.separator_ = separatorStyle == SeparatorStyle::None ? Color::clear() : separatorColor;
    if (fresh) {
      connectEditControl(cell);
      if (cell.editing() != editing_) cell.setEditing(editing_, false);
      if (cell.selected() != (selected_ == path)) cell.setSelected(selected_ == path, false);
      if (touched_ == path && !cell.highlighted()) cell.setHighlighted(true, false);
      if (delegate) delegate->willDisplayCell(*this, cell, path);
    }
  }
  mostVisible_ = std::max(mostVisible_, visible_.size());
  placeHeaders();
  tiling_ = false;
}

void TableView::placeHeaders() {
  auto source = dataSource();
  auto delegate = tableDelegate();
  const double top = contentOffset().y, bottom = top + bounds().size.height;
  for (int si = 0; si < numberOfSections(); ++si) {
    const auto& s = sections_[static_cast<std::size_t>(si)];
    const bool shown = s.headerHeight > 0 && s.top < bottom && s.top + s.height() > top;
    auto it = headers_.find(si);
    if (!shown) {
      if (it != headers_.end()) {
        it->second->removeFromSuperview();
        headers_.erase(it);
      }
      continue;
    }
    if (it == headers_.end()) {
      std::shared_ptr<View> header = delegate ? delegate->viewForHeaderInSection(*this, si) : nullptr;
      if (!header && source) {
        if (auto title = source->titleForHeaderInSection(*this, si)) header = defaultHeader(*title);
      }
      if (!header) continue;
      addSubview(header);
      it = headers_.emplace(si, std::move(header)).first;
    }
    // Plain tables keep a section's header at the top while its rows scroll under it.
    double y = s.top;
    if (style_ == TableViewStyle::Plain && top > 0) y = std::clamp(top, s.top, s.top + s.height() - s.headerHeight);
    it->second->setFrame(Rect::make(0, y, bounds().size.width, s.headerHeight));
    // Cells made since the header was added must scroll under it, not over it.
    bringSubviewToFront(it->second.get());
  }
}

TableViewCell* TableView::cellForRowAtIndexPath(IndexPath path) const {
  const auto it = visible_.find(path);
  return it == visible_.end() ? nullptr : it->second.get();
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> paths;
  for (const auto& [path, cell] : visible_) paths.push_back(path);
  return paths;
}

std::vector<TableViewCell*> TableView::visibleCells() const {
  std::vector<TableViewCell*> cells;
  for (const auto& [path, cell] : visible_) cells.push_back(cell.get());
  return cells;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
  for (const auto& [path, c] : visible_) {
    if (c.get() == &cell) return path;
  }
  return std::nullopt;
}

int TableView::cellsAlive() const {
  std::size_t n = visible_.size();
  for (const auto& [id, cells] : reusable_) n += cells.size();
  return static_cast<int>(n);
}

void TableView::scrollToRowAtIndexPath(IndexPath path, ScrollPosition position, bool animated) {
  layoutIfNeeded();
  if (!loaded_) measure();
  const Rect row = rectForRowAtIndexPath(path);
  if (row.isEmpty() && !validRow(path)) return;
  const double h = bounds().size.height;
  Point offset = contentOffset();
  switch (position) {
    case ScrollPosition::Top: offset.y = row.minY(); break;
    case ScrollPosition::Middle: offset.y = row.midY() - h / 2; break;
    case ScrollPosition::Bottom: offset.y = row.maxY() - h; break;
    case ScrollPosition::None:
      if (row.minY() < offset.y) offset.y = row.minY();
      else if (row.maxY() > offset.y + h) offset.y = row.maxY() - h;
      break;
  }
  setContentOffset(clampOffset(offset), animated);
}

// --- updates ---

bool TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, RowAnimation animation) {
  return applyUpdate(paths, {}, animation);
}

bool TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, RowAnimation animation) {
  return applyUpdate({}, paths, animation);
}

bool TableView::applyUpdate(const std::vector<IndexPath>& inserted, const std::vector<IndexPath>& deleted, RowAnimation animation) {
  if (!loaded_) measure();
  auto source = dataSource();
  if (!source) return false;
  const int sections = std::max(0, source->numberOfSectionsInTableView(*this));
  if (sections != numberOfSections()) return false;
  for (int s = 0; s < sections; ++s) {
    const auto ins = rowsIn(inserted, s), del = rowsIn(deleted, s);
    const int before = numberOfRowsInSection(s), after = std::max(0, source->numberOfRowsInSection(*this, s));
    if (after != before + static_cast<int>(ins.size()) - static_cast<int>(del.size())) return false;
    if (std::adjacent_find(ins.begin(), ins.end()) != ins.end() || std::adjacent_find(del.begin(), del.end()) != del.end()) {
      return false;
    }
    if (!ins.empty() && (ins.front() < 0 || ins.back() >= after)) return false;
    if (!del.empty() && (del.front() < 0 || del.back() >= before)) return false;
  }
  for (const auto& p : inserted) {
    if (p.section < 0 || p.section >= sections) return false;
  }
  for (const auto& p : deleted) {
    if (p.section < 0 || p.section >= sections) return false;
  }
  // Where an old row is now: deletions count in old rows, insertions in new ones.
  auto moved = [&](IndexPath p) -> std::optional<IndexPath> {
    const auto del = rowsIn(deleted, p.section);
    if (std::binary_search(del.begin(), del.end(), p.row)) return std::nullopt;
    int row = p.row - static_cast<int>(std::lower_bound(del.begin(), del.end(), p.row) - del.begin());
    for (int ins : rowsIn(inserted, p.section)) {
      if (ins <= row) ++row;
    }
    return IndexPath{p.section, row};
  };
  const bool animated = animation != RowAnimation::None;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> kept;
  for (auto& [path, cell] : visible_) {
    if (auto now = moved(path)) {
      kept[*now] = cell;
    } else if (animated) {
      fadeOut(cell);
    } else {
      recycle(cell);
    }
  }
  visible_ = std::move(kept);
  if (selected_) selected_ = moved(*selected_);
  // A swiped row that was deleted keeps its old path for did-end-editing.
  if (swiped_) {
    if (auto now = moved(*swiped_)) swiped_ = now;
  }
  measure();
  auto& animator = Animator::shared();
  // Without an animation the rows and headers that an update moves are at their places at once.
  if (animated) animator.animate(AnimationOptions(RowAnimationSeconds), [&] { tile(); });
  else tile();
  if (animated) {
    // Every kind of row animation shows as a fade: new rows fade in where they belong.
    for (const auto& path : inserted) {
      TableViewCell* cell = cellForRowAtIndexPath(path);
      if (!cell) continue;
      cell->setAlpha(0);
      animator.animate(AnimationOptions(RowAnimationSeconds), [cell] { cell->setAlpha(1); });
    }
  }
  return true;
}

void TableView::fadeOut(const std::shared_ptr<TableViewCell>& cell) {
  // The cell stays on screen, out of the table's rows and out of the reuse pool, until it has faded.
  cell->hideDeleteConfirmation();
  std::weak_ptr<Object> weak = shared_from_this();
  Animator::shared().animate(AnimationOptions(RowAnimationSeconds), [&] { cell->setAlpha(0); },
                             [this, weak, cell](bool) {
                               cell->setAlpha(1);
                               if (weak.expired()) return;
                               for (const auto& [path, shown] : visible_) {
                                 if (shown == cell) return;
                               }
                               recycle(cell);
                             });
}

// --- selection ---

void TableView::select(IndexPath path) {
  auto delegate = tableDelegate();
  std::optional<IndexPath> chosen = path;
  if (delegate) chosen = delegate->willSelectRowAtIndexPath(*this, path);
  if (!chosen || !validRow(*chosen)) return;
  if (selected_ && *selected_ != *chosen) {
    const IndexPath old = *selected_;
    deselectRowAtIndexPath(old, false);
    if (delegate) delegate->didDeselectRowAtIndexPath(*this, old);
  }
  selected_ = chosen;
  if (auto* cell = cellForRowAtIndexPath(*chosen)) cell->setSelected(true, false);
  if (delegate) delegate->didSelectRowAtIndexPath(*this, *chosen);
}

void TableView::selectRowAtIndexPath(std::optional<IndexPath> path, bool animated, ScrollPosition position) {
  if (selected_ && (!path || *path != *selected_)) deselectRowAtIndexPath(*selected_, animated);
  if (!path || !validRow(*path)) return;
  selected_ = path;
  if (auto* cell = cellForRowAtIndexPath(*path)) cell->setSelected(true, animated);
  if (position != ScrollPosition::None) scrollToRowAtIndexPath(*path, position, animated);
}

void TableView::deselectRowAtIndexPath(IndexPath path, bool animated) {
  if (selected_ != path) return;
  selected_.reset();
  if (auto* cell = cellForRowAtIndexPath(path)) cell->setSelected(false, animated);
}

void TableView::touchesBegan(const TouchSet& touches, const Event& /*event*/) {
  touched_.reset();
  if (swiped_) {  // a touch anywhere else puts the delete button away
    endSwipe();
    return;
  }
  if (!(editing_ ? allowsSelectionDuringEditing : allowsSelection)) return;
  touched_ = indexPathForRowAtPoint(touches.front()->locationInView(this));
  touchedIdentity_.reset();
  if (!touched_) return;
  touchedRect_ = rectForRowAtIndexPath(*touched_);
  if (auto source = dataSource()) touchedIdentity_ = source->identityForRowAtIndexPath(*this, *touched_);
  if (auto* cell = cellForRowAtIndexPath(*touched_)) cell->setHighlighted(true, false);
}

void TableView::touchesMoved(const TouchSet& /*touches*/, const Event& /*event*/) {}

void TableView::touchesEnded(const TouchSet& touches, const Event& /*event*/) {
  if (!touched_) return;
  const IndexPath path = *touched_;
  touched_.reset();
  const auto identity = std::move(touchedIdentity_);
  touchedIdentity_.reset();
  if (auto* cell = cellForRowAtIndexPath(path)) cell->setHighlighted(false, false);
  if (!identity) {
    if (indexPathForRowAtPoint(touches.front()->locationInView(this)) == path) select(path);
    return;
  }
  // A list that re-sorts while the finger is down (a message arriving) moves rows under it: the tap
  // is for the record that was touched, wherever it is now, and for nothing once it is gone.
  if (!touchedRect_.contains(touches.front()->locationInView(this))) return;
  if (const auto now = rowOfIdentity(*identity, path)) select(*now);
}

std::optional<IndexPath> TableView::rowOfIdentity(const std::string& identity, IndexPath hint) {
  auto source = dataSource();
  if (!source) return std::nullopt;
  if (validRow(hint) && source->identityForRowAtIndexPath(*this, hint) == identity) return hint;
  for (int s = 0; s < numberOfSections(); ++s) {
    for (int r = 0; r < numberOfRowsInSection(s); ++r) {
      if (source->identityForRowAtIndexPath(*this, IndexPath{s, r}) == identity) return IndexPath{s, r};
    }
  }
  return std::nullopt;
}

void TableView::touchesCancelled(const TouchSet& /*touches*/, const Event& /*event*/) {
  if (!touched_) return;
  if (auto* cell = cellForRowAtIndexPath(*touched_)) cell->setHighlighted(false, false);
  touched_.reset();
  touchedIdentity_.reset();
}

// --- editing ---

void TableView::setEditing(bool editing, bool animated) {
  if (editing == editing_) return;
  endSwipe();
  editing_ = editing;
  for (auto& [path, cell] : visible_) cell->setEditing(editing, animated);
}

void TableView::connectEditControl(TableViewCell& cell) {
  // The round control of a row in editing mode offers the row's delete button, as a swipe does.
  std::weak_ptr<Object> weak = shared_from_this();
  cell.editControlTapped_ = [this, weak](TableViewCell& tapped) {
    if (weak.expired()) return;
    const auto path = indexPathForCell(tapped);
    if (!path) return;
    const bool same = swiped_ == path;
    endSwipe();
    if (!same) beginSwipe(*path);
  };
}

bool TableView::swipeBegan(Point translation, Point location) {
  if (std::abs(translation.x) <= std::abs(translation.y) || editing_) return false;
  if (swiped_) {
    endSwipe();
    return true;
  }
  const auto path = indexPathForRowAtPoint(location);
  return path && beginSwipe(*path);
}

bool TableView::beginSwipe(IndexPath path) {
  auto source = dataSource();
  auto delegate = tableDelegate();
  TableViewCell* cell = cellForRowAtIndexPath(path);
  if (!source || !cell || swiped_ || !source->canEditRowAtIndexPath(*this, path)) return false;
  const auto style = delegate ? delegate->editingStyleForRowAtIndexPath(*this, path) : std::nullopt;
  if (style.value_or(CellEditingStyle::Delete) != CellEditingStyle::Delete) return false;
  if (delegate) delegate->willBeginEditingRowAtIndexPath(*this, path);
  swiped_ = path;
  std::weak_ptr<Object> weak = shared_from_this();
  cell->showDeleteConfirmation([this, weak] {
    if (!weak.expired()) commitSwipedDelete();
  });
  return true;
}

void TableView::commitSwipedDelete() {
  if (!swiped_) return;
  auto keep = shared_from_this();
  if (auto source = dataSource()) source->commitEditingStyle(*this, CellEditingStyle::Delete, *swiped_);
  endSwipe();
}

void TableView::endSwipe() {
  if (!swiped_) return;
  const IndexPath path = *swiped_;
  swiped_.reset();
  if (auto* cell = cellForRowAtIndexPath(path)) cell->hideDeleteConfirmation();
  if (auto delegate = tableDelegate()) delegate->didEndEditingRowAtIndexPath(*this, path);
}

// --- interface files ---

bool TableView::connectProperty(std::string_view property, const std::shared_ptr<Object>& target) {
  if (property == "dataSource") {
    auto typed = std::dynamic_pointer_cast<TableViewDataSource>(target);
    if (!typed) return false;
    setDataSource(typed);
    return true;
  }
  if (property == "delegate") {
    if (auto typed = std::dynamic_pointer_cast<TableViewDelegate>(target)) {
      setDelegate(typed);
      return true;
    }
  }
  return ScrollView::connectProperty(property, target);
}

bool TableView::applyProperty(std::string_view key, const Value& value, std::string& error) {
  if (key == "rowHeight" && value.is_number()) {
    setRowHeight(value.get<double>());
    return true;
  }
  if (key == "separatorStyle" && value.is_number_integer()) {
    separatorStyle = static_cast<SeparatorStyle>(value.get<int>());
    return true;
  }
  if (key == "style" && value.is_string()) {
    style_ = value.get<std::string>() == "grouped" ? TableViewStyle::Grouped : TableViewStyle::Plain;
    setup();
    return true;
  }
  return ScrollView::applyProperty(key, value, error);
}

}  // namespace zorva::ui
