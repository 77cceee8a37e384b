// The login screen's account page: the fields and the password mask, the login and its answer,
// the page slide, the waiting tip and leaving the screen.
#include "app/account/LoginController.h"

#include "app/account/PhoneBindingKit.h"

#include "foundation/device/DeviceInfo.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Toaster.h"
#include "widgets/SplashView.h"

namespace zorva::app {

using namespace ui;

namespace {

constexpr const char* kNoNetworkTitle = "网络错误";
constexpr const char* kNoNetworkMessage = "没有找到可用网络，请检查网络连接";
constexpr const char* kEmptyFields = "请输入用户名和密码！";
constexpr const char* kTimeout = "连接超时";
// An account name that cannot name the account's database file.
constexpr const char* kBadAccountName = "请输入正确的用户名";

}  // namespace

std::optional<std::string> NewLoginController::loginFailureText(std::int32_t result) {
  switch (result) {
    case 0:
      return std::nullopt;
    case 3:
    case 4:
      return "用户名或密码错误，请重试";
    case 5:
      return "帐号被踢";
    case 6:
      return "帐号被禁用";
    case 7:
      return "帐号被冻结";
    case 11:
      return "密码错误次数过多，你可以尝试从绑定的邮箱或手机重置密码";
    case 12:
      return "密码错误次数过多，此帐号被锁定，1小时后解锁";
    default:
      return "登录失败";
  }
}

NewLoginController::NewLoginController(std::shared_ptr<LoginScreenHost> host, std::shared_ptr<ImBiz> biz,
                                       std::shared_ptr<DBMyInfo> accounts, std::shared_ptr<DBCenter> store)
    : ViewController("NewLoginController"),
      host_(std::move(host)),
      biz_(std::move(biz)),
      accounts_(std::move(accounts)),
      store_(std::move(store)) {}

NewLoginController::~NewLoginController() {
  if (listening_) biz_->removeListener(this);
  for (auto* timer : {&mLoginTimer, &mSendPhoneTimer, &mPhoneRegTimer})
    if (*timer) (*timer)->invalidate();
  loop().cancel(this);
}

void NewLoginController::viewDidLoad() {
  std::shared_ptr<ImBizNotificationToUIDelegate> listener(self(), static_cast<ImBizNotificationToUIDelegate*>(this));
  biz_->addProtocolListener(listener, {pb::ZProto_TypeImPhoneVerifyAck, pb::ZProto_TypeLoginAck,
                                       pb::ZProto_TypeChangePasswordAck, pb::ZProto_TypeRegisterAck});
  listening_ = true;
  mPhoneRegisterAck.reset();
  mIsRegisterNewUser = 0;
  mPhoneCountDown.stop();
  mViewInputUserPass->addSubview(mViewSelectExistUserView);
  mViewTableViewInSelectExistUserView->setDataSource(std::weak_ptr<TableViewDataSource>(self()));
  mViewTableViewInSelectExistUserView->setDelegate(std::weak_ptr<TableViewDelegate>(self()));
  mViewTableViewInSelectExistUserView->setEditing(true, false);
  refreshData();
  view().addSubview(mViewInputUserPass);
  mViewCur = mViewInputUserPass;
  updateTitle();
  mExitLoginViewButton->setHidden(!biz_->state.is_guest);
  host_->reportLoginViewEntered(Utils::getMacAddress());
}

void NewLoginController::touchesEnded(const TouchSet&, const Event&) {
  if (avoider_) avoider_->backgroundTapped();
}

void NewLoginController::viewDidAppear(bool) {
  // An empty password is a password, as at start-up: the account it belongs to is shown all the same.
  if (auto last = accounts_->GetLastLoginInfo(); last && !last->name.empty() && last->password) {
    userNameTextField->setText(last->name);
    realPassword = *last->password;
    passTextField->setText(kMask);
    host_->setLastLoginUser(last);
  }
  host_->setDidAutoLoginStatus(true);
}

void NewLoginController::refreshData() {
  view();  // the facade may call before the push has loaded the view
  mPhoneRegisterAck.reset();
  passTextField->setText(realPassword.empty() ? "" : kMask);
  pickerData = accounts_->GetAllLoginInfo().value_or(std::vector<LoginInfo>{});
  const int rows = std::min<int>(static_cast<int>(pickerData.size()), kMaxPickerRows);
  auto frame = mViewSelectExistUserView->frame();
  frame.size.height = kPickerRowHeight * (rows + 1);
  mViewSelectExistUserView->setFrame(frame);
  mViewTableViewInSelectExistUserView->setFrame(Rect::make(0, 0, frame.size.width, kPickerRowHeight * rows));
  selectLoginUserCloseButton->setFrame(Rect::make(0, kPickerRowHeight * rows, frame.size.width, kPickerRowHeight));
  mViewTableViewInSelectExistUserView->reloadData();
}

// ---- the password mask

void NewLoginController::passwordFieldValueChanged() {
  const std::string text = passTextField->text();
  if (text == kMaskOneDeleted) {
    passTextField->setText("");
  } else if (text == kMask) {
    return;
  } else if (text.starts_with(kMask)) {
    passTextField->setText(text.substr(std::string_view(kMask).size()));
  }
}

// ---- logging in

void NewLoginController::noNetworkAlert() {
  auto alert = std::make_shared<AlertView>(kNoNetworkTitle, kNoNetworkMessage, std::weak_ptr<AlertViewDelegate>{},
                                           std::string("确定"));
  alert->show();
}

void NewLoginController::onBtnLoginWithUserPass() {
  if (!biz_->IsNetworkAvailiable()) {
    noNetworkAlert();
    return;
  }
  mIfOneKeyReg = false;
  if (!mViewInputUserPass->hidden()) doLoginWithUserPass();
}

void NewLoginController::doLoginWithUserPass() {
  if (userNameTextField->text().empty() || passTextField->text().empty()) {
    Toaster::showWarning(kEmptyFields);
    return;
  }
  loginWithShownAccount();
}

void NewLoginController::loginUserPickedFromPicker() { loginWithShownAccount(); }

void NewLoginController::loginWithShownAccount() {
  // The name becomes the account database's file name: a name that cannot be one is refused here,
  // typed or saved, and the user is told so rather than the tap doing nothing.
  if (!DBCenter::AccountFileNameFor(userNameTextField->text())) {
    Toaster::showWarning(kBadAccountName);
    return;
  }
  prepareLoginUserNameAndPass();
  startLogin();
}

void NewLoginController::prepareLoginUserNameAndPass() {
  if (passTextField->text() != kMask) realPassword = passTextField->text();
  passTextField->setText(kMask);
  const std::string name = userNameTextField->text();
  host_->setLoginUserName(name);
  host_->setLoginPassword(realPassword);
  accounts_->setUid(accounts_->GetUidForUser(name));
  // The saved account of this name, or none: a failed login never shows another account's row.
  std::optional<LoginInfo> saved;
  for (const auto& account : accounts_->GetAllLoginInfo().value_or(std::vector<LoginInfo>{}))
    if (account.name == name) saved = account;
  host_->setLastLoginUser(saved);
  auto user = host_->loginUser();
  if (!saved) {
    // Nothing is known of a new name yet: the previous account's row is not shown for it.
    if (user) user->userInfo = DBTUser{};
    return;
  }
  // A saved account's database already exists; a new name gets its database once the login succeeded.
  if (!store_->InitAndCopyDBFile(DBCenter::kTemplateName, name, true)) return;
  if (auto row = store_->GetUserByUid(saved->uid)) {
    if (!user) {
      user = DBTUser_UI::getDBTUser_UI(*row, std::nullopt, *biz_);
      host_->setLoginUser(user);
    } else {
      user->userInfo = *row;
    }
    user->readDBTUser_UIIcon(false);
  }
}

void NewLoginController::startLogin() {
  if (mLoginTimer) mLoginTimer->invalidate();
  std::weak_ptr<NewLoginController> weak = self();
  mLoginTimer = loop().scheduleTimer(kLoginTimeout, false, [weak](Timer&) {
    if (auto screen = weak.lock()) screen->onLoginTimeout();
  });
  ownLoginPending_ = true;
  biz_->loginFromUI(host_->loginUserName(), host_->loginPassword().value_or(std::string{}));
  showWaitCyleTip("正在登录...");
}

void NewLoginController::onLoginTimeout() {
  closeWaiterCyleTip();
  Toaster::showWarning(kTimeout);
}

void NewLoginController::loginAnswer(std::int32_t result, const BizDataArray&) {
  if (!ownLoginPending_) return;
  ownLoginPending_ = false;
  closeWaiterCyleTip();
  if (mLoginTimer) mLoginTimer->invalidate();
  mLoginTimer.reset();
  if (result == 0) {
    loginSucceeded();
    return;
  }
  if (result == 3) {
    realPassword.clear();
    passTextField->setText("");
    passTextField->focus();
  }
  Toaster::showWarning(*loginFailureText(result));
}

void NewLoginController::openAccountDatabase() {
  const auto file = DBCenter::AccountFileNameFor(host_->loginUserName());
  if (!file || !store_->InitAndCopyDBFile(DBCenter::kTemplateName, *file, true)) {
    Utils::log(LogModule::kLogin, LogLevel::kError, "cannot open the account database after login");
    return;
  }
  const auto uid = accounts_->uid();
  if (uid > 0 && !store_->IsUserInDB(uid)) {
    DBTUser own;
    own.uid = uid;
    store_->AddUser(own);
  }
  store_->setOwnUid(uid);
}

void NewLoginController::loginSucceeded() {
  openAccountDatabase();
  accounts_->setName(host_->loginUserName());
  accounts_->setPassword(host_->loginPassword());
  accounts_->SaveMyInfo();
  host_->loadLoginUserInfoFromDB();
  // Keep the screen alive until the registration's profile has gone out.
  auto keep = self();
  if (!mIfOneKeyReg) host_->popAndShowViewFromStack(*this);
  if (mIsRegisterNewUser == 1) afterRegisteredLogin();
}

// ---- the service core

void NewLoginController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  switch (uri) {
    case pb::ZProto_TypeLoginAck:
      loginAnswer(result, data);
      break;
    case pb::ZProto_TypeImPhoneVerifyAck:
      codeAnswer(result);
      break;
    case pb::ZProto_TypeChangePasswordAck:
      resetAnswer(result);
      break;
    case pb::ZProto_TypeRegisterAck:
      registerAnswer(result, data);
      break;
    default:
      break;
  }
}

