#pragma once

// Finds one user by the account number typed: among the buddies first, else by asking the service;
// shows the user's nickname, signature and portrait and leads to the add-buddy screen, or agrees at
// once to a friend request the user has already sent. Main thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "im/friends/FriendScreensKit.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "service/contacts/DBTUser_UI.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::im {

// The integer value of a text: its leading digits after optional spaces and a sign; 0 when none.
std::int32_t leadingInteger(std::string_view text);

class SearchNewFriendByZorvaViewController : public ui::ViewController,
                                             public ImBizNotificationToUIDelegate,
                                             public DBTUser_UI_Delegate,
                                             public ui::ActionSheetDelegate,
                                             public ui::TextFieldDelegate,
                                             public SwitchableScreen {
  ZORVA_UI_CLASS(SearchNewFriendByZorvaViewController, ViewController)
 public:
  static constexpr int kTimeoutTicks = 16;
  static constexpr const char* kLoginSheetTitle = "此功能需要登录后使用";
  static constexpr const char* kAgreeSheetTitle = "该用户已经向你提出添加好友的邀请，是否同意？";

  explicit SearchNewFriendByZorvaViewController(FriendServices services);
  ~SearchNewFriendByZorvaViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  // The screen stops listening to the service until its view loads again.
  void viewDidUnload() override;
  void viewDidActive();

  void startSearchFriendButtonPressed();
  void timeOut();
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void showSearchResultUserInfo(const std::optional<DBTUser>& user);
  void portraitFetched(DBTUser_UI& user) override;
  void addBuddyButtonPressed();
  void didDismissWithButtonIndex(ui::ActionSheet& sheet, int index) override;
  void addNewBuddy(const DBTUser_UI& user);
  void showStrangerUserInfo();
  void showOrHideCancelButton();
  // Every edit of the number field shows or hides the cancel button, and puts away the user found for
  // the number before: his card beside another number would add him in its name.
  void textFieldValueChanged();
  // The computer's Return searches, as the 查找 button does.
  bool textFieldShouldReturn(ui::TextField& field) override;
  void loginButtonPressed();
  void searchCancelButtonPressed();
  void backToFriendListView();
  // A tap on the screen's background and the end of the number field's editing leave everything
  // as it is: the typed number, the keyboard and a search under way.
  void backgroundTap() {}
  void didEndEdit() {}

  ui::TextField& zorvaNumberInputTextField() { return *field_; }
  ui::Label& statusLabel() { return *statusLabel_; }
  ui::Label& nickNameLabel() { return *nickNameLabel_; }
  ui::Label& signatureLabel() { return *signatureLabel_; }
  ui::View& friendInfoView() { return *friendInfoView_; }
  ui::ImageView& imageView() { return *imageView_; }
  ui::Button& searchCancelButton() { return *searchCancelButton_; }
  ui::Button& loginButton() { return *loginButton_; }
  ui::Button& addButton() { return *addButton_; }
  std::int32_t searchResultUID() const { return searchResultUID_; }
  std::int32_t queryTimeCounter() const { return query_time_counter_; }
  bool tickerRunning() const { return timer_.running(); }

 private:
  void forgetResult();
  void showStatus(const std::string& text);
  void askToLogIn();

  FriendServices services_;
  std::shared_ptr<ui::TextField> field_;
  std::shared_ptr<ui::Label> statusLabel_, nickNameLabel_, signatureLabel_;
  std::shared_ptr<ui::View> friendInfoView_;
  std::shared_ptr<ui::ImageView> imageView_, searchBackgroundImageView_;
  std::shared_ptr<ui::Button> searchCancelButton_, loginButton_, addButton_, searchButton_;
  std::shared_ptr<ui::ActionSheet> sheet_;
  FriendTimer timer_;
  std::int32_t query_time_counter_ = 0;
  std::int32_t searchResultUID_ = 0;
  std::shared_ptr<DBTUser_UI> searchResultUserUI_;
};

}  // namespace zorva::im
