#pragma once

// The screen of the buddy tab: a header line with the own name and the login state, a search
// field, and one table showing the buddy list in folding groups (browsing mode) or the buddies
// matching the search text (search mode). Keeps itself current from the messaging core's answers
// and link events; refreshes are coalesced into one rebuild 0.1 s after the last request. Main
// thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "im/buddy/BuddyListHost.h"
#include "im/buddy/BuddyListModel.h"
#include "im/buddy/CustomCell.h"
#include "im/buddy/SectionInfo.h"
#include "platform/RunLoop.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "service/contacts/DBTUserUIRegistry.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {

class DBCenter;
class ImBiz;

namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace im {

class OnTopSearchUserCell;

class FriendsViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::TextFieldDelegate,
                              public SectionHeaderViewDelegate,
                              public DBTUser_UI_Delegate,
                              public ImBizNotificationToUIDelegate,
                              public SwitchableScreen {
  ZORVA_UI_CLASS(FriendsViewController, ui::ViewController)
 public:
  static constexpr auto kRefreshDelay = std::chrono::milliseconds(100);
  static constexpr const char* kLoggingIn = "正在登录....";
  static constexpr const char* kOnline = "iPhone在线";
  static constexpr double kFindFriendsRowHeight = 55;
  static constexpr double kHeaderHeight = 38;
  // The uri kinds the screen listens to.
  static const std::vector<std::int32_t>& listenedUris();

  FriendsViewController(ImBiz& biz, std::shared_ptr<DBCenter> store, BuddyListHost& host);
  ~FriendsViewController() override;
  // Registers with the messaging core; call once the screen is owned by a shared pointer.
  void attach();
  static std::shared_ptr<FriendsViewController> make(ImBiz& biz, std::shared_ptr<DBCenter> store, BuddyListHost& host);

  // ---- life cycle
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // ---- header and refresh
  void refreshIndicator();
  void refreshSelfNickName();
  // "在N个好友中查找", N the buddies the store counts for display (asked afresh each time).
  void refreshPlaceHolder();
  // Coalesced: any number of calls within 0.1 s rebuild once.
  void refreshData() override;
  void doRefreshData();
  // The build from the store at once (the tab's first load): caches and groups, then a redraw.
  void refreshFriendListFromDB();
  // The login again from the list (the launch, the kick-off's "重新登录"): the host starts it.
  void startLogin();
  void loginButtonPressed();
  void showSelfInfo();

  // ---- search
  void showOrHideCancelButton();
  void textFieldValueChanged();
  void searchCancelButtonPressed();
  // The search of the field's text, the list back at its top.
  void searchAsTyped();
  void doSearch(const std::string& text);
  bool searching() const;
  const std::vector<std::shared_ptr<DBTUser_UI>>* friendArrayForSearch() const {
    return searchResults_ ? &*searchResults_ : nullptr;
  }

  // ---- the facade's calls (SwitchableScreen)
  // The account's list goes: its groups, and the search typed over them (the next account, or the
  // guest, starts from its whole list).
  void resetGroup() override;
  void addUserToRecentGroup(std::int32_t uid, std::int32_t timestamp, std::int32_t type) override;
  void reloadRecentGroup() override { model_.reloadRecentGroup(); }
  void showLoginProgressStatus(const std::string& text) override;
  void reload() override { redraw(); }
  // The tab's redraw (refreshFriendView).
  void redraw();

  // ---- table
  int numberOfSectionsInTableView(ui::TableView& table) override;
  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void commitEditingStyle(ui::TableView& table, ui::CellEditingStyle style, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& table, int section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  // The section and the person or group a row shows: the recent list re-sorts as messages arrive.
  std::optional<std::string> identityForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<ui::CellEditingStyle> editingStyleForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void willBeginEditingRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void didEndEditingRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  void sectionHeaderViewSectionOpened(SectionHeaderView& view, int section) override;
  void sectionHeaderViewSectionClosed(SectionHeaderView& view, int section) override;
  void portraitFetched(DBTUser_UI& user) override;

  // ---- service events
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void serviceEventNotificationHandler(std::int32_t code) override;

  // ---- parts
  BuddyListModel& model() { return model_; }
  ui::TableView& tableViewInController() { return *table_; }
  ui::Button& selfInfoButton() { return *selfInfoButton_; }
  ui::TextField& searchBarInTable() { return *searchField_; }
  ui::ImageView& searchBackgroundImageView() { return *searchBackground_; }
  ui::Label& userNameLabel() { return *userNameLabel_; }
  ui::Label& loginProgressStatusLabel() { return *statusLabel_; }
  ui::ActivityIndicatorView& loginProgressStatusIndicator() { return *indicator_; }
  ui::Button& loginButton() { return *loginButton_; }
  ui::Button& searchCancelButton() { return *cancelButton_; }
  bool refreshPending() const { return refreshTimer_ != nullptr; }
  // How many coalesced refreshes have rebuilt the list.
  int rebuildCount() const { return rebuilds_; }
  OnTopSearchUserCell* onTopSearchUserCell() const { return onTopSearchUserCell_.get(); }
  std::shared_ptr<OnTopSearchUserCell> getSearchFriendCell();

 private:
  std::shared_ptr<CustomCell> getCellForTable(ui::TableView& table);
  // The rows of search mode (each a result) and of the browsing list (the find-friends row first,
  // then the recent contacts and the groups).
  std::shared_ptr<ui::TableViewCell> getQuickMatchFriendCell(ui::TableView& table, ui::IndexPath path);
  std::shared_ptr<ui::TableViewCell> getNormalFriendCell(ui::TableView& table, ui::IndexPath path);
  std::shared_ptr<DBTUser_UI> buddyOrPending(std::int32_t uid) const;
  // What the search field holds (empty without one).
  std::string searchText() const;
  void setStatusText(const std::string& text);
  // The uid (or group id) and kind of the row.
  struct RowTarget {
    std::int32_t id = 0;
    bool colony = false;
  };
  std::optional<RowTarget> targetOf(ui::IndexPath path);
  void deleteRow(ui::IndexPath path);
  void buddyStatus(const pb::UserStatus& status, bool change);
  void recentMessages(const BizDataArray& data);
  std::shared_ptr<SectionInfo> section(int index) const;

  ImBiz& biz_;
  // A core owned by a shared pointer may be gone before the screen (at shutdown): the screen then
  // leaves its registry alone.
  std::weak_ptr<ImBiz> bizAlive_;
  bool bizShared_ = false;
  std::shared_ptr<DBCenter> store_;
  BuddyListHost& host_;
  BuddyListModel model_;
  CustomCellContext cellContext_;
  std::shared_ptr<ui::Button> selfInfoButton_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ui::TextField> searchField_;
  std::shared_ptr<ui::ImageView> searchBackground_;
  std::shared_ptr<ui::Button> cancelButton_;
  std::shared_ptr<ui::Label> userNameLabel_;
  std::shared_ptr<ui::Label> statusLabel_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<ui::Button> loginButton_;
  std::shared_ptr<Timer> refreshTimer_;
  std::optional<std::vector<std::shared_ptr<DBTUser_UI>>> searchResults_;
  std::shared_ptr<OnTopSearchUserCell> onTopSearchUserCell_;
  bool attached_ = false;
  int rebuilds_ = 0;
};

}  // namespace im
}  // namespace zorva
