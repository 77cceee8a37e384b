#pragma once

// One-key registration: an overlay that asks the service for the carrier's registration number,
// has the user send a text message to it, polls the service for the account the message created,
// logs in with it and opens the welcome screen. Where one-key registration cannot work (no text
// messages on the device, an unknown carrier, no number, time-outs) the user is sent to the web
// registration page. One process-wide instance. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/account/PhoneBindingKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/SystemServices.h"
#include "platform/ui/ViewController.h"
#include "protocol/messages/login/Login.pb.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"

namespace zorva {
class ImBiz;
}

namespace zorva::app {

class OneKeyRegController : public ui::ViewController,
                            public ImBizNotificationToUIDelegate,
                            public ui::AlertViewDelegate,
                            public ui::MessageComposeDelegate {
  ZORVA_UI_CLASS(OneKeyRegController, ViewController)
 public:
  static constexpr int kPollTicks = 120;
  static constexpr int kQueryEvery = 61;
  static constexpr int kServiceNumberSeconds = 30;
  static constexpr const char* kTimeoutTitle = "注册超时";
  // Built-in service numbers (deployment values), replaced by the service's answer.
  static constexpr const char* kDefaultUnicom = "10655059012345";
  static constexpr const char* kDefaultMobile = "10657509012345";
  static constexpr const char* kDefaultTelecom = "106590090123456";

  // What the overlay needs from the device and the application.
  struct Environment {
    std::shared_ptr<ImBiz> biz;
    std::function<std::optional<std::string>()> carrierName;   // the SIM's carrier (none on a desktop)
    std::function<bool()> canSendText;                         // the device's text messages
    std::function<std::shared_ptr<ui::MessageComposeViewController>()> makeComposer;
    std::function<std::string()> macAddress;
    std::function<void()> openWebRegistration;                 // switchToBBSView: without address or title
    std::function<void(const std::string&)> openWelcome;       // switchToOneKeyRegOk: with the passport
    std::function<void(const std::string&, const std::string&)> setLoginCredentials;  // the delegate's
    std::function<void()> loadLoginUserInfoFromDB;
    std::function<void()> regClickRegButton;
    std::function<void()> regSuccessWithRegCode;
    std::function<void(std::int32_t)> regFailedWithRegCode;
  };
  // The device's own facts (carrier, composer, address) and the shared core; no application actions.
  static Environment deviceEnvironment();

  // The single instance; made with deviceEnvironment() unless one was installed.
  static std::shared_ptr<OneKeyRegController> Share();
  static void setShared(std::shared_ptr<OneKeyRegController> controller);
  // With a host: shows the overlay over the host's view (or falls back to the web page); with
  // none: hides it.
  static void popOneKeyRegView(ui::ViewController* host);

  explicit OneKeyRegController(Environment environment);
  ~OneKeyRegController() override;

  void show(ui::ViewController* host);
  void startGetSp();
  void showAlert();
  bool sendMessge(bool checkOnly);
  bool displaySMSComposerSheet();
  void setMsgBudy();
  void startGetPass();
  void stopGetPass();
  void switchToBBSView();
  void hide();

  void loadView() override;
  void viewDidLoad() override;
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
  void didFinishWithResult(ui::MessageComposeViewController& composer, ui::MessageComposeResult result) override;

  bool isPopinView() const { return isPopinView_; }
  const std::string& sendText() const { return mSendTxt_; }
  std::int32_t sendTimestamp() const { return mSendMsgTimestamp_; }
  int ticks() const { return static_cast<int>(mTimeCnt_); }
  bool polling() const { return mTime_.running(); }
  bool waitingForNumbers() const { return mTimeSp_.running(); }
  const WaitTip& waitTip() const { return spinner_; }
  const std::string& unicomNumber() const { return mSpUNICOM_; }
  const std::string& telecomNumber() const { return mSpCTL_; }

 private:
  void onTimerSp();
  void onTimerGetPass();
  void showTimeoutAlert();
  void serviceNumbers(const BizDataArray& data);
  void accountAnswer(std::int32_t result, const BizDataArray& data);
  void loginAnswer(std::int32_t result);
  void failed(std::int32_t code);
  std::string carrier() const;

  Environment env_;
  bool isPopinView_ = false;
  bool alert_show_status_ = false;
  std::string mSpUNICOM_, mSpCMCC_, mSpCTL_;
  std::string mSendNum_, mSendTxt_;
  std::int32_t mSendMsgTimestamp_ = 0;
  ScreenTimer mTimeSp_, mTime_;
  std::uint32_t mTimeCnt_ = 0;
  std::optional<pb::QueryUserPassAck> mMobileUser_;
  std::string loginName_;
  WaitTip spinner_;
  std::shared_ptr<ui::MessageComposeViewController> composer_;
};

}  // namespace zorva::app
