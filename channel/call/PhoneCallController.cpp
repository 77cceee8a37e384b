#include "channel/call/PhoneCallController.h"

#include <fmt/format.h>

#include "foundation/device/DisplayText.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "service/biz/ImBiz.h"
#include "widgets/DBUserIcon.h"

namespace zorva::channel {

using namespace ui;

namespace {

void screenLog(std::uint32_t level, const std::string& text) { Utils::log(LogModule::kPhoneCall, level, text); }

constexpr const char* kNetWifi = "WIFI(免费)";
constexpr const char* kNetData = "数据流量(10M流量约能通话70分钟)";

std::shared_ptr<Label> callLabel(Rect frame, double size, bool bold = false, Color color = Color::white()) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(Font{size, bold});
  label->setTextColor(color);
  label->setTextAlignment(TextAlignment::Center);
  label->setBackgroundColor(Color::clear());
  return label;
}

std::shared_ptr<Button> callButton(Rect frame, const std::string& title, const char* image) {
  auto button = std::make_shared<Button>(frame);
  button->setTitle(title, ControlState::Normal);
  button->setTitleColor(Color::white(), ControlState::Normal);
  button->titleLabel().setFont(Font{style::fontSize::body, true});
  // Stretched across the art's middle row and column, so that its rounded corners stay whole at any
  // button size (a cap inside a corner's curve draws the corner twice, offset).
  const auto stretched = [](const std::shared_ptr<const Image>& art) {
    return art->stretchable(static_cast<int>(art->size().width / 2), static_cast<int>(art->size().height / 2));
  };
  const auto normal = Image::named(std::string(image) + ".png");
  const auto pressed = Image::named(std::string(image) + "_down.png");
  button->setBackgroundImage(stretched(normal), ControlState::Normal);
  button->setBackgroundImage(stretched(pressed ? pressed : normal), ControlState::Highlighted);
  return button;
}

}  // namespace

// The screen's listener with the messaging core: user status changes and the link's events.
class PhoneCallController::Listener : public ImBizNotificationToUIDelegate {
 public:
  explicit Listener(PhoneCallController* screen) : screen_(screen) {}
  void BizNotificationToUI(std::int32_t, std::int32_t uri, const BizDataArray& data) override {
    if (!screen_ || uri != 173) return;
    for (const auto& item : data) {
      if (const auto* status = std::any_cast<pb::UserStatus>(&item)) screen_->userStatusChanged(*status);
    }
  }
  void serviceEventNotificationHandler(std::int32_t code) override {
    if (screen_) screen_->serviceEvent(code);
  }
  PhoneCallController* screen_;
};

PhoneCallController::PhoneCallController(bool isDialedByMe, std::shared_ptr<PhoneCallService> service,
                                         std::shared_ptr<CallScreenPorts> ports)
    : ViewController("PhoneCallController"),
      service_(std::move(service)),
      ports_(std::move(ports)),
      loop_(RunLoop::main() ? *RunLoop::main() : RunLoop::current()),
      dialedByMe_(isDialedByMe),
      state_(isDialedByMe ? kConnecting : kRinging) {
  listener_ = std::make_shared<Listener>(this);
  if (auto biz = ports_->biz()) biz->addProtocolListener(listener_, {pb::ZProto_TypeImUserStatusChange});
  targetClientVersion_ = service_->mTargetClientVersion();
  auto& center = NotificationCenter::defaultCenter();
  const auto on = [this, &center](const char* name, void (PhoneCallController::*action)()) {
    observers_.push_back(center.addObserver(this, name, nullptr, [this, action](const Notification&) { (this->*action)(); }));
  };
  on(PhoneCallService::kJoinMediaOk, &PhoneCallController::joinChannelOk);
  on(PhoneCallService::kJoinMediaFailed, &PhoneCallController::joinChannelFailed);
  on(PhoneCallService::kPhoneWasAccepted, &PhoneCallController::callWasAccepted);
  observers_.push_back(center.addObserver(this, PhoneCallService::kServiceEvent, nullptr, [this](const Notification& n) {
    if (n.userInfo.is_number_integer()) processServiceEvent(n.userInfo.get<int>());
  }));
}

