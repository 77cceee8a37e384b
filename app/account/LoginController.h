#pragma once

// The login screen: an account name and a password, the saved accounts of the device (at most
// eight rows, each deletable), the login answer, and two more pages in the same screen for a
// password reset or a phone registration by SMS verify code. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/KeyboardAvoider.h"
#include "app/account/LoginHost.h"
#include "app/account/PhoneBindingKit.h"
#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "protocol/messages/login/Login.pb.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::ui {
class SplashView;
}

namespace zorva::app {

// One error mark beside a field: its image, label and button are shown or hidden together.
struct FieldErrorMark {
  std::shared_ptr<ui::ImageView> image;
  std::shared_ptr<ui::Label> label;
  std::shared_ptr<ui::Button> button;
  bool imageShown() const { return !image->hidden(); }
  void show(const std::string& text);
  void hideAll();
};

class NewLoginController : public ui::ViewController,
                           public ImBizNotificationToUIDelegate,
                           public ui::TextFieldDelegate,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public SwitchableScreen {
  ZORVA_UI_CLASS(NewLoginController, ViewController)
 public:
  static constexpr const char* kMask = "***************";           // 15: a stored password
  static constexpr const char* kMaskOneDeleted = "**************";  // 14: one backspace in it
  static constexpr int kMaxPickerRows = 8;
  static constexpr double kPickerRowHeight = 36;
  static constexpr auto kLoginTimeout = std::chrono::seconds(60);
  static constexpr auto kCodeRequestTimeout = std::chrono::seconds(60);
  static constexpr auto kSubmitTimeout = std::chrono::seconds(60);
  static constexpr const char* kGuestName = "在线好友";
  static constexpr const char* kPickerCellIdentifier = "LoginSelectUserCellIdentifier";

  // The texts of a login answer's result (none for 0).
  static std::optional<std::string> loginFailureText(std::int32_t result);

  NewLoginController(std::shared_ptr<LoginScreenHost> host, std::shared_ptr<ImBiz> biz,
                     std::shared_ptr<DBMyInfo> accounts, std::shared_ptr<DBCenter> store);
  ~NewLoginController() override;

  // ---- life cycle
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  // A tap on the screen's background puts the keyboard away.
  void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
  // Keeps the focused field and its page's submit button above the keyboard.
  const KeyboardAvoider* keyboardAvoider() const { return avoider_.get(); }

  // ---- the navigation facade's calls
  void setMOpenedByRegisterBtn(bool on) override { mOpenedByRegisterBtn = on; }

  // ---- the account page
  void refreshData() override;
  void onBtnLoginWithUserPass();
  void doLoginWithUserPass();
  void passwordFieldValueChanged();
  void selectLoginUserButtonPressed();
  void selectLoginUserCloseButtonPressed();
  void onBtnRegisterNewUser() override;
  void backButtonPressed();
  // The title bar's back button: leaves the page shown (the screen, on the account page).
  void titleBackPressed();
  void putToUserPassLoginView();

  // ---- the phone and verify pages
  void onBtnForgetPass();
  void onBtnMobileNextFromPhone();
  void alreadyHasVerifyCode();
  void onBtnMobileBackFromPhone();
  void onBtnMobileNextFromVerify();
  void onBtnMobileBackFromVerify();
  void onSendVerifyCodeAgain();
  void textFieldDoneEditing(ui::TextField& field);
  void wrongUsernameButtonPressed();
  void wrongPasswordButtonPressed();
  void onHowToProtectPrivacy();
  void doLoginWithPhoneAndPass(const std::string& phone, const std::string& password);

  // ---- the page slide (0 forward, 1 back) and the waiting tip
  void TransView(const std::shared_ptr<ui::View>& page, int leftToRight);
  void showWaitCyleTip(const std::string& text);
  void closeWaiterCyleTip();

  // ---- the service core
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void serviceEventNotificationHandler(std::int32_t code) override;

  // ---- fields, table
  bool textFieldShouldReturn(ui::TextField& field) override;
  bool shouldChangeCharactersInRange(ui::TextField& field, ui::Range16 range, std::string_view replacement) override;
  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void commitEditingStyle(ui::TableView& table, ui::CellEditingStyle style, ui::IndexPath path) override;
  std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

  // ---- views (made by loadView)
  std::shared_ptr<ui::View> mViewTop, mViewInputUserPass, mViewInputPhone, mViewVerifyPhone;
  std::shared_ptr<ui::View> mViewCur;
  std::shared_ptr<ui::Label> mTitleLabel;
  std::shared_ptr<ui::Button> mBackButton, mExitLoginViewButton;
  std::shared_ptr<ui::TextField> userNameTextField, passTextField;
  std::shared_ptr<ui::Button> selectLoginUserButton, loginButton, registerButton, forgetPassButton;
  std::shared_ptr<ui::View> mViewSelectExistUserView;
  std::shared_ptr<ui::TableView> mViewTableViewInSelectExistUserView;
  std::shared_ptr<ui::Button> selectLoginUserCloseButton;
  std::shared_ptr<ui::View> mAlreadyRegistedView, mInputUserPassAreaView;
  // Phone page.
  std::shared_ptr<ui::Label> mInputPhoneNoticeLabel;
  std::shared_ptr<ui::TextField> mPhoneTextFieldInPhoneView;
  std::shared_ptr<ui::Button> mBtnMobileNextInPhoneView, mAlreadyHasCodeButton, mPrivacyButton;
  // Verify page.
  std::shared_ptr<ui::Label> mSMSAlreadySendNoticeLabel, mReInputPhoneNoticeLabel;
  std::shared_ptr<ui::TextField> mNewNameTextField, mVerifyCodeTextFieldInVerifyView, mNewPasswordTextField;
  std::shared_ptr<ui::View> mInputVerifyCodeView;
  std::shared_ptr<ui::Button> mVerifyReSendSMSButton, mBtnMobileNextInVerifyView;
  FieldErrorMark wrongUsername, wrongPassword;

  // ---- state
  std::string realPassword;
  std::vector<LoginInfo> pickerData;
  bool mIfOneKeyReg = false;
  bool mOpenedByRegisterBtn = false;
  std::int32_t mIsRegisterNewUser = 0;
  std::optional<pb::RegisterAck> mPhoneRegisterAck;
  // The verify page's count-down; its seconds left are 0 when none runs.
  VerifyCountDown mPhoneCountDown;
  std::shared_ptr<Timer> mLoginTimer, mSendPhoneTimer, mPhoneRegTimer;
  std::shared_ptr<ui::SplashView> spinner, mSpinnerPhone;

  LoginScreenHost& host() const { return *host_; }

 private:
  void buildAccountPage();
  void buildPhonePage();
  void buildVerifyPage();
  void prepareLoginUserNameAndPass();
  void startLogin();
  // A row of the saved-account picker was picked (its name and password are in the fields).
  void loginUserPickedFromPicker();
  // The name in the account field (refused when it cannot name a database file), then the login.
  void loginWithShownAccount();
  void onLoginTimeout();
  void loginAnswer(std::int32_t result, const BizDataArray& data);
  void loginSucceeded();
  // Opens the logged-in account's database, made from the template when new, with the own row.
  void openAccountDatabase();
  void afterRegisteredLogin();
  void pickRow(int row);
  void deleteRow(int row);
  void timeoutToSetFirstResponder();
  void placeLoginFields();
  void showAlreadyRegisteredNotice(bool shown);
  void requestCode();
  void showVerifyPage();
  void startReSendPhoneTimer();
  void onVerifyCodeTimeout();
  void codeAnswer(std::int32_t result);
  void resetAnswer(std::int32_t result);
  void registerAnswer(std::int32_t result, const BizDataArray& data);
  void closePhoneSpinner();
  void noNetworkAlert();
  void updateTitle();
  std::shared_ptr<ui::Button> makeButton(ui::Rect frame, const std::string& title, void (NewLoginController::*action)(),
                                         ui::ButtonType type = ui::ButtonType::RoundedRect);
  std::shared_ptr<ui::TextField> makeField(ui::Rect frame, const std::string& placeholder);
  FieldErrorMark makeMark(ui::View& parent, ui::Rect field, void (NewLoginController::*action)());
  RunLoop& loop() const { return biz_->mainLoop(); }
  std::shared_ptr<NewLoginController> self();

  std::shared_ptr<LoginScreenHost> host_;
  std::shared_ptr<ImBiz> biz_;
  std::shared_ptr<DBMyInfo> accounts_;
  std::shared_ptr<DBCenter> store_;
  bool listening_ = false;
  // A login this screen started waits for its answer (late ones included); the answers to other
  // logins (the automatic login at start, a relogin) are not this screen's to act on.
  bool ownLoginPending_ = false;
  std::unique_ptr<KeyboardAvoider> avoider_;
};

}  // namespace zorva::app
