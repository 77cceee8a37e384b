#pragma once

// The find-friends page: the entries to find a user by account number and by phone book, a notice
// line naming a phone-book contact who has newly joined the service, a login button for a guest,
// and under them the friend requests the user received. Finding by phone book first checks with
// the service that the account has a bound number. Main thread only.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "im/friends/FriendRequestList.h"
#include "im/friends/FriendScreensKit.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::im {

class SearchNewFriendViewController : public ui::ViewController,
                                      public ImBizNotificationToUIDelegate,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public ui::ActionSheetDelegate,
                                      public FriendRequestActions,
                                      public SwitchableScreen {
  ZORVA_UI_CLASS(SearchNewFriendViewController, ViewController)
 public:
  static constexpr auto kAgreeTimeout = std::chrono::seconds(1);
  static constexpr auto kBindQueryTimeout = std::chrono::seconds(5);
  static constexpr const char* kLoginSheetTitle = "此功能需要登录后使用";
  static constexpr const char* kDefaultNotice = "查看你的通讯录里谁装了Zorva";

  explicit SearchNewFriendViewController(FriendServices services);
  ~SearchNewFriendViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  // The page stops listening to the service and gives up its entries, login button and notice
  // line until its view loads again.
  void viewDidUnload() override;
  void viewWillAppear(bool animated) override;
  void viewDidActive();

  // The notice line.
  void refreshData() override;
  void refreshFriendListFromDB();
  using RowArray = std::vector<std::shared_ptr<FriendRequestRow>>;
  using RowDictionary = std::map<std::int32_t, std::shared_ptr<FriendRequestRow>>;
  // Makes the rows of the users in order and appends them to destArray and newdict: a user's row of
  // olddict is reused with the user's new record (its portrait and fetched name stay), else a new
  // row is made.
  void copyFriendArray(const std::vector<DBTUser>& users, RowArray& destArray, const RowDictionary& olddict,
                       RowDictionary& newdict);
  void backToFriendListView();
  void searchFriendByZorva();
  void searchFriendByPhone();
  void startReadPhoneBook();
  void queryTimeout();
  void addBuddyTimeout();
  // The wait overlay: shown only when none shows (a second call changes nothing, not even the
  // text); closing removes it and stops the pending time-out.
  void showWaitCyleTip(const std::string& text);
  void closeWaiterCyleTip();
  void loginButtonPressed();

  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void didDismissWithButtonIndex(ui::ActionSheet& sheet, int index) override;

  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& table, int section) override;
  std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

  // The cell's actions.
  void agree(FriendRequestRow& row) override;
  void ignore(FriendRequestRow& row) override;
  void talk(FriendRequestRow& row) override;
  void showUserInfo(FriendRequestRow& row) override;
  bool isFriend(std::int32_t uid) const override;
  std::optional<std::string> phoneBookName(std::int32_t uid) const override;

  const std::vector<std::shared_ptr<FriendRequestRow>>& strangerUserInfoUIArray() const { return rows_; }
  ui::TableView& tableViewInController() { return *tableViewInController_; }
  ui::Label& hasNewZorvaNotFriendNoticeLabel() { return *notice_; }
  ui::Button& loginButton() { return *loginButton_; }
  ui::Button& searchNewByZorvaButton() { return *byNumber_; }
  ui::Button& searchNewByPhoneButton() { return *byPhone_; }
  const WaitOverlay& spinner() const { return spinner_; }

 private:
  std::vector<PhoneBookContact> contacts() const;

  FriendServices services_;
  RowArray rows_;
  RowDictionary strangerUserInfoDictionary_;
  std::shared_ptr<ui::TableView> tableViewInController_;
  std::shared_ptr<ui::Label> notice_;
  std::shared_ptr<ui::Button> loginButton_, byNumber_, byPhone_;
  std::shared_ptr<ui::ActionSheet> loginSheet_;
  WaitOverlay spinner_;
};

}  // namespace zorva::im