PhoneCallController::~PhoneCallController() {
  stopTimers();
  for (const auto token : observers_) NotificationCenter::defaultCenter().removeObserverToken(token);
  loop_.cancel(this);
  listener_->screen_ = nullptr;
  if (auto biz = ports_->biz()) biz->removeListener(listener_.get());
  if (!ended_) {
    // The screen went without an ending (the window closed): the call goes with it.
    closeMic();
    service_->cleanUp();
  }
  setHandFreeOn(true);
}

void PhoneCallController::onMain(void (PhoneCallController::*action)()) {
  // The notification may come on the media engine's thread: the screen acts on the main loop.
  loop_.post([this, action] { (this->*action)(); }, this);
}

// ---- view

void PhoneCallController::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 460));
  root->setBackgroundColor(style::color::night);
  mPortrait_ = std::make_shared<ImageView>(Rect::make(110, 36, 100, 100));
  mUsername_ = callLabel(Rect::make(20, 146, 280, 28), 20, true);
  mDispMessage1_ = callLabel(Rect::make(20, 178, 280, 22), 15, false, Color::rgb255(210, 216, 230));
  mTimeText_ = callLabel(Rect::make(20, 204, 280, 24), 20, true);
  mSignalStrengthIndicator_ = std::make_shared<ImageView>(Rect::make(150, 232, 20, 20));
  mMyNetwork_ = callLabel(Rect::make(20, 258, 280, 18), 12, false, Color::rgb255(170, 178, 196));
  mPeerNetwork_ = callLabel(Rect::make(20, 276, 280, 18), 12, false, Color::rgb255(170, 178, 196));
  mDispMessage2_ = callLabel(Rect::make(20, 232, 280, 22), 15, false, Color::white());
  mResultStr_ = callLabel(Rect::make(20, 256, 280, 22), 13, false, Color::rgb255(170, 178, 196));
  mMuteBtn_ = std::make_shared<Button>(Rect::make(60, 306, 72, 72));
  mMuteBtn_->setImage(Image::named("btn_call_mute.png"), ControlState::Normal);
  mHandfreeBtn_ = std::make_shared<Button>(Rect::make(188, 306, 72, 72));
  mHandfreeBtn_->setImage(Image::named("btn_call_handfree.png"), ControlState::Normal);
  mBottomDividerLine_ = std::make_shared<ImageView>(Rect::make(0, 392, 320, 2));
  mBottomDividerLine_->setImage(Image::named("bg_yuyin_line2.png"));
  // The rule is drawn for light pages: on the call's night background it stays faint.
  mBottomDividerLine_->setAlpha(0.15);
  mCancelBtn_ = callButton(Rect::make(20, 404, 280, 44), "挂断", "btn_call_red");
  mAcceptBtn_ = callButton(Rect::make(20, 404, 132, 44), "接听", "btn_register_green");
  mRejectBtn_ = callButton(Rect::make(168, 404, 132, 44), "拒绝", "btn_call_red");
  mCloseBtn_ = callButton(Rect::make(20, 404, 280, 44), "关闭", "btn_channel_loading_cancel");
  mQuitBtn_ = callButton(Rect::make(20, 404, 132, 44), "关闭", "btn_channel_loading_cancel");
  mLeaveMessageBtn_ = callButton(Rect::make(168, 404, 132, 44), "语音留言", "btn_register_green");
  const auto tap = [this](Button& button, void (PhoneCallController::*action)()) {
    button.addAction([this, action](Control&) { (this->*action)(); }, ControlEvent::TouchUpInside);
  };
  tap(*mAcceptBtn_, &PhoneCallController::onAccept);
  tap(*mRejectBtn_, &PhoneCallController::onReject);
  tap(*mCancelBtn_, &PhoneCallController::onCancel);
  tap(*mHandfreeBtn_, &PhoneCallController::onHandFree);
  tap(*mMuteBtn_, &PhoneCallController::onMute);
  tap(*mCloseBtn_, &PhoneCallController::onClose);
  tap(*mQuitBtn_, &PhoneCallController::onClose);
  tap(*mLeaveMessageBtn_, &PhoneCallController::onLeaveMessage);
  for (const auto& view : std::initializer_list<std::shared_ptr<View>>{
           mPortrait_, mUsername_, mDispMessage1_, mTimeText_, mSignalStrengthIndicator_, mMyNetwork_, mPeerNetwork_,
           mDispMessage2_, mResultStr_, mMuteBtn_, mHandfreeBtn_, mBottomDividerLine_, mCancelBtn_, mAcceptBtn_,
           mRejectBtn_, mCloseBtn_, mQuitBtn_, mLeaveMessageBtn_}) {
    root->addSubview(view);
  }
  for (auto* hidden : std::initializer_list<View*>{mDispMessage2_.get(), mResultStr_.get(), mTimeText_.get(),
                                                    mSignalStrengthIndicator_.get(), mMuteBtn_.get(),
                                                    mHandfreeBtn_.get()}) {
    hidden->setHidden(true);
  }
  setView(root);
}

