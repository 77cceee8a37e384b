#include "app/account/OneKeyRegController.h"

#include <fmt/format.h>

#include "app/account/LoginController.h"
#include "app/delegate/AppDelegate.h"
#include "foundation/device/AccountHelpers.h"
#include "foundation/device/DeviceInfo.h"
#include "foundation/net/nettype.h"
#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "service/biz/ImBiz.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {

using namespace ui;

namespace {

constexpr const char* kUnicom = "联通";
constexpr const char* kMobile = "移动";
constexpr const char* kTelecom = "电信";

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::shared_ptr<OneKeyRegController>& sharedSlot() {
  static std::shared_ptr<OneKeyRegController> slot;
  return slot;
}

}  // namespace

OneKeyRegController::Environment OneKeyRegController::deviceEnvironment() {
  Environment env;
  env.biz = ImBiz::shareImBiz();
  env.carrierName = [] { return nettype::SPName(); };
  env.canSendText = [] { return MessageComposeViewController::canSendText(); };
  env.makeComposer = [] { return std::make_shared<MessageComposeViewController>(); };
  env.macAddress = [] { return Utils::getMacAddress(); };
  // The application's screens through its navigation facade, and the core's own credentials.
  env.openWebRegistration = [] {
    if (auto* facade = getStaticSwitchViewController()) facade->switchToBBSView({}, {});
  };
  env.openWelcome = [](const std::string& passport) {
    if (auto* facade = getStaticSwitchViewController()) facade->switchToOneKeyRegOk(Value(passport));
  };
  env.setLoginCredentials = [](const std::string& name, const std::string& password) {
    if (auto* delegate = AppDelegate::getStaticSwitchViewController()) {
      delegate->setLoginUserName(name);
      delegate->setLoginPassword(password);
    }
  };
  env.loadLoginUserInfoFromDB = [] {
    if (auto* delegate = AppDelegate::getStaticSwitchViewController()) delegate->loadLoginUserInfoFromDB();
  };
  env.regClickRegButton = [] { HttpStatisticUtil::Share()->regClickRegButton(); };
  env.regSuccessWithRegCode = [] { HttpStatisticUtil::Share()->regSuccessWithRegCode(); };
  env.regFailedWithRegCode = [](std::int32_t code) { HttpStatisticUtil::Share()->regFailedWithRegCode(code); };
  return env;
}

std::shared_ptr<OneKeyRegController> OneKeyRegController::Share() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<OneKeyRegController>(deviceEnvironment());
  return slot;
}

void OneKeyRegController::setShared(std::shared_ptr<OneKeyRegController> controller) {
  sharedSlot() = std::move(controller);
}

void OneKeyRegController::popOneKeyRegView(ViewController* host) { Share()->show(host); }

OneKeyRegController::OneKeyRegController(Environment environment)
    : ViewController("OneKeyRegController"), env_(std::move(environment)) {}

OneKeyRegController::~OneKeyRegController() {
  mTime_.stop();
  mTimeSp_.stop();
  if (env_.biz) env_.biz->removeListener(this);
}

void OneKeyRegController::loadView() {
  auto veil = std::make_shared<View>(Rect::make(0, 0, 320, 460));
  veil->setBackgroundColor(Color::black().withAlpha(0.4));
  auto box = std::make_shared<View>(Rect::make(30, 150, 260, 120));
  box->setBackgroundColor(Color::white());
  box->layer().cornerRadius = 8;
  box->addSubview(makeLabel(Rect::make(10, 10, 240, 24), "一键注册", 18));
  box->addSubview(makeLabel(Rect::make(10, 40, 240, 70), "发送一条短信即可注册手机Zorva帐号，注册后用手机号登录。", 14,
                            Color::darkGray()));
  veil->addSubview(box);
  setView(veil);
}

void OneKeyRegController::viewDidLoad() {
  if (env_.biz) {
    auto self = std::static_pointer_cast<OneKeyRegController>(shared_from_this());
    env_.biz->addProtocolListener(self, {pb::ZProto_TypeQueryUserPassAck, pb::ZProto_TypeLoginAck,
                                         pb::ZProto_TypeClientConfigAck});
  }
  mSpUNICOM_ = kDefaultUnicom;
  mSpCMCC_ = kDefaultMobile;
  mSpCTL_ = kDefaultTelecom;
  alert_show_status_ = false;
}

std::string OneKeyRegController::carrier() const {
  const auto name = env_.carrierName ? env_.carrierName() : std::nullopt;
  return name.value_or("");
}

