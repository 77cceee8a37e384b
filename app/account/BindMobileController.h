#pragma once

// The phone-binding screen: binds a phone number to the signed-in account by an SMS verify code,
// over the signed-in link. A number that belongs to another account is taken over only after the
// user confirms. After a binding the number is stored ("PhoneBindToZorva"), the phone-book
// matching starts afresh and the find-friends-by-phone screen opens. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/account/KeyboardAvoider.h"
#include "app/account/PhoneBindingKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "protocol/messages/login/Login.pb.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "widgets/SwitchViewPort.h"
#include "service/contacts/PhoneBook.h"

namespace zorva {
class ImBiz;
}

namespace zorva::app {

class BindMobileController : public ui::ViewController,
                             public ImBizNotificationToUIDelegate,
                             public ui::AlertViewDelegate,
                             public ui::TextFieldDelegate,
                             public SwitchableScreen {
  ZORVA_UI_CLASS(BindMobileController, ViewController)
 public:
  static constexpr const char* kPhoneBindParam = PhoneBook::kBoundPhoneParam;
  static constexpr int kRequestTimeoutSeconds = 60;
  static constexpr int kTagBoundElsewhere = 1;   // the code request found the number taken
  static constexpr int kTagBindingRefused = 2;   // the binding found the number bound elsewhere

  struct Actions {
    std::function<void()> pop;                          // popAndShowViewFromStack
    std::function<void()> popNoAnimated;                // popAndShowViewFromStackNoAnimated
    std::function<void(bool)> openSearchFriendByPhone;  // switchToSearchNewFriendByPhoneView:
    std::function<void()> regIntoLoginView;             // the statistic of this page
    // The delegate's last login user has a name and a password and the automatic login ran: a
    // page slid in then focuses its first field.
    std::function<bool()> focusPagesFirstField;
  };

  BindMobileController(std::shared_ptr<ImBiz> biz, Actions actions);
  ~BindMobileController() override;

  void onBtnMobileNextFromPhone(bool fromButton);
  void onBtnMobileBackFromPhone();
  void onBtnMobileNextFromVerify();
  void onBtnMobileBackFromVerify();
  void onSendVerifyCodeAgain();
  void onHowToProtectPrivacy();
  // The code request went unanswered for a minute: its tip goes, with a warning.
  void onSendPhoneToServerTimeout();
  // The binding went unanswered for a minute: only its tip goes.
  void onRegPhoneToServerTimeout();
  void backButtonPressed();

  void loadView() override;
  void viewDidLoad() override;
  // A tap outside the fields puts the keyboard away.
  void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void serviceEventNotificationHandler(std::int32_t code) override;
  void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
  bool shouldChangeCharactersInRange(ui::TextField& field, ui::Range16 range, std::string_view replacement) override;

  ui::TextField& phoneField() { return *mPhoneTextFieldInPhoneView_; }
  ui::TextField& codeField() { return *mVerifyCodeTextFieldInVerifyView_; }
  ui::Button& phoneNextButton() { return *phoneNext_; }
  ui::Button& verifyNextButton() { return *mBtnMobileNextInVerifyView_; }
  ui::Button& resendButton() { return *mVerifyReSendSMSButton_; }
  ui::Button& exitButton() { return *mExitLoginViewButton_; }
  ui::Label& smsNotice() { return *mSMSAlreadySendNoticeLabel_; }
  ui::Label& countDownNotice() { return *mReInputPhoneNoticeLabel_; }
  ui::View* currentPage() const { return mViewCur_.get(); }
  ui::View& phonePage() { return *mViewInputPhone_; }
  ui::View& verifyPage() { return *mViewVerifyPhone_; }
  const VerifyCountDown& countDown() const { return countDown_; }
  const WaitTip& waitTip() const { return spinner_; }
  const WaitTip& sendingTip() const { return mSpinnerPhone_; }
  const std::optional<pb::RegisterAck>& lastBinding() const { return mPhoneRegisterAck_; }

 private:
  void slideTo(const std::shared_ptr<ui::View>& page, bool back);
  void codeAnswer(std::int32_t result, const BizDataArray& data);
  void bindAnswer(std::int32_t result, const BizDataArray& data);
  void sendBinding();
  void stopTimers();

  std::shared_ptr<ImBiz> biz_;
  Actions actions_;
  std::shared_ptr<ui::View> mViewInputPhone_, mViewVerifyPhone_, mViewCur_;
  std::shared_ptr<ui::TextField> mPhoneTextFieldInPhoneView_, mVerifyCodeTextFieldInVerifyView_;
  std::shared_ptr<ui::Label> mInputPhoneNoticeLabel_, mSMSAlreadySendNoticeLabel_, mReInputPhoneNoticeLabel_;
  std::shared_ptr<ui::Button> phoneNext_, phoneBack_, verifyBack_, privacy_, mVerifyReSendSMSButton_,
      mBtnMobileNextInVerifyView_, mExitLoginViewButton_;
  VerifyCountDown countDown_;
  ScreenTimer mSendPhoneTimer_, mPhoneRegTimer_;
  WaitTip spinner_, mSpinnerPhone_;
  std::optional<pb::RegisterAck> mPhoneRegisterAck_;
  // Keeps the focused field and its page's submit button above the keyboard.
  std::unique_ptr<KeyboardAvoider> avoider_;
};

}  // namespace zorva::app
