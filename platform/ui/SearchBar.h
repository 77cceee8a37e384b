#pragma once

// A search field with a cancel button, both direct subviews of the bar (screens reach them as the
// first text field and the first button among its subviews, and retitle the button), and the
// search display controller that shows a results table over its screen while a search is active.

#include <memory>
#include <string>

#include "platform/ui/Object.h"
#include "platform/ui/View.h"

namespace zorva::ui {

class Button;
class SearchBar;
class SearchDisplayController;
class TableView;
class TableViewDataSource;
class TableViewDelegate;
class TextField;
class ViewController;

// Every call has a default.
class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  virtual bool searchBarShouldBeginEditing(SearchBar& /*bar*/) { return true; }
  virtual void searchBarTextDidBeginEditing(SearchBar& /*bar*/) {}
  virtual void searchBarTextDidEndEditing(SearchBar& /*bar*/) {}
  virtual void textDidChange(SearchBar& /*bar*/, const std::string& /*text*/) {}
  virtual void searchBarSearchButtonClicked(SearchBar& /*bar*/) {}
  virtual void searchBarCancelButtonClicked(SearchBar& /*bar*/) {}
};

class SearchBar : public View {
  ZORVA_UI_CLASS(SearchBar, View)
 public:
  SearchBar();
  explicit SearchBar(Rect frame);
  ~SearchBar() override;

  std::string text() const;
  void setText(std::string_view text);
  std::string placeholder() const;
  void setPlaceholder(std::string text);
  bool showsCancelButton() const { return showsCancel_; }
  void setShowsCancelButton(bool shows, bool animated = false);
  void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }

  TextField& textField() { return *field_; }
  Button& cancelButton() { return *cancel_; }

  void layoutSubviews() override;
  bool connectProperty(std::string_view property, const std::shared_ptr<Object>& target) override;
  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;

  static constexpr double Height = 44;

 private:
  friend class SearchDisplayController;
  class FieldListener;
  void setup();
  void textChanged();

  std::shared_ptr<TextField> field_;
  std::shared_ptr<Button> cancel_;
  std::shared_ptr<FieldListener> listener_;
  std::weak_ptr<SearchBarDelegate> delegate_;
  SearchDisplayController* display_ = nullptr;
  bool showsCancel_ = false;
};

class SearchDisplayDelegate {
 public:
  virtual ~SearchDisplayDelegate() = default;
  virtual void searchDisplayControllerWillBeginSearch(SearchDisplayController& /*c*/) {}
  virtual void searchDisplayControllerDidBeginSearch(SearchDisplayController& /*c*/) {}
  virtual void searchDisplayControllerWillEndSearch(SearchDisplayController& /*c*/) {}
  virtual void searchDisplayControllerDidEndSearch(SearchDisplayController& /*c*/) {}
  virtual bool shouldReloadTableForSearchString(SearchDisplayController& /*c*/, const std::string& /*text*/) { return true; }
  virtual bool shouldReloadTableForSearchScope(SearchDisplayController& /*c*/, int /*scope*/) { return true; }
};

class SearchDisplayController : public Object {
  ZORVA_UI_CLASS(SearchDisplayController, Object)
 public:
  SearchDisplayController();
  // The bar and the controller whose view the results cover (not retained).
  SearchDisplayController(std::shared_ptr<SearchBar> bar, ViewController* contents);
  ~SearchDisplayController() override;

  SearchBar* searchBar() const { return bar_.get(); }
  ViewController* searchContentsController() const { return contents_; }
  TableView& searchResultsTableView();
  void setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  void setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> delegate);
  void setDelegate(std::weak_ptr<SearchDisplayDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isActive() const { return active_; }
  // Active: the bar shows its cancel button and the results cover the screen below the bar once
  // there is text; inactive: the field lets go of the keyboard and the results go.
  void setActive(bool active, bool animated);

 private:
  friend class SearchBar;
  void textChanged(const std::string& text);
  void placeResults(bool shown);

  std::shared_ptr<SearchBar> bar_;
  ViewController* contents_ = nullptr;
  std::shared_ptr<TableView> results_;
  std::weak_ptr<SearchDisplayDelegate> delegate_;
  bool active_ = false;
};

}  // namespace zorva::ui