void NewLoginController::serviceEventNotificationHandler(std::int32_t code) {
  if (code != 10002) return;
  closeWaiterCyleTip();
  Toaster::showWarning(kNoNetworkMessage);
}

// ---- registering and leaving

void NewLoginController::onBtnRegisterNewUser() {
  view();
  if (!biz_->IsNetworkAvailiable()) {
    noNetworkAlert();
    return;
  }
  mIfOneKeyReg = true;
  host_->popOneKeyRegView(*this);
}

void NewLoginController::backButtonPressed() {
  // A guest resumes the guest login. So does a client that holds no account any more (logged out by
  // a switch of account, or its attempt refused): left as it is, nothing would log it in again and
  // the buddy tab would show "正在登录...." for ever over an empty list. An account signed in, or
  // its login under way, is left alone.
  const bool accountHeld = biz_->state.loginedSuccess || (biz_->password.has_value() && biz_->getAutoLogin());
  if (biz_->state.is_guest || !accountHeld) host_->resumeGuestLogin(*biz_);
  host_->popAndShowViewFromStack(*this);
}

void NewLoginController::titleBackPressed() {
  if (mViewCur == mViewInputPhone) {
    onBtnMobileBackFromPhone();
  } else if (mViewCur == mViewVerifyPhone) {
    onBtnMobileBackFromVerify();
  } else {
    backButtonPressed();
  }
}

