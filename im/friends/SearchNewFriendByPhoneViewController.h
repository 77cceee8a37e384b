#pragma once

// The phone-book matching screen: lists the contacts of the address book and shows which of them
// use the service; one who does can be added or opened as a profile, one who does not can be
// invited by SMS. The phone book reads, uploads and matches (events 10010-10020); this screen
// starts that work, follows it in a status line and an overlay, and offers pull-to-refresh.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "im/friends/FriendScreensKit.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "service/contacts/PhoneBookContacts.h"
#include "store/DBTUser.h"
#include "widgets/EGORefreshTableHeaderView.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::im {

class SearchNewFriendByPhoneViewController : public ui::ViewController,
                                             public ImBizNotificationToUIDelegate,
                                             public ui::TableViewDataSource,
                                             public ui::TableViewDelegate,
                                             public ui::EGORefreshTableHeaderDelegate,
                                             public SwitchableScreen {
  ZORVA_UI_CLASS(SearchNewFriendByPhoneViewController, ViewController)
 public:
  static constexpr double kRowHeight = 60;
  static constexpr const char* kCellIdentifier = "PhoneBookContactCellIdentifier";

  explicit SearchNewFriendByPhoneViewController(FriendServices services);
  ~SearchNewFriendByPhoneViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // Gives up the list, status line, empty view and pull-to-refresh header; a view loaded again
  // gets a header of its own on its new list.
  void viewDidUnload() override;

  void refreshData() override;
  void setAllHasZorvaReaded();
  void refreshPhoneBook();
  void backButtonPressed();
  void addFriendButtonPressed(std::int32_t uid);
  // The wait overlay: shown only when none shows (a second call changes nothing, not even the
  // text); closing removes it.
  void showWaitCyleTip(const std::string& text);
  void closeWaiterCyleTip();
  void serviceEventNotificationHandler(std::int32_t code) override;

  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

  void egoRefreshTableHeaderDidTriggerRefresh(ui::EGORefreshTableHeaderView& header) override;
  bool egoRefreshTableHeaderDataSourceIsLoading(ui::EGORefreshTableHeaderView&) override { return reloading_; }
  bool egoRefreshTableHeaderProvidesLastUpdated() const override { return true; }
  // The list is as new as the moment it is asked about.
  std::optional<std::chrono::system_clock::time_point> egoRefreshTableHeaderDataSourceLastUpdated(
      ui::EGORefreshTableHeaderView&) override {
    return std::chrono::system_clock::now();
  }
  void reloadTableViewDataSource();
  void doneLoadingTableViewData();

  ui::Label& phoneBookNumberLabel() { return *phoneBookNumberLabel_; }
  ui::View& noPhoneView() { return *noPhoneView_; }
  ui::TableView& tableViewInController() { return *tableViewInController_; }
  const WaitOverlay& spinner() const { return spinner_; }
  bool reloading() const { return reloading_; }
  // The contacts as the list last drew them.
  const std::vector<PhoneBookContact>& shownContacts() const { return shown_; }

 private:
  void closeSpinnerLater();
  void setStatus(const std::string& text);
  void reloadList();
  std::size_t contactCount() const;

  FriendServices services_;
  bool reloading_ = false;
  std::shared_ptr<ui::EGORefreshTableHeaderView> refreshHeaderView_;
  std::shared_ptr<ui::View> noPhoneView_;
  std::shared_ptr<ui::TableView> tableViewInController_;
  std::shared_ptr<ui::Label> phoneBookNumberLabel_;
  std::vector<DBTUser> additionalFriendArray_;
  std::vector<PhoneBookContact> shown_;
  WaitOverlay spinner_;
};

}  // namespace zorva::im
