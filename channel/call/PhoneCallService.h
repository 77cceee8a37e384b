#pragma once
// The process-wide logic of a one-to-one voice call with one buddy: it places the call request,
// answers an incoming one, refuses a second caller as busy, receives the media channel the service
// allocates for the call and opens it through the media facade on a background worker (with the
// user's channel voice parked meanwhile), and tells the call screen what happened through
// notifications. It keeps the time stamps and the result code of the call-quality statistic.
//
// Threads: everything runs on the main loop except the media open and leave, which run on the
// service's own serial worker; the worker posts its results back to the main loop and never waits
// for it, so no thread of the media engine is ever blocked on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "service/incoming/LockedCurrentChannelInfo.h"

namespace zorva {
class ImBiz;
}

namespace zorva::channel {

// The call's media as the call service drives it (the media facade implements it; tests fake it).
// Called on the service's worker thread.
class CallMediaPort {
 public:
  virtual ~CallMediaPort() = default;
  // Parks the user's channel voice and makes the call's stub the active one.
  virtual void turnOffChannelVoice() = 0;
  // Opens the call's media channel with the peer as its only other party; 0 on success, -1 on failure.
  virtual int open(const std::vector<pb::ServerInfo>& servers, std::uint32_t sid, std::uint32_t ssid,
                   std::uint32_t peerUid) = 0;
  // Leaves the call's media channel and gives the channel its voice back.
  virtual void leave() = 0;
};

// The media facade's implementation (AudioMiddleBiz::shareObj() at the time of each call).
std::shared_ptr<CallMediaPort> facadeCallMedia();

class PhoneCallService : public ImBizNotificationToUIDelegate,
                         public std::enable_shared_from_this<PhoneCallService> {
 public:
  // Notification names (default centre).
  static constexpr const char* kJoinMediaOk = "kJoinPHoneMediaOkNotification";
  static constexpr const char* kPhoneWasAccepted = "kPhoneWasAcceptedNotification";
  static constexpr const char* kJoinMediaFailed = "kJoinPhoneMediaFailedNotification";
  // userInfo: the call event code (an integer).
  static constexpr const char* kServiceEvent = "kPhoneServiceEvent";

  // Call event codes posted with kServiceEvent.
  // kMediaFailed: the media of an incoming call failed; the service has cancelled the call.
  enum Event : int {
    kAccepted = 1,
    kRefused = 2,
    kPeerCancelled = 3,
    kPeerHungUp = 4,
    kOutOfService = 5,
    kBusy = 6,
    kMediaFailed = 7,
  };
  // Reasons of Session1On1CancelReq.
  enum CancelReason : int { kCancelByUser = 0, kCancelMediaFailed = 1, kCancelBusy = 2 };
  // Call result codes of the statistic (0: none; the last writer wins).
  enum Result : int {
    kResultNone = 0,
    kResultCallAckFailed = 1,
    kResultJoinAck1 = 2,
    kResultJoinAck2 = 3,
    kResultLinkDropped = 4,
    kResultPeerSilent = 5,
    kResultPeerOffline = 6,
    kResultConnectTimeout = 11,
    kResultRefused = 13,
    kResultDialTimeout = 14,
    kResultUserEnded = 15,
  };

  static constexpr std::chrono::seconds kIncomingRequestTimeout{60};
  // The version this client reports in its call requests.
  static constexpr std::uint32_t kClientVersion = 1;

  struct Parts {
    std::shared_ptr<ImBiz> biz;                         // required
    std::shared_ptr<CallMediaPort> media;               // facadeCallMedia() when empty
    std::shared_ptr<LockedCurrentChannelInfo> channel;  // the call's media channel; a new one when empty
    // Opens the call screen (the navigation facade's switchToCallView when empty).
    std::function<void(std::int32_t uid, bool isDial)> openCallScreen;
  };

  // Makes the service and registers it with the messaging core and the notification centre.
  static std::shared_ptr<PhoneCallService> create(Parts parts);
  // The process's service: the one installed, else one made on first use over ImBiz::shareImBiz().
  static std::shared_ptr<PhoneCallService> sharePhoneCallService();
  static void setShared(std::shared_ptr<PhoneCallService> service);
  // The installed service, or null (makes none).
  static std::shared_ptr<PhoneCallService> installed();

  ~PhoneCallService() override;
  PhoneCallService(const PhoneCallService&) = delete;
  PhoneCallService& operator=(const PhoneCallService&) = delete;

  // ---- operations (main loop)
  void makePhoneCall(std::int32_t uid);
  void acceptPhoneCall();
  void rejectPhoneCall();
  void connectMediaServer(std::int32_t result);
  void joinMediaFailed();
  void incomingCallTimeout();
  void cleanUp();
  // The service's worker: leaves the call's media channel and gives the channel its voice back.
  void quitChannel();
  void resetStat();
  // Any thread: the peer has logged in to the call's media channel.
  void joinMediaSuccessed();

  // The statistic values in milliseconds since the call started.
  std::int32_t getP1() const;
  std::int32_t getP2() const;
  std::int32_t getP3() const;
  std::int32_t getP4() const;
  std::int32_t getP5() const;
  std::int32_t getP6() const;
  static std::int32_t getMilliSecondsFromSecond(double seconds);

  // ---- listener entry points
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void serviceEventNotificationHandler(std::int32_t code) override;

  // ---- accessors
  std::int32_t mTargetClientVersion() const { return targetClientVersion_; }
  bool mIsIncomingCall() const { return isIncomingCall_; }
  bool mChannelJoinSuccessed() const { return channelJoinSuccessed_; }
  std::int32_t mFriendUid() const { return friendUid_; }
  std::int32_t mAllowedPeerId() const { return allowedPeerId_; }
  void setMAllowedPeerId(std::int32_t uid) { allowedPeerId_ = uid; }
  bool mCallingAgainst() const { return callingAgainst_; }
  std::int32_t mCallResult() const { return callResult_; }
  void setMCallResult(std::int32_t result) { callResult_ = result; }
  const std::shared_ptr<Timer>& mTimer() const { return timer_; }
  const std::shared_ptr<LockedCurrentChannelInfo>& current1On1ChannelInfo() const { return channel_; }
  // Waits until the media opens and leaves asked so far have run and their worker has ended (tests,
  // shutdown).
  void waitForMediaWork() { mediaWork_.waitUntilAllFinished(); }

 private:
  explicit PhoneCallService(Parts parts);
  void registerListeners();
  // What a media open needs, read on the main loop when the join answer is taken, so that the
  // worker opens the channel of that call only.
  struct MediaJoin {
    std::vector<pb::ServerInfo> servers;
    std::uint32_t sid = 0, ssid = 0, peer = 0;
    std::uint64_t generation = 0;
  };
  void postEvent(int code);
  // The service's worker: parks the channel voice, opens the call's media channel and hands the
  // result to the main loop.
  void doConnectMediaServer(const MediaJoin& join);
  // Main loop: the media open of `generation`'s call returned `opened`.
  void mediaServerConnected(std::uint64_t generation, int opened);
  void doJoinMediaSuccessed();
  void stamp(std::optional<TimePoint>& field) { field = clock_->now(); }
  std::int32_t sinceStart(const std::optional<TimePoint>& stamp, std::int32_t whenNegative) const;

  void onCallAck(const pb::Session1On1CallAck& ack);
  void onCallResponse(const pb::Session1On1CallResponse& response);
  void onIncomingCall(const pb::Session1On1IncomingCallReq& request);
  void onJoinAck(std::int32_t result, const pb::Session1On1JoinAck& ack);
  void onEvent(const pb::Session1On1Event& event);

  Parts parts_;
  RunLoop& loop_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<LockedCurrentChannelInfo> channel_;
  std::uint64_t observerToken_ = 0;
  // The media opens and leaves, one at a time and in the order asked; its thread runs only while
  // there is such work.
  OperationQueue mediaWork_;

  std::optional<TimePoint> startCallTime_, callAckTime_, receiveJoinAck_, localJoinChannel_, handShakeTime_,
      readyForTakeCall_, makeAction_, endCallTime_;
  std::int32_t targetClientVersion_ = 0;
  bool isIncomingCall_ = false;
  bool channelJoinSuccessed_ = false;
  std::int32_t friendUid_ = 0;
  std::int32_t allowedPeerId_ = 0;
  bool callingAgainst_ = false;
  std::int32_t callResult_ = 0;
  std::shared_ptr<Timer> timer_;
  // Counts calls, so that a media open that returns after its call ended is not taken for the next.
  std::uint64_t callGeneration_ = 0;
};

}  // namespace zorva::channel
