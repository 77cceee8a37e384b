// The login screen's phone and verify-code pages: a password reset by SMS code, turning into a
// phone registration when the number has no account.
#include <fmt/format.h>

#include "app/account/LoginController.h"
#include "app/account/PhoneBindingKit.h"
#include "app/account/PasswordResetRules.h"
#include "platform/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toaster.h"
#include "protocol/envelope/requests/AccountRequests.h"
#include "widgets/SplashView.h"

namespace zorva::app {

using namespace ui;

namespace {

constexpr const char* kBadPhone = "请输入正确的手机号码";
constexpr const char* kResetNotice = "手机注册或关联了手机号的用户，可用手机重设密码";
constexpr const char* kSentNotice = "短信验证信息已发送到：{}";
constexpr const char* kHaveCodeNotice = "已经有验证码了：{}";
// Shown when a code request gets no answer in time.
constexpr const char* kSendTimeout = "发送超时！";

double codeBlockY(std::int32_t registering) { return registering == 1 ? 190 : 142; }

std::string collapsePairs(std::string text) {
  for (const char* pair : {"  ", "\n\n"}) {
    for (auto at = text.find(pair); at != std::string::npos; at = text.find(pair, at + 1)) text.erase(at, 1);
  }
  return text;
}

}  // namespace

void NewLoginController::onBtnForgetPass() {
  mIfOneKeyReg = false;
  mIsRegisterNewUser = 0;
  mPhoneTextFieldInPhoneView->setText("");
  const std::string account = userNameTextField->text();
  if (PasswordResetRules::isPhoneAccount(account)) mPhoneTextFieldInPhoneView->setText(account);
  TransView(mViewInputPhone, 0);
  mPhoneTextFieldInPhoneView->focus();
  mInputPhoneNoticeLabel->setText(kResetNotice);
}

void NewLoginController::showVerifyPage() {
  TransView(mViewVerifyPhone, 0);
  auto frame = mInputVerifyCodeView->frame();
  frame.origin.y = codeBlockY(mIsRegisterNewUser);
  mInputVerifyCodeView->setFrame(frame);
  // The name is asked only when registering; otherwise the code block lies over its field, whose
  // border would show as a line along the block's top edge.
  mNewNameTextField->setHidden(mIsRegisterNewUser != 1);
  mVerifyCodeTextFieldInVerifyView->focus();
}

void NewLoginController::onBtnMobileNextFromPhone() {
  if (mPhoneCountDown.running()) {
    showVerifyPage();
    return;
  }
  if (!PasswordResetRules::isPhoneNumber(mPhoneTextFieldInPhoneView->text())) {
    Toaster::showWarning(kBadPhone);
    return;
  }
  requestCode();
  showWaitTip(view(), mSpinnerPhone, "正在发送...");
  if (mSendPhoneTimer) mSendPhoneTimer->invalidate();
  std::weak_ptr<NewLoginController> weak = self();
  mSendPhoneTimer = loop().scheduleTimer(kCodeRequestTimeout, false, [weak](Timer&) {
    auto screen = weak.lock();
    if (!screen || !screen->mSpinnerPhone) return;
    screen->closePhoneSpinner();
    Toaster::showWarning(kSendTimeout);
  });
}

void NewLoginController::requestCode() {
  const std::string phone = mPhoneTextFieldInPhoneView->text();
  biz_->GetImPhoneVerifyFor(phone, mIsRegisterNewUser == 1 ? pb::ImPhoneVerifyReqOpReg : pb::ImPhoneVerifyReqOpReset);
  mSMSAlreadySendNoticeLabel->setText(fmt::format(kSentNotice, phone));
}

void NewLoginController::closePhoneSpinner() { closeWaitTip(mSpinnerPhone); }

void NewLoginController::codeAnswer(std::int32_t result) {
  closeWaiterCyleTip();
  closePhoneSpinner();
  const std::string phone = mPhoneTextFieldInPhoneView->text();
  switch (result) {
    case 0:
      showVerifyPage();
      mSMSAlreadySendNoticeLabel->setText(fmt::format(kSentNotice, phone));
      startReSendPhoneTimer();
      return;
    case 6:
      showAlreadyRegisteredNotice(true);
      TransView(mViewInputUserPass, 1);
      userNameTextField->setText(phone);
      passTextField->setText("");
      realPassword.clear();
      return;
    case 5:
      mIsRegisterNewUser = 1;
      onBtnMobileNextFromPhone();
      return;
    default:
      Toaster::showWarning(getErrorString(result));
  }
}

void NewLoginController::alreadyHasVerifyCode() {
  const std::string phone = mPhoneTextFieldInPhoneView->text();
  if (!PasswordResetRules::isPhoneNumber(phone)) {
    Toaster::showWarning(kBadPhone);
    return;
  }
  showVerifyPage();
  mSMSAlreadySendNoticeLabel->setText(fmt::format(kHaveCodeNotice, phone));
  startReSendPhoneTimer();
}

// ---- the count-down

void NewLoginController::startReSendPhoneTimer() {
  mPhoneCountDown.setViews({mVerifyReSendSMSButton, mReInputPhoneNoticeLabel, mPhoneTextFieldInPhoneView});
  mPhoneCountDown.start(loop());
}

void NewLoginController::onVerifyCodeTimeout() { mPhoneCountDown.tick(); }

void NewLoginController::onSendVerifyCodeAgain() {
  if (mPhoneCountDown.running()) return;
  requestCode();
  startReSendPhoneTimer();
}

// ---- the rules and the submission

void NewLoginController::textFieldDoneEditing(TextField& field) {
  field.resignFirstResponder();
  const std::string text = field.text();
  if (&field == mNewNameTextField.get()) {
    if (text.empty()) {
      wrongUsername.hideAll();
      wrongUsername.label->setText("");
    } else if (auto problem = PasswordResetRules::nameProblem(text)) {
      wrongUsername.show(*problem);
    } else {
      // A corrected name clears its mark, so it no longer blocks the submission: a mark kept until
      // its button is tapped would refuse a valid name with "请修改为合法姓名！".
      wrongUsername.hideAll();
    }
  } else if (&field == mNewPasswordTextField.get()) {
    if (text.empty()) {
      wrongPassword.hideAll();
      wrongPassword.label->setText("");
    } else if (auto problem = PasswordResetRules::passwordProblem(text, mPhoneTextFieldInPhoneView->text())) {
      wrongPassword.show(*problem);
    } else {
      wrongPassword.image->setHidden(true);
      wrongPassword.label->setHidden(true);
    }
  }
}

void NewLoginController::wrongUsernameButtonPressed() {
  wrongUsername.hideAll();
  mNewNameTextField->focus();
}

void NewLoginController::wrongPasswordButtonPressed() {
  wrongPassword.hideAll();
  mNewPasswordTextField->focus();
}

void NewLoginController::onBtnMobileNextFromVerify() {
  textFieldDoneEditing(*mNewPasswordTextField);
  textFieldDoneEditing(*mNewNameTextField);
  if (wrongPassword.imageShown()) {
    Toaster::showWarning("请修改为合法密码！");
    return;
  }
  if (wrongUsername.imageShown()) {
    Toaster::showWarning("请修改为合法姓名！");
    return;
  }
  if (mIsRegisterNewUser == 1 && mNewNameTextField->text().empty()) {
    Toaster::showWarning("请输入姓名");
    return;
  }
  // Refused here although the service would decide: sent, an empty new password would leave the
  // account with no password at all, open to anyone who knows the number.
  if (mNewPasswordTextField->text().empty()) {
    Toaster::showWarning("请输入新密码");
    return;
  }
  if (text::utf16Length(mVerifyCodeTextFieldInVerifyView->text()) < 2) {
    Toaster::showWarning("请输入验证码！");
    return;
  }
  const std::string phone = mPhoneTextFieldInPhoneView->text();
  const std::string code = mVerifyCodeTextFieldInVerifyView->text();
  if (mIsRegisterNewUser == 1) {
    // The registration goes over the link that carried the code request.
    biz_->send(toProtobuf::toRegisterReq(phone, code, mNewPasswordTextField->text()));
  } else {
    biz_->ResetPassword(mNewPasswordTextField->text(), phone, code);
  }
  if (mPhoneRegTimer) mPhoneRegTimer->invalidate();
  std::weak_ptr<NewLoginController> weak = self();
  mPhoneRegTimer = loop().scheduleTimer(kSubmitTimeout, false, [weak](Timer&) {
    auto screen = weak.lock();
    if (!screen) return;
    screen->mPhoneRegTimer.reset();
    // The tip goes; no message.
    screen->closeWaiterCyleTip();
  });
  showWaitCyleTip("正在提交验证码...");
}

void NewLoginController::resetAnswer(std::int32_t result) {
  closeWaiterCyleTip();
  if (mPhoneRegTimer) mPhoneRegTimer->invalidate();
  mPhoneRegTimer.reset();
  switch (result) {
    case 0:
      showWaitCyleTip("正在登录...");
      doLoginWithPhoneAndPass(mPhoneTextFieldInPhoneView->text(), mNewPasswordTextField->text());
      return;
    case 1:
      Toaster::showWarning("服务器错误，请稍候再试");
      return;
    case 2:
      mVerifyCodeTextFieldInVerifyView->setText("");
      mVerifyCodeTextFieldInVerifyView->focus();
      Toaster::showWarning("验证码错误，请重新获取验证码");
      return;
    case 3:
      Toaster::showWarning("无效的密码，请重新设置密码");
      return;
    case 4:
      Toaster::showWarning("无效的用户名，请重新设置用户名");
      return;
    default:
      Toaster::showWarning("未知错误");
  }
}

void NewLoginController::registerAnswer(std::int32_t result, const BizDataArray& data) {
  closeWaiterCyleTip();
  if (data.empty()) return;
  if (mPhoneRegTimer) mPhoneRegTimer->invalidate();
  mPhoneRegTimer.reset();
  if (result == 0) {
    if (const auto* ack = std::any_cast<pb::RegisterAck>(&data.front())) mPhoneRegisterAck = *ack;
    showWaitCyleTip("正在登录...");
    doLoginWithPhoneAndPass(mPhoneTextFieldInPhoneView->text(), mNewPasswordTextField->text());
    return;
  }
  mVerifyCodeTextFieldInVerifyView->setText("");
  mVerifyCodeTextFieldInVerifyView->focus();
  Toaster::showWarning("验证码错误！");
}

void NewLoginController::doLoginWithPhoneAndPass(const std::string& phone, const std::string& password) {
  mVerifyCodeTextFieldInVerifyView->resignFirstResponder();
  userNameTextField->setText(phone);
  passTextField->setText(password);
  onBtnLoginWithUserPass();
}

void NewLoginController::afterRegisteredLogin() {
  const auto user = host_->loginUser();
  if (!user) return;
  const std::string name = mNewNameTextField->text();
  if (name.empty()) return;
  auto& record = user->userInfo;
  record.nickname = name;
  record.birthday = "";
  biz_->updateMyInfo(ownProfileOf(record));
  biz_->FriendUpdateMyInfoReq(record);
  host_->showFriendsTabUserName(host_->loginUserName());
}

// ---- pages and limits

void NewLoginController::onBtnMobileBackFromPhone() {
  mIsRegisterNewUser = 0;
  if (mOpenedByRegisterBtn) {
    backButtonPressed();
    return;
  }
  TransView(mViewInputUserPass, 1);
}

void NewLoginController::onBtnMobileBackFromVerify() { TransView(mViewInputPhone, 1); }

void NewLoginController::onHowToProtectPrivacy() {
  auto alert =
      std::make_shared<AlertView>("Zorva隐私说明", "手机号码仅作为你的身份标识，Zorva不会将其公开或用于其他用途。",
                                  std::weak_ptr<AlertViewDelegate>{}, std::string("确定"));
  alert->show();
}

bool NewLoginController::shouldChangeCharactersInRange(TextField& field, Range16 range, std::string_view replacement) {
  const std::size_t current = static_cast<std::size_t>(field.length16());
  const std::size_t inserted = text::utf16Length(replacement);
  if (&field == mPhoneTextFieldInPhoneView.get()) return current + inserted <= PasswordResetRules::kPhoneLength;
  if (&field == mVerifyCodeTextFieldInVerifyView.get()) {
    const bool tooShort = current + inserted < 2;
    mBtnMobileNextInVerifyView->setAlpha(tooShort ? 0.7 : 1.0);
    mBtnMobileNextInVerifyView->setEnabled(!tooShort);
    return true;
  }
  if (&field == mNewNameTextField.get()) {
    // Every two spaces (or line breaks) already in the name become one. The edit is applied here
    // around the collapsed text, so the range still points where the user typed.
    const std::string text = field.text();
    if (collapsePairs(text) == text) return true;
    const auto start = static_cast<std::size_t>(std::clamp(range.location, 0, field.length16()));
    const auto end = std::min(start + static_cast<std::size_t>(std::max(range.length, 0)), current);
    const std::string before = collapsePairs(text::substringUtf16(text, 0, start));
    const std::string after = collapsePairs(text::substringUtf16(text, end, current - end));
    field.setText(before + std::string(replacement) + after);
    const auto caret = static_cast<int>(text::utf16Length(before) + inserted);
    field.setSelectedRange(Range16{caret, 0});
    return false;
  }
  return true;
}

}  // namespace zorva::app