void PhoneCallController::viewDidLoad() {
  const auto peer = ports_->peer(friendUid_);
  peerStatus_ = peer.status;
  mUsername_->setText(peer.name.empty() ? std::to_string(friendUid_) : peer.name);
  std::shared_ptr<const Image> portrait = peer.portrait ? Image::fromFile(*peer.portrait) : nullptr;
  if (!portrait) portrait = Image::named(peer.gender != 0 ? "male_zorva_bear.png" : "female_zorva_bear.png");
  mPortrait_->setImage(portrait);
  mPortrait_->layer().cornerRadius = 4;
  mPortrait_->setClipsToBounds(true);
  // A caller whose portrait the device has not fetched yet (the buddy list not opened since the
  // login): the screen asks for it and draws it when it comes, rather than the bear for the call.
  if (!peer.portrait) {
    portraitRequest_ = ports_->fetchPortrait(friendUid_, [this](const std::string& bytes) {
      if (auto fetched = ui::DBUserIcon::portraitFromBytes(bytes)) mPortrait_->setImage(fetched);
    });
  }
  refreshNetworkTypeInfo();
  ports_->setProximityMonitoring(true);
  ports_->turnOffChannelVoice();
  switchToState(state_);
}

void PhoneCallController::showButtons(std::initializer_list<Button*> shown) {
  for (auto* button : {mAcceptBtn_.get(), mRejectBtn_.get(), mCancelBtn_.get(), mCloseBtn_.get(), mQuitBtn_.get(),
                       mLeaveMessageBtn_.get()}) {
    button->setHidden(true);
  }
  for (auto* button : shown) button->setHidden(false);
}

// ---- states

void PhoneCallController::replaceTimer(std::chrono::seconds delay, void (PhoneCallController::*action)()) {
  if (timer_) timer_->invalidate();
  timer_ = loop_.scheduleTimer(delay, false, [this, action](Timer&) { (this->*action)(); });
}

void PhoneCallController::stopTimers() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  stopPlayingIncomingCall();
}

