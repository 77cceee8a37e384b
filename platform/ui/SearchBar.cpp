#include "platform/ui/SearchBar.h"
#include "platform/ui/Style.h"

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace zorva::ui {

namespace {
constexpr double Margin = 6;
constexpr double CancelWidth = 60;
}  // namespace

// Turns the field's delegate calls into the bar's.
class SearchBar::FieldListener : public TextFieldDelegate {
 public:
  explicit FieldListener(SearchBar& bar) : bar_(bar) {}
  bool textFieldShouldBeginEditing(TextField&) override {
    auto d = bar_.delegate();
    return !d || d->searchBarShouldBeginEditing(bar_);
  }
  void textFieldDidBeginEditing(TextField&) override {
    if (bar_.display_ && !bar_.display_->isActive()) bar_.display_->setActive(true, true);
    if (auto d = bar_.delegate()) d->searchBarTextDidBeginEditing(bar_);
  }
  void textFieldDidEndEditing(TextField&) override {
    if (auto d = bar_.delegate()) d->searchBarTextDidEndEditing(bar_);
  }
  bool textFieldShouldReturn(TextField&) override {
    if (auto d = bar_.delegate()) d->searchBarSearchButtonClicked(bar_);
    return false;
  }

 private:
  SearchBar& bar_;
};

SearchBar::SearchBar() : View(Rect::make(0, 0, ScreenWidth, Height)) { setup(); }

SearchBar::SearchBar(Rect frame) : View(frame) { setup(); }

SearchBar::~SearchBar() {
  if (display_) display_->bar_.reset();
}

void SearchBar::setup() {
  setBackgroundColor(style::color::page);
  field_ = std::make_shared<TextField>();
  field_->borderStyle = TextBorderStyle::RoundedRect;
  field_->returnKeyType = ReturnKeyType::Search;
  field_->setFont(Font::system(14));
  listener_ = std::make_shared<FieldListener>(*this);
  field_->setDelegate(listener_);
  field_->addAction([this](Control&) { textChanged(); }, ControlEvent::EditingChanged);
  addSubview(field_);
  cancel_ = std::make_shared<Button>(Rect{}, ButtonType::RoundedRect);
  cancel_->setTitle("取消", ControlState::Normal);
  cancel_->setHidden(true);
  cancel_->addAction([this](Control&) {
    auto keep = shared_from_this();
    if (auto d = delegate()) d->searchBarCancelButtonClicked(*this);
    if (display_ && display_->isActive()) display_->setActive(false, true);
  }, ControlEvent::TouchUpInside);
  addSubview(cancel_);
}

std::string SearchBar::text() const { return field_->text(); }

void SearchBar::setText(std::string_view text) {
  field_->setText(text);
  textChanged();
}

std::string SearchBar::placeholder() const { return field_->placeholder(); }
void SearchBar::setPlaceholder(std::string text) { field_->setPlaceholder(std::move(text)); }

void SearchBar::setShowsCancelButton(bool shows, bool /*animated*/) {
  showsCancel_ = shows;
  cancel_->setHidden(!shows);
  setNeedsLayout();
}

void SearchBar::textChanged() {
  auto keep = shared_from_this();
  const std::string now = text();
  if (auto d = delegate()) d->textDidChange(*this, now);
  if (display_) display_->textChanged(now);
}

void SearchBar::layoutSubviews() {
  const Rect b = bounds();
  const double right = showsCancel_ ? CancelWidth + Margin : 0;
  field_->setFrame(Rect::make(Margin, (b.size.height - 31) / 2, b.size.width - 2 * Margin - right, 31));
  cancel_->setFrame(Rect::make(b.size.width - CancelWidth - Margin, (b.size.height - 30) / 2, CancelWidth, 30));
}

bool SearchBar::connectProperty(std::string_view property, const std::shared_ptr<Object>& target) {
  if (property != "delegate") return View::connectProperty(property, target);
  auto typed = std::dynamic_pointer_cast<SearchBarDelegate>(target);
  if (!typed) return false;
  setDelegate(typed);
  return true;
}

bool SearchBar::applyProperty(std::string_view key, const Value& value, std::string& error) {
  if (key == "placeholder" && value.is_string()) {
    setPlaceholder(value.get<std::string>());
    return true;
  }
  if (key == "showsCancelButton" && value.is_boolean()) {
    setShowsCancelButton(value.get<bool>());
    return true;
  }
  return View::applyProperty(key, value, error);
}

// --- the display controller ---

SearchDisplayController::SearchDisplayController() = default;

SearchDisplayController::SearchDisplayController(std::shared_ptr<SearchBar> bar, ViewController* contents)
    : bar_(std::move(bar)), contents_(contents) {
  if (bar_) bar_->display_ = this;
}

SearchDisplayController::~SearchDisplayController() {
  if (bar_ && bar_->display_ == this) bar_->display_ = nullptr;
  if (results_) results_->removeFromSuperview();
}

TableView& SearchDisplayController::searchResultsTableView() {
  if (!results_) {
    results_ = std::make_shared<TableView>(Rect::make(0, 0, ScreenWidth, 0));
    results_->setHidden(true);
  }
  return *results_;
}

void SearchDisplayController::setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  searchResultsTableView().setDataSource(std::move(dataSource));
}

void SearchDisplayController::setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  searchResultsTableView().setDelegate(std::move(delegate));
}

void SearchDisplayController::setActive(bool active, bool /*animated*/) {
  if (active == active_) return;
  auto keep = shared_from_this();
  auto d = delegate_.lock();
  if (active) {
    if (d) d->searchDisplayControllerWillBeginSearch(*this);
    active_ = true;
    if (bar_) bar_->setShowsCancelButton(true);
    placeResults(bar_ && !bar_->text().empty());
    if (d) d->searchDisplayControllerDidBeginSearch(*this);
    return;
  }
  if (d) d->searchDisplayControllerWillEndSearch(*this);
  active_ = false;
  if (bar_) {
    bar_->textField().resignFirstResponder();
    bar_->setShowsCancelButton(false);
  }
  placeResults(false);
  if (d) d->searchDisplayControllerDidEndSearch(*this);
}

void SearchDisplayController::textChanged(const std::string& text) {
  if (!active_) return;
  auto d = delegate_.lock();
  if (!d || d->shouldReloadTableForSearchString(*this, text)) searchResultsTableView().reloadData();
  placeResults(!text.empty());
}

void SearchDisplayController::placeResults(bool shown) {
  TableView& table = searchResultsTableView();
  if (!shown || !contents_ || !bar_) {
    table.setHidden(true);
    return;
  }
  View& screen = contents_->view();
  const Rect barFrame = bar_->convertRectToView(bar_->bounds(), &screen);
  table.setFrame(Rect::make(0, barFrame.maxY(), screen.bounds().size.width, screen.bounds().size.height - barFrame.maxY()));
  if (table.superview() != &screen) screen.addSubview(results_);
  else screen.bringSubviewToFront(&table);
  table.setHidden(false);
}

}  // namespace zorva::ui
