#pragma once
// The full-screen view of one one-to-one call, both directions: it drives the call through its
// states (connecting, dialling, ringing, connected), plays the ring-back, ringing and busy tones,
// counts the talk time and the data used, shows the link quality, offers mute and hands-free, and
// at the end shows why the call ended, writes a call record into the chat with the peer and sends
// the call statistic. Main thread only; the call notifications may come from other threads and are
// posted to the main loop, never waited for.
#include <cstdint>
#include <memory>
#include <string>

#include "channel/call/CallScreenPorts.h"
#include "channel/call/PhoneCallService.h"
#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::channel {

class PhoneCallController : public ui::ViewController, public SwitchableScreen {
  ZORVA_UI_CLASS(PhoneCallController, ViewController)
 public:
  enum State : int { kConnecting = 0, kDialling = 2, kRinging = 3, kConnected = 4 };
  // End reasons.
  enum Reason : int {
    kConnectTimeout = 0,
    kOfflineBeforeConnect = 1,
    kDialTimeout = 2,
    kIncomingTimeout = 3,
    kLinkDropped = 4,
    kPeerOfflineConnected = 5,
    kPeerBusy = 6,
    kCalleeRefused = 7,
    kPeerCancelled = 8,
    kPeerHungUp = 9,
    kUserEnded = 10,
    kUserRefused = 11,
    kOutOfService = 12,
    kMediaJoinFailed = 14,
    kMicFailed = 15,
  };
  static constexpr std::chrono::seconds kConnectTimeoutDelay{20}, kDialTimeoutDelay{50}, kIncomingTimeoutDelay{60};
  static constexpr std::chrono::seconds kRingPeriod{3};
  static constexpr int kOnlineCheckTicks = 10;

  PhoneCallController(bool isDialedByMe, std::shared_ptr<PhoneCallService> service,
                      std::shared_ptr<CallScreenPorts> ports);
  ~PhoneCallController() override;

  void setMFriendUid(std::int32_t uid) override { friendUid_ = uid; }
  std::int32_t mFriendUid() const override { return friendUid_; }

  void loadView() override;
  void viewDidLoad() override;

  // ---- actions
  void onAccept();
  void onReject();
  void onCancel();
  void onHandFree();
  void onMute();
  void onClose();
  void onLeaveMessage();

  // ---- notifications and listener calls
  // Any thread: each hands its do… step to the main loop and returns at once.
  void joinChannelOk();
  void joinChannelFailed();
  void callWasAccepted();
  // Main thread.
  void doJoinChannelOk();
  void doJoinChannelFailed();
  void doCallWasAccepted();
  void processServiceEvent(int code);
  void userStatusChanged(const pb::UserStatus& status);
  void serviceEvent(std::int32_t code);

  // ---- time-outs and ticks
  void connectTimeout();
  void dialTimeout();
  void incomingCallTimeout();
  void doUpdateInUI();

  void endCall(int reason);
  void setHandFreeOn(bool on);
  // Pops the screen and tells the shell that no call screen is on top (on a later turn).
  void closePhoneCallView();

  // The talk time so far (after the end: at the end), short ("%02d:%02d") or long form.
  std::string getEllaspedTimeString(bool longForm) const;
  // The data used by the call, after the own network's kind.
  std::string getFlowString() const;

  static std::string shortTalkTime(std::int64_t seconds);
  static std::string longTalkTime(std::int64_t seconds);
  // The call record text: "[dyset]" kind "[/dyset]@ " text.
  static std::string generateRecordStr(int kind, const std::string& text);

  // ---- state, for the screen's readers and tests
  int mState() const { return state_; }
  bool ended() const { return ended_; }
  int mFaileReason() const { return failReason_; }
  bool mSwitchToSpeaker() const { return switchToSpeaker_; }
  bool mSwitchToConnectedViewDelayed() const { return switchToConnectedViewDelayed_; }
  int mUploadQuality() const { return uploadQuality_; }
  int mLastSignalStrength() const { return lastSignalStrength_; }
  std::int64_t mFlowUsed() const { return flowUsed_; }
  ui::Label& statusLine() { return *mDispMessage1_; }
  ui::Label& timeText() { return *mTimeText_; }
  ui::Label& userName() { return *mUsername_; }
  ui::ImageView& signalIndicator() { return *mSignalStrengthIndicator_; }
  ui::ImageView& portrait() { return *mPortrait_; }
  ui::Button& acceptButton() { return *mAcceptBtn_; }
  ui::Button& rejectButton() { return *mRejectBtn_; }
  ui::Button& cancelButton() { return *mCancelBtn_; }
  ui::Button& handFreeButton() { return *mHandfreeBtn_; }
  ui::Button& muteButton() { return *mMuteBtn_; }
  ui::Button& closeButton() { return *mCloseBtn_; }
  ui::Button& quitButton() { return *mQuitBtn_; }
  ui::Button& leaveMessageButton() { return *mLeaveMessageBtn_; }

 private:
  class Listener;
  void switchToState(int state);
  void replaceTimer(std::chrono::seconds delay, void (PhoneCallController::*action)());
  void stopTimers();
  void startPlayingIncomingCall();
  void stopPlayingIncomingCall();
  void doCancelCall();
  bool openMic();
  void closeMic();
  void setUploadQuality();
  void refreshNetworkTypeInfo();
  void showEndingView();
  void addCallRecord();
  void sendStatistic();
  std::int64_t talkSeconds() const;
  int statisticTo() const { return targetClientVersion_ != 0 ? 2 : 1; }
  // Runs on the main loop later, unless this screen is gone or the call ended.
  void onMain(void (PhoneCallController::*action)());
  void showButtons(std::initializer_list<ui::Button*> shown);

  std::shared_ptr<PhoneCallService> service_;
  std::shared_ptr<CallScreenPorts> ports_;
  std::shared_ptr<Listener> listener_;
  RunLoop& loop_;
  std::vector<std::uint64_t> observers_;

  bool dialedByMe_ = false;
  std::int32_t friendUid_ = 0;
  int state_ = kConnecting;
  bool reachedConnected_ = false;
  bool ended_ = false;
  bool switchToConnectedViewDelayed_ = false;
  bool switchToSpeaker_ = false;
  int checkTargetOnlineCount_ = 0;
  std::int64_t flowUsed_ = 0;
  int uploadQuality_ = 2;
  int failReason_ = -1;
  int lastSignalStrength_ = 3;
  std::int32_t targetClientVersion_ = 0;
  std::optional<pb::UserStatus> peerStatus_;
  std::optional<TimePoint> startTime_;
  std::int64_t lastTalkSeconds_ = 0;
  std::shared_ptr<Timer> timer_, soundTimer_;
  // The peer's portrait asked for while the screen shows.
  std::shared_ptr<void> portraitRequest_;

  std::shared_ptr<ui::Label> mUsername_, mDispMessage1_, mDispMessage2_, mTimeText_, mResultStr_, mMyNetwork_,
      mPeerNetwork_;
  std::shared_ptr<ui::ImageView> mPortrait_, mSignalStrengthIndicator_, mBottomDividerLine_;
  std::shared_ptr<ui::Button> mAcceptBtn_, mRejectBtn_, mCancelBtn_, mHandfreeBtn_, mMuteBtn_, mCloseBtn_, mQuitBtn_,
      mLeaveMessageBtn_;
};

}  // namespace zorva::channel