void PhoneCallController::switchToState(int state) {
  state_ = state;
  view();
  Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo, "call screen state {}", state);
  switch (state) {
    case kConnecting:
      showButtons({mCancelBtn_.get()});
      mCancelBtn_->setTitle(std::string("取消"), ControlState::Normal);
      mDispMessage1_->setText("正在建立连接");
      ports_->playRingTone("call_connecting", -1);
      replaceTimer(kConnectTimeoutDelay, &PhoneCallController::connectTimeout);
      setHandFreeOn(false);
      service_->makePhoneCall(friendUid_);
      break;
    case kDialling:
      showButtons({mCancelBtn_.get()});
      mCancelBtn_->setTitle(std::string("取消"), ControlState::Normal);
      mDispMessage1_->setText("正在呼叫");
      ports_->playRingTone("dial", -1);
      replaceTimer(kDialTimeoutDelay, &PhoneCallController::dialTimeout);
      break;
    case kRinging:
      showButtons({mAcceptBtn_.get(), mRejectBtn_.get()});
      mAcceptBtn_->setEnabled(true);
      mDispMessage1_->setText("来电");
      startPlayingIncomingCall();
      replaceTimer(kIncomingTimeoutDelay, &PhoneCallController::incomingCallTimeout);
      setHandFreeOn(true);
      break;
    case kConnected: {
      reachedConnected_ = true;
      showButtons({mCancelBtn_.get()});
      mCancelBtn_->setTitle(std::string("挂断"), ControlState::Normal);
      mDispMessage1_->setText("正在通话中");
      stopPlayingIncomingCall();
      ports_->stopRingTone();
      if (timer_) timer_->invalidate();
      timer_ = loop_.scheduleTimer(std::chrono::seconds(1), true, [this](Timer&) { doUpdateInUI(); });
      flowUsed_ = 0;
      mTimeText_->setText("00:00");
      mTimeText_->setHidden(false);
      mSignalStrengthIndicator_->setHidden(false);
      mSignalStrengthIndicator_->setImage(Image::named("icon_call_xinhao_black.png"));
      mMuteBtn_->setHidden(false);
      mHandfreeBtn_->setHidden(false);
      startTime_ = loop_.clock()->now();
      setUploadQuality();
      if (!openMic()) return;
      setHandFreeOn(false);
      break;
    }
    default:
      break;
  }
}

void PhoneCallController::startPlayingIncomingCall() {
  if (soundTimer_) soundTimer_->invalidate();
  soundTimer_ = loop_.scheduleTimer(kRingPeriod, true, [this](Timer&) { ports_->ringOnce(); });
  soundTimer_->fire();
}

void PhoneCallController::stopPlayingIncomingCall() {
  if (soundTimer_) soundTimer_->invalidate();
  soundTimer_.reset();
}

void PhoneCallController::joinChannelOk() { onMain(&PhoneCallController::doJoinChannelOk); }
void PhoneCallController::joinChannelFailed() { onMain(&PhoneCallController::doJoinChannelFailed); }
void PhoneCallController::callWasAccepted() { onMain(&PhoneCallController::doCallWasAccepted); }

void PhoneCallController::doJoinChannelOk() {
  if (ended_) return;
  // Only an outgoing call still on its way moves on. A repeated media login would otherwise turn a
  // ringing incoming screen into "正在呼叫" with the wrong buttons, or restart a connected call
  // (talk time, data count and microphone anew).
  if (state_ != kConnecting && state_ != kDialling) return;
  switchToState(switchToConnectedViewDelayed_ ? kConnected : kDialling);
}

void PhoneCallController::doCallWasAccepted() {
  if (ended_ || (state_ != kConnecting && state_ != kDialling)) return;
  if (service_->mChannelJoinSuccessed()) {
    switchToState(kConnected);
  } else {
    switchToConnectedViewDelayed_ = true;
  }
}

void PhoneCallController::doJoinChannelFailed() {
  if (ended_) return;
  ports_->cancelCall(friendUid_, PhoneCallService::kCancelMediaFailed);
  endCall(kMediaJoinFailed);
}