// ---- the page slide

void NewLoginController::TransView(const std::shared_ptr<View>& page, int leftToRight) {
  if (!transView(view(), mViewCur, page, leftToRight != 0, loop(), this)) return;
  updateTitle();
  if (page == mViewInputUserPass) {
    placeLoginFields();
  } else {
    mAlreadyRegistedView->setHidden(true);
  }
  const auto last = host_->lastLoginUser();
  if (last && !last->name.empty() && last->password && host_->didAutoLoginStatus()) {
    std::weak_ptr<NewLoginController> weak = self();
    loop().performAfter(
        Duration::zero(),
        [weak] {
          if (auto screen = weak.lock()) screen->timeoutToSetFirstResponder();
        },
        this, "timeoutToSetFirstResponder");
  }
}

void NewLoginController::placeLoginFields() {
  auto frame = mInputUserPassAreaView->frame();
  frame.origin.y = mAlreadyRegistedView->hidden() ? 54 : 69;
  mInputUserPassAreaView->setFrame(frame);
}

void NewLoginController::showAlreadyRegisteredNotice(bool shown) {
  mAlreadyRegistedView->setHidden(!shown);
  placeLoginFields();
}

void NewLoginController::timeoutToSetFirstResponder() {
  if (mViewCur == mViewInputUserPass) {
    userNameTextField->focus();
  } else if (mViewCur == mViewInputPhone) {
    mPhoneTextFieldInPhoneView->focus();
  } else if (mViewCur == mViewVerifyPhone) {
    mVerifyCodeTextFieldInVerifyView->focus();
  }
}

void NewLoginController::putToUserPassLoginView() {
  mIsRegisterNewUser = 0;
  TransView(mViewInputUserPass, 0);
  std::vector<std::shared_ptr<View>> others;
  for (const auto& sub : view().subviews())
    if (sub != mViewTop) others.push_back(sub);
  for (const auto& sub : others) sub->removeFromSuperview();
  mViewCur.reset();
  auto frame = mViewInputUserPass->frame();
  frame.origin.x = 0;
  mViewInputUserPass->setFrame(frame);
  view().addSubview(mViewInputUserPass);
  mViewCur = mViewInputUserPass;
  // Focused once the page is back on screen: taking the page off would drop the focus again.
  userNameTextField->focus();
  updateTitle();
}

// ---- the waiting tip

void NewLoginController::showWaitCyleTip(const std::string& text) { showWaitTip(view(), spinner, text); }

void NewLoginController::closeWaiterCyleTip() { closeWaitTip(spinner); }

// ---- the fields

bool NewLoginController::textFieldShouldReturn(TextField& field) {
  if (&field == userNameTextField.get() || &field == passTextField.get()) doLoginWithUserPass();
  return true;
}

}  // namespace zorva::app