void OneKeyRegController::show(ViewController* host) {
  View& veil = view();
  if (veil.superview()) veil.removeFromSuperview();
  if (!host) {
    isPopinView_ = false;
    return;
  }
  if (!sendMessge(true)) return;
  host->view().addSubview(viewPtr());
  isPopinView_ = true;
  startGetSp();
}

void OneKeyRegController::hide() { show(nullptr); }

bool OneKeyRegController::sendMessge(bool checkOnly) {
  if (!env_.canSendText || !env_.canSendText()) {
    switchToBBSView();
    return false;
  }
  if (checkOnly) return true;
  if (!displaySMSComposerSheet()) {
    hide();
    return false;
  }
  return true;
}

void OneKeyRegController::startGetSp() {
  const std::string name = carrier();
  if (!contains(name, kUnicom) && !contains(name, kMobile) && !contains(name, kTelecom)) {
    switchToBBSView();
    return;
  }
  env_.biz->QueryRegisterSPNumber();
  mTimeSp_.start(std::chrono::seconds(kServiceNumberSeconds), false, [this] { onTimerSp(); });
  spinner_.show(view(), "正在查询服务号码...");
}

void OneKeyRegController::onTimerSp() {
  mTimeSp_.stop();
  spinner_.close();
  hide();
  showTimeoutAlert();
}

void OneKeyRegController::serviceNumbers(const BizDataArray& data) {
  const auto* ack = data.empty() ? nullptr : std::any_cast<pb::ClientConfigAck>(&data.front());
  if (!ack) return;
  // Answers that carry recording addresses belong to the recordings feature, whatever else they name.
  if (ack->recordingdownload_size() > 0 || ack->recordingupload_size() > 0) return;
  // Only while this overlay waits for its query: any other configuration answer (one after the
  // 30 s time-out, or one the user never asked for) would otherwise put up the paid-message prompt
  // over whatever screen the user has moved on to, beside the time-out alert already shown.
  if (!mTimeSp_.running()) return;
  mTimeSp_.stop();
  spinner_.close();
  if (!ack->ctl().empty()) mSpCTL_ = ack->ctl();
  if (!ack->cmcc().empty()) mSpCMCC_ = ack->cmcc();
  if (!ack->unicom().empty()) mSpUNICOM_ = ack->unicom();
  showAlert();
}

void OneKeyRegController::showAlert() {
  auto alert = std::make_shared<AlertView>(
      "", "手机Zorva需要向服务器发送一条短信来完成注册，注册免费，只需要向运营商支付普通短信费，是否注册？",
      std::static_pointer_cast<OneKeyRegController>(shared_from_this()), std::string("取消"),
      std::vector<std::string>{"发送短信"});
  alert->show();
}

void OneKeyRegController::showTimeoutAlert() {
  if (alert_show_status_) return;
  auto alert = std::make_shared<AlertView>(kTimeoutTitle, "您可以稍后重试，也可以立即使用普通方式注册",
                                           std::static_pointer_cast<OneKeyRegController>(shared_from_this()),
                                           std::string("稍后重试"), std::vector<std::string>{"使用普通注册"});
  alert->show();
  alert_show_status_ = true;
}

void OneKeyRegController::clickedButtonAtIndex(AlertView& alert, int index) {
  if (alert.title() == kTimeoutTitle) {
    alert_show_status_ = false;
    if (index != alert.cancelButtonIndex()) switchToBBSView();
    return;
  }
  if (index == 1)
    sendMessge(false);
  else
    hide();
}

void OneKeyRegController::setMsgBudy() {
  const auto wall = screenLoop().clock()->wallNow();
  mSendMsgTimestamp_ =
      static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::seconds>(wall.time_since_epoch()).count());
  mSendTxt_ = fmt::format("Zorva {} {} (请勿修改此短信)", env_.macAddress ? env_.macAddress() : std::string(),
                          mSendMsgTimestamp_);
  const std::string name = carrier();
  if (contains(name, kUnicom))
    mSendNum_ = mSpUNICOM_;
  else if (contains(name, kMobile))
    mSendNum_ = mSpCMCC_;
  else if (contains(name, kTelecom))
    mSendNum_ = mSpCTL_;
  else
    mSendNum_.clear(), mSendTxt_.clear();
  env_.biz->setUsedSpNum(mSendNum_);
}

bool OneKeyRegController::displaySMSComposerSheet() {
  setMsgBudy();
  if (mSendNum_.empty()) {
    switchToBBSView();
    return false;
  }
  composer_ = env_.makeComposer ? env_.makeComposer() : std::make_shared<MessageComposeViewController>();
  composer_->setDelegate(std::static_pointer_cast<OneKeyRegController>(shared_from_this()));
  composer_->body = mSendTxt_;
  composer_->recipients = {mSendNum_};
  presentModalViewController(composer_, false);
  return true;
}