void PhoneCallController::processServiceEvent(int code) {
  if (ended_) return;
  switch (code) {
    case PhoneCallService::kAccepted: callWasAccepted(); break;
    case PhoneCallService::kRefused: endCall(kCalleeRefused); break;
    case PhoneCallService::kPeerCancelled: endCall(kPeerCancelled); break;
    case PhoneCallService::kPeerHungUp:
      doCancelCall();
      // Also before the call connected: then with no talk time.
      ports_->callEvent("tts", statisticTo(), talkSeconds());
      endCall(kPeerHungUp);
      break;
    case PhoneCallService::kOutOfService: endCall(kOutOfService); break;
    case PhoneCallService::kBusy: endCall(kPeerBusy); break;
    case PhoneCallService::kMediaFailed: endCall(kMediaJoinFailed); break;
    default: break;
  }
}

void PhoneCallController::userStatusChanged(const pb::UserStatus& status) {
  if (ended_ || static_cast<std::int32_t>(status.uid()) != friendUid_) return;
  peerStatus_ = status;
  if (status.imstate() != 2) return;
  service_->setMCallResult(PhoneCallService::kResultPeerOffline);
  ports_->lastLogoutQuery(friendUid_);
  endCall(state_ == kConnected ? kPeerOfflineConnected : kOfflineBeforeConnect);
}

void PhoneCallController::serviceEvent(std::int32_t code) {
  if (ended_ || code != 10008) return;
  if (state_ == kConnected) service_->setMCallResult(PhoneCallService::kResultLinkDropped);
  endCall(kLinkDropped);
}

// ---- time-outs and user actions

void PhoneCallController::connectTimeout() {
  ports_->cancelCall(friendUid_, PhoneCallService::kCancelByUser);
  service_->setMCallResult(PhoneCallService::kResultConnectTimeout);
  endCall(kConnectTimeout);
}

void PhoneCallController::dialTimeout() {
  ports_->cancelCall(friendUid_, PhoneCallService::kCancelByUser);
  service_->setMCallResult(PhoneCallService::kResultDialTimeout);
  endCall(kDialTimeout);
}

void PhoneCallController::incomingCallTimeout() {
  doCancelCall();
  ports_->callEvent("not_recv", statisticTo(), 0);
  endCall(kIncomingTimeout);
}

void PhoneCallController::onAccept() {
  if (ended_ || state_ != kRinging) return;
  service_->acceptPhoneCall();
  ports_->acceptCallMedia();
  switchToState(kConnected);
  ports_->callEvent("recv_succ", statisticTo(), 0);
}

void PhoneCallController::onReject() {
  if (ended_ || state_ != kRinging) return;
  service_->rejectPhoneCall();
  ports_->callEvent("end_unconnected", statisticTo(), 0);
  endCall(kUserRefused);
}

void PhoneCallController::onCancel() {
  if (ended_) return;
  doCancelCall();
  service_->setMCallResult(PhoneCallService::kResultUserEnded);
  if (state_ == kConnected) {
    ports_->callEvent("tts", statisticTo(), talkSeconds());
  } else {
    ports_->callEvent("end_unconnected", statisticTo(), 0);
  }
  endCall(kUserEnded);
}

void PhoneCallController::doCancelCall() {
  if (state_ == kConnected) closeMic();
  ports_->cancelCall(friendUid_, PhoneCallService::kCancelByUser);
}

void PhoneCallController::onHandFree() {
  if (ended_ || state_ != kConnected) return;
  switchToSpeaker_ = !switchToSpeaker_;
  setHandFreeOn(switchToSpeaker_);
}

void PhoneCallController::setHandFreeOn(bool on) {
  // With a headset plugged in the sound stays in it; only the wish is kept.
  if (ports_->headsetPluggedIn()) return;
  switchToSpeaker_ = on;
  ports_->switchOuterSpeakerOn(on);
  ports_->setProximityMonitoring(!on);
  if (state_ == kConnected && mHandfreeBtn_) {
    mHandfreeBtn_->setImage(Image::named(on ? "btn_call_handfree_down.png" : "btn_call_handfree.png"),
                            ControlState::Normal);
  }
}

