#pragma once

// The change-password screen: set mode (the new password twice, after the service assigned one)
// and update mode (the old password first, compared with the saved one). The new password is
// checked here, sent over the signed-in link, and saved for the account when the service accepts
// it. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/account/PhoneBindingKit.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
class ImBiz;
}

namespace zorva::app {

// The rules a new password must pass here: the text to show, or nothing when it passes. A
// character above U+00FF is remembered and reported unless a later rule fails too.
std::optional<std::string> testWord(const std::string& password);

class ChangePasswordController : public ui::ViewController, public ImBizNotificationToUIDelegate, public SwitchableScreen {
  ZORVA_UI_CLASS(ChangePasswordController, ViewController)
 public:
  static constexpr int kTimeoutTicks = 30;
  // What the screen asks of the application.
  struct Actions {
    std::function<void()> pop;                                  // popAndShowViewFromStack
    std::function<void(const std::string&)> setLoginPassword;   // the delegate's login password
  };

  ChangePasswordController(std::shared_ptr<ImBiz> biz, Actions actions);
  ~ChangePasswordController() override;

  // true: set mode; false: update mode. The page shown before is forgotten first.
  void reloadView(bool setPassword) override;
  void showUpdatePassModle();
  void showNewPassModel();
  void onNext();
  void onSubmit();
  void onShowPassword();
  void onBack();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidUnload() override;
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;

  // 1 update mode, 0 set mode.
  std::uint32_t model() const { return mModel_; }
  bool waiting() const { return mTimer_.running(); }
  int ticks() const { return ticks_; }
  ui::Label& titleLabel() { return *mTitle_; }
  ui::Label& caption1() { return *mLable1_; }
  ui::Label& caption2() { return *mLable2_; }
  ui::TextField& oldPasswordField() { return *mPassOld_; }
  ui::TextField& passwordField1() { return *mPassword1_; }
  ui::TextField& passwordField2() { return *mPassword2_; }
  ui::Button& nextButton() { return *next_; }
  ui::Button& submitButton() { return *submit_; }
  ui::Button& showPasswordButton() { return *show_; }
  ui::View* currentPage() const { return mViewCur_.get(); }
  ui::View& oldPasswordPage() { return *mViewPass1_; }
  ui::View& newPasswordPage() { return *mViewPass2_; }
  const WaitTip& waitTip() const { return spinner_; }

 private:
  void startTest();
  void stopTest();
  void onTimerNet();

  std::shared_ptr<ImBiz> biz_;
  Actions actions_;
  std::shared_ptr<ui::Label> mTitle_, mLable1_, mLable2_;
  std::shared_ptr<ui::TextField> mPassOld_, mPassword1_, mPassword2_;
  std::shared_ptr<ui::View> mViewPass1_, mViewPass2_, mViewCur_;
  std::shared_ptr<ui::Button> back_, next_, submit_, show_;
  std::uint32_t mModel_ = 0;
  bool mBShowPassword_ = false;
  std::string mPassword_;
  std::optional<std::string> mMobile_;
  ScreenTimer mTimer_;
  int ticks_ = 0;
  WaitTip spinner_;
};

}  // namespace zorva::app