void OneKeyRegController::didFinishWithResult(MessageComposeViewController&, MessageComposeResult result) {
  if (result == MessageComposeResult::Sent) {
    if (env_.regClickRegButton) env_.regClickRegButton();
    startGetPass();
    dismissModalViewControllerAnimated(true);
  } else {
    dismissModalViewControllerAnimated(true);
    std::weak_ptr<Object> weak = weak_from_this();
    screenLoop().performAfter(std::chrono::milliseconds(500), [weak] {
      if (auto self = std::static_pointer_cast<OneKeyRegController>(weak.lock())) self->hide();
    });
  }
  composer_.reset();
}

void OneKeyRegController::startGetPass() {
  stopGetPass();
  mTimeCnt_ = 0;
  mTime_.start(std::chrono::seconds(1), true, [this] { onTimerGetPass(); });
}

void OneKeyRegController::stopGetPass() {
  mMobileUser_.reset();
  mTime_.stop();
  spinner_.close();
}

void OneKeyRegController::onTimerGetPass() {
  ++mTimeCnt_;
  if (mTimeCnt_ <= kPollTicks) {
    if (!mMobileUser_ && mTimeCnt_ % kQueryEvery == 1) env_.biz->QueryUserPass(mSendMsgTimestamp_);
    spinner_.show(view(), "正在注册...");
    env_.biz->IsOnline(false);
    return;
  }
  mTimeCnt_ = 0;
  stopGetPass();
  hide();
  showTimeoutAlert();
  if (env_.regFailedWithRegCode) env_.regFailedWithRegCode(8);
}

void OneKeyRegController::switchToBBSView() {
  mTime_.stop();
  mTimeSp_.stop();
  hide();
  if (env_.openWebRegistration) env_.openWebRegistration();
}

void OneKeyRegController::failed(std::int32_t code) {
  if (env_.regFailedWithRegCode) env_.regFailedWithRegCode(code);
  if (view().superview()) showTimeoutAlert();
  hide();
  warn("注册失败，请重新注册");
}

void OneKeyRegController::accountAnswer(std::int32_t result, const BizDataArray& data) {
  mTime_.stop();
  stopGetPass();
  // The listeners hear 0 for every such answer: the outcome is the answer's own result, and an
  // answer without one is no account.
  (void)result;
  const auto* ack = data.empty() ? nullptr : std::any_cast<pb::QueryUserPassAck>(&data.front());
  const std::int32_t outcome = ack && ack->has_result() ? static_cast<std::int32_t>(ack->result()) : -1;
  if (outcome != 0) {
    failed(outcome);
    return;
  }
  // A passport that is not a phone number's logs in as itself; an account database can only be
  // opened under a plain file name, which the store checks.
  const auto mobile = Utils::getMobileNumber(ack->name());
  const std::string name = mobile.value_or(ack->name());
  auto store = DBCenter::ShareDBCenter();
  if (name.empty() || ack->password().empty() || !store || !store->InitAndCopyDBFile(DBCenter::kTemplateName, name)) {
    failed(-1);
    return;
  }
  mMobileUser_ = *ack;
  loginName_ = name;
  if (env_.setLoginCredentials) env_.setLoginCredentials(name, ack->password());
  env_.biz->state.is_guest = false;
  env_.biz->loginFromUI(name, ack->password());
  hide();
  store->WriteParam(Utils::getSetMobilePasswordParam(ack->name()), std::string("YES"));
  if (env_.openWelcome) env_.openWelcome(ack->name());
  if (env_.regSuccessWithRegCode) env_.regSuccessWithRegCode();
}

void OneKeyRegController::loginAnswer(std::int32_t result) {
  // Later logins (the login screen's, automatic ones) are not this registration's.
  if (!mMobileUser_) return;
  spinner_.close();
  hide();
  if (result != 0) {
    warn(NewLoginController::loginFailureText(result).value_or(""));
    return;
  }
  if (auto info = DBMyInfo::ShareDBCenter()) {
    info->setName(loginName_);
    info->setPassword(mMobileUser_->password());
    info->SaveMyInfo();
  }
  if (env_.loadLoginUserInfoFromDB) env_.loadLoginUserInfoFromDB();
  stopGetPass();
}

void OneKeyRegController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  switch (uri) {
    case pb::ZProto_TypeClientConfigAck:
      serviceNumbers(data);
      break;
    case pb::ZProto_TypeQueryUserPassAck:
      accountAnswer(result, data);
      break;
    case pb::ZProto_TypeLoginAck:
      loginAnswer(result);
      break;
    default:
      break;
  }
}

}  // namespace zorva::app