void PhoneCallController::onMute() {
  if (ended_ || state_ != kConnected) return;
  if (ports_->speaking()) {
    ports_->stopSpeak();
  } else {
    ports_->startSpeak(uploadQuality_);
  }
  mMuteBtn_->setImage(Image::named(ports_->speaking() ? "btn_call_mute.png" : "btn_call_mute_down.png"),
                      ControlState::Normal);
}

bool PhoneCallController::openMic() {
  if (ports_->speaking()) {
    screenLog(LogLevel::kInfo, "Try to open mic but mic is already opened");
  } else if (!ports_->startSpeak(uploadQuality_)) {
    screenLog(LogLevel::kError, "Failed to start mic");
    ports_->toast("打开话筒失败");
    endCall(kMicFailed);
    return false;
  } else {
    screenLog(LogLevel::kInfo, "Open mic successed");
  }
  ports_->setMicOpenedByPhoneCall(true);
  return true;
}

void PhoneCallController::closeMic() {
  if (ports_->speaking()) {
    screenLog(LogLevel::kInfo, "close mic");
    ports_->stopSpeak();
  }
  ports_->setMicOpenedByPhoneCall(false);
}

void PhoneCallController::setUploadQuality() {
  uploadQuality_ = 2;
  screenLog(LogLevel::kInfo, "phone quality defaut set to level 2");
  if (ports_->netMediaType() == 1 && peerStatus_ && peerStatus_->net() == 1) {
    uploadQuality_ = 8;
    screenLog(LogLevel::kInfo, "phone quality set to level 8 for both are wifi");
  }
}

// ---- the running call

std::int64_t PhoneCallController::talkSeconds() const {
  if (!startTime_) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(loop_.clock()->now() - *startTime_).count();
}

void PhoneCallController::doUpdateInUI() {
  if (ended_) return;
  if (checkTargetOnlineCount_ < kOnlineCheckTicks) {
    ++checkTargetOnlineCount_;
  } else {
    checkTargetOnlineCount_ = 0;
    if (!ports_->isCallTargetStillOnline()) {
      screenLog(LogLevel::kWarning, "target is offline cause no ping on time");
      service_->setMCallResult(PhoneCallService::kResultPeerSilent);
      endCall(kPeerOfflineConnected);
      return;
    }
  }
  mTimeText_->setText(getEllaspedTimeString(false));
  flowUsed_ += ports_->callBytesSinceLast();
  const int level = ports_->callStrength();
  if (level != lastSignalStrength_ && level != 4) {
    lastSignalStrength_ = level;
    static constexpr const char* kIcons[] = {"icon_call_xinhao_green.png", "icon_call_xinhao_orange.png",
                                             "icon_call_xinhao_red.png", "icon_call_xinhao_black.png"};
    if (level >= 0 && level <= 3) mSignalStrengthIndicator_->setImage(Image::named(kIcons[level]));
  }
}

std::string PhoneCallController::shortTalkTime(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  return fmt::format("{:02d}:{:02d}", seconds / 60, seconds % 60);
}

std::string PhoneCallController::longTalkTime(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const auto m = seconds / 60, s = seconds % 60;
  if (m == 0) return fmt::format("{}秒", s);
  if (m <= 59) return fmt::format("{}分{}秒", m, s);
  return fmt::format("{}小时{}分", m / 60, m % 60);
}

std::string PhoneCallController::getEllaspedTimeString(bool longForm) const {
  const auto seconds = ended_ ? lastTalkSeconds_ : talkSeconds();
  return longForm ? longTalkTime(seconds) : shortTalkTime(seconds);
}

std::string PhoneCallController::getFlowString() const {
  return std::string(ports_->netMediaType() == 1 ? "WIFI流量: " : "GPRS流量: ") + Utils::getDispFlowSize(static_cast<float>(flowUsed_));
}

void PhoneCallController::refreshNetworkTypeInfo() {
  mMyNetwork_->setText(std::string("当前网络: ") + (ports_->netMediaType() == 1 ? kNetWifi : kNetData));
  std::string peer;
  if (peerStatus_ && peerStatus_->has_net()) {
    switch (peerStatus_->net()) {
      case 1: peer = std::string("对方网络: ") + kNetWifi; break;
      case 2:
        peer = peerStatus_->platform() == 3 ? std::string("对方网络: ") + kNetData
                                            : std::string("对方网络: GPRS(10M流量约能通话70分钟)");
        break;
      case 3: peer = "对方网络: 3G(10M流量约能通话70分钟)"; break;
      default: break;
    }
  }
  mPeerNetwork_->setText(peer);
}

// ---- the end

void PhoneCallController::endCall(int reason) {
  if (ended_) return;
  Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo, "endCall with reason={}", reason);
  lastTalkSeconds_ = reachedConnected_ ? talkSeconds() : 0;
  ended_ = true;
  stopPlayingIncomingCall();
  ports_->playRingTone("busy", 3);
  if (auto biz = ports_->biz()) biz->removeListener(listener_.get());
  stopTimers();
  ports_->setProximityMonitoring(false);
  failReason_ = reason;
  showEndingView();
}

namespace {

struct EndingRow {
  int reason;
  const char* message;  // none for the endings that close at once
  bool ask, totals, close, atOnce;
  const char* record;
  int kind;
};

// Per end reason: the status line, the buttons left, the call record (reasons 4, 5, 9, 10 have
// rules of their own below).
constexpr EndingRow kEndings[] = {
    {0, "连接失败，请稍后再试", true, false, false, false, "无人接听", 1},
    {1, "连接失败，对方可能不在线", true, false, false, false, "未接通", 0},
    {2, "对方无应答", true, false, false, false, "无人接听", 1},
    {3, nullptr, false, false, false, true, "未接来电", 1},
    {4, "网络中断，请稍后再拨", false, true, true, false, "未接通", 0},
    {5, "对方网络中断", false, true, true, false, "未接通", 0},
    {6, "对方正在通话", false, false, true, false, "对方占线", 0},
    {7, "对方正忙，请稍后再拨", true, false, false, false, "无人接听", 1},
    {8, nullptr, false, false, false, true, "未接来电", 1},
    {9, "通话结束", false, false, true, false, "无人接听", 1},
    {10, nullptr, false, false, false, true, "无人接听", 1},
    {11, nullptr, false, false, false, true, "挂断来电", 0},
    {12, "对方不在服务区", false, false, true, false, "未接通", 0},
    {14, "连接失败，请稍后再试", true, false, false, false, "未接通", 0},
    {15, nullptr, false, false, false, true, "未接通", 0},
};
constexpr EndingRow kOtherEnding{-1, nullptr, false, false, false, true, "未接通", 0};

const EndingRow& endingOf(int reason) {
  for (const auto& row : kEndings) {
    if (row.reason == reason) return row;
  }
  return kOtherEnding;
}

}  // namespace

void PhoneCallController::showEndingView() {
  for (const auto token : observers_) NotificationCenter::defaultCenter().removeObserverToken(token);
  observers_.clear();
  loop_.cancel(this);
  closeMic();
  service_->cleanUp();
  stopTimers();
  view();
  for (auto* hidden : std::initializer_list<View*>{mMyNetwork_.get(), mPeerNetwork_.get(), mHandfreeBtn_.get(),
                                                    mMuteBtn_.get(), mSignalStrengthIndicator_.get(), mTimeText_.get()}) {
    hidden->setHidden(true);
  }
  showButtons({});
  const auto& row = endingOf(failReason_);
  bool totals = row.totals;
  std::string message = row.message ? row.message : "";
  if (failReason_ == kPeerHungUp) {
    totals = flowUsed_ >= 1;
    if (!totals) message = "对方取消呼叫";
  }
  if (!message.empty()) mDispMessage1_->setText(message);
  if (row.ask) {
    auto frame = mBottomDividerLine_->frame();
    frame.origin.y -= 61;
    mBottomDividerLine_->setFrame(frame);
    showButtons({mQuitBtn_.get(), mLeaveMessageBtn_.get()});
  }
  if (totals) {
    mDispMessage2_->setText(std::string("通话时长 ") + getEllaspedTimeString(true));
    mDispMessage2_->setHidden(false);
    mResultStr_->setText(getFlowString());
    mResultStr_->setHidden(false);
  }
  if (row.close || row.atOnce) showButtons({mCloseBtn_.get()});
  addCallRecord();
  sendStatistic();
  if (row.atOnce) closePhoneCallView();
}

std::string PhoneCallController::generateRecordStr(int kind, const std::string& text) {
  return fmt::format("[dyset]{}[/dyset]@ {}", kind, text);
}

void PhoneCallController::addCallRecord() {
  const auto& row = endingOf(failReason_);
  std::string text = row.record;
  int kind = row.kind;
  bool unread = false;
  const bool durationRecord =
      reachedConnected_ && (failReason_ == kLinkDropped || failReason_ == kPeerOfflineConnected ||
                            failReason_ == kPeerHungUp || failReason_ == kUserEnded);
  if (durationRecord) {
    text = fmt::format("通话时长 {}\r\n{}", getEllaspedTimeString(true), getFlowString());
    kind = dialedByMe_ ? 3 : 2;
  } else if (failReason_ == kPeerHungUp && state_ == kRinging) {
    text = "未接来电";
    kind = 0;
    unread = true;
  } else if (failReason_ == kPeerHungUp && state_ == kConnecting) {
    text = "未接通";
    kind = 0;
  }
  const auto me = ports_->myUid();
  const auto from = dialedByMe_ ? me : friendUid_;
  const auto to = dialedByMe_ ? friendUid_ : me;
  ports_->addUserToRecentGroup(friendUid_,
                               static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                             loop_.clock()->wallNow().time_since_epoch())
                                                             .count()),
                               1);
  ports_->addLocalMessage(generateRecordStr(kind, text), friendUid_, from, to, unread ? 0 : 4);
  if (unread) ports_->refreshUnreadCount(friendUid_);
}

void PhoneCallController::sendStatistic() {
  HttpStatisticUtil::OneToOneCall call;
  const auto me = ports_->myUid();
  call.uid = dialedByMe_ ? me : friendUid_;
  call.pid = dialedByMe_ ? friendUid_ : me;
  call.ct = dialedByMe_ ? 2 : 1;
  call.cr = reachedConnected_ ? 1 : 2;
  call.ec = service_->mCallResult();
  call.p1 = service_->getP1();
  call.p2 = service_->getP2();
  call.p3 = service_->getP3();
  call.p4 = service_->getP4();
  call.p5 = service_->getP5();
  call.p6 = service_->getP6();
  call.net1 = ports_->netMediaType() == 1 ? 1 : 2;
  call.net2 = peerStatus_ && peerStatus_->has_net() ? static_cast<std::int32_t>(peerStatus_->net()) : 0;
  call.size = flowUsed_;
  call.rttc = ports_->callRttc();
  call.rtt = ports_->callRtt();
  call.lac = ports_->callLac();
  call.ips = ports_->mediaFrontIp();
  call.to = peerStatus_ && peerStatus_->platform() == 1 ? 1 : 2;
  ports_->callStatistic(call);
  service_->resetStat();
}

// The screen is popped on a later turn: the pop releases it, and the caller is still in one of its
// methods now.
void PhoneCallController::closePhoneCallView() {
  loop_.post([ports = ports_] { ports->closeCallScreen(); });
}

void PhoneCallController::onClose() { closePhoneCallView(); }

void PhoneCallController::onLeaveMessage() {
  closePhoneCallView();
  loop_.post([ports = ports_, uid = friendUid_] { ports->openChat(uid); });
}

}  // namespace zorva::channel
