#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/ports/ImBizPort.h"
#include "foundation/ports/TransferPorts.h"
#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/ZProtoFwd.h"
#include "protocol/envelope/requests/AccountRequests.h"
#include "protocol/envelope/requests/ProfileRequests.h"
#include "service/biz/BizNetCenter.h"
#include "service/biz/BizNotificationRecipient.h"
#include "service/biz/BizUpwardPorts.h"
#include "service/incoming/ColonySendWindow.h"
#include "service/link/ImBizLink.h"
#include "store/DBTUser.h"

namespace zorva {

// The friend-site profile a user row carries: every field of the profile, from the row's column of
// the same meaning.
FriendProfileRow friendProfileOf(const DBTUser& user);
// The own profile update's fields, from the own user row.
OwnProfile ownProfileOf(const DBTUser& user);

namespace pb {
class ImMsgIdentifier;
}  // namespace pb

struct DBTMessage;
struct DBColonyMsg;
struct DBBaseMessage;
struct MessageStatisticsSource;
class DBCenter;
class PhoneBook;
struct PhoneBookContact;
class FileMsgHandlers;

// The business interface of the client: the listener registry, the serial queue on which every
// received envelope is decoded, the delivery of results and events on the main run loop, logins
// and logouts, the request catalogue and the send queue of unsent messages.
//
// Threads: registry edits may come from any thread; deliveries, events, logins, the send queue and
// its timer run on the main loop; incoming handlers run on the queue's worker, which waits for the
// main loop to deliver each envelope's results before it takes the next, however many envelopes
// one store transaction holds. What the client sends in answer to an envelope leaves only once the
// envelope's writes are on disk.
class ImBiz : public ImBizPort,
              public OutgoingMessagePort,
              public ProtocolPakArrivedDelegate,
              public std::enable_shared_from_this<ImBiz> {
 public:
  using Listener = ImBizNotificationToUIDelegate;

  static constexpr auto kSendQueuePeriod = std::chrono::seconds(60);
  static constexpr auto kIgnoreDetailPushDelay = std::chrono::seconds(600);
  static constexpr auto kRestoreDetailPushDelay = std::chrono::seconds(4);
  // At most this many envelopes waiting together are stored in one transaction.
  static constexpr std::size_t kMaxArrivedBatch = 512;

  explicit ImBiz(RunLoop& mainLoop, std::shared_ptr<BizNetCenter> netCenter = nullptr);
  ~ImBiz() override;
  ImBiz(const ImBiz&) = delete;
  ImBiz& operator=(const ImBiz&) = delete;

  // The shared instance, created on the main loop at the first call; tests install their own.
  static std::shared_ptr<ImBiz> shareImBiz();
  static void setShared(std::shared_ptr<ImBiz> biz);
  static void reset() { setShared(nullptr); }

  // Installs this object as the foundation's ImBizPort and OutgoingMessagePort.
  void installPorts();

  void setNetCenter(std::shared_ptr<BizNetCenter> netCenter);
  const std::shared_ptr<BizNetCenter>& imNetCenter() const { return netCenter_; }
  void setIncomingHandler(std::shared_ptr<ImReceivedPakHandlerPort> handler);
  std::shared_ptr<ImReceivedPakHandlerPort> incomingHandler() const;
  void setSocBiz(std::shared_ptr<SocBizPort> soc);
  const std::shared_ptr<SocBizPort>& getSocBiz() const { return socBiz_; }
  void setShell(std::shared_ptr<BizShellPort> shell);
  BizShellPort& shell() const { return *shell_; }
  RunLoop& mainLoop() const { return mainLoop_; }
  // The incoming messages' media downloads still running; they go with the biz.
  const std::shared_ptr<FileMsgHandlers>& liveFileMsgHandlers() const { return fileMsgHandlers_; }

  // ---- listener registry (the uri lists end at the initializer list's end)
  void addProtocolListener(const std::shared_ptr<Listener>& listener, std::initializer_list<std::int32_t> uris);
  void removeSomeListenProtocol(const Listener* listener, std::initializer_list<std::int32_t> uris);
  void removeListener(const Listener* listener);
  void removeEventListener(const Listener* listener);
  std::size_t listenerCount() const;

  // ---- the receive road
  void ProtocolPakArrived(const pb::ZProto& envelope);
  void ProtocolPakArrived(pb::ZProto&& envelope);
  void ProtocolPakArrived(std::shared_ptr<pb::ZProto> envelope) override;
  void SocProtocolPakArrived(pb::ZSoc&& envelope) override;
  // The link reads no further while kMaxArrivedAhead envelopes wait for the worker (beside the batch
  // it handles), and reads on once the worker is down to kResumeReadingAt.
  static constexpr std::size_t kMaxArrivedAhead = 128;
  static constexpr std::size_t kResumeReadingAt = 16;
  bool holdReading(std::function<void()> resume) override;
  void DispatchNotification(const NotificationTaskData& task);
  void eventNotify(std::int32_t code) override;
  void eventNotifyWithNumber(std::int32_t code);
  void eventNotifyIntParam(std::int32_t code, std::int32_t value, std::optional<Value> dict);
  OperationQueue& taskQueue() { return mTaskQueue_; }
  // Runs the task on the main loop once what the envelope being handled wrote is committed: on the
  // queue's worker, inside a batch, it waits for the envelope's commit (and runs before a listener
  // hears of the envelope) and goes with an envelope that is not stored; anywhere else it is posted
  // at once.
  void postOnceStored(std::function<void()> task);

  // ---- login, relogin, logout
  // No password logs the guest in; every login a screen or the start-up asks for goes this way.
  void loginFromUI(const std::string& name, const std::optional<std::string>& password);
  void login(const std::string& name, const std::optional<std::string>& password);
  std::int32_t getLoginType();
  bool getAutoLogin() const { return activeAutoRelogin_; }
  void setAutoRelogin(bool on);
  void relogin();
  void logout();
  bool IsOnline(bool showAlert);
  bool IsNetworkAvailiable() const;
  // Whether the default route is reachable now, from the system's reachability flags; it also
  // starts the probe request to the probe address, and a probe that cannot start means no network.
  bool connectedToNetwork() const;
  // The public address the network check probes (a deployment setting).
  static constexpr const char* kDefaultNetworkProbeUrl = "http://www.example.com/";
  void setNetworkProbeUrl(std::string url) { networkProbeUrl_ = std::move(url); }
  void resetNetworkUnAvailableStatus();
  void updatePushNotification();
  void sendUpdateSessionIgnorePushReq(bool ignore);
  void switchDetailInfoPush(std::int32_t unused, bool isIgnore);
  void ignoreDetailPush();
  void turnOnDetailPush();
  std::optional<std::string> getFrontIp() const;
  bool isWifi() const { return state.netMediaType == 1; }
  // Called by the network centre when a login answer arrives; false when it must be dropped
  // because the user logged out while the login was under way.
  bool acceptLoginAnswer();

  // ---- login state (written by the network centre and the login answers; main thread)
  ImBizLinkState state;
  std::optional<std::string> userName;
  std::optional<std::string> password;
  bool isBooting = true;
  bool login_call_from_ui = false;
  bool login_call_from_startup = false;
  bool account_just_changed = false;
  std::int32_t proxy_login_time = 0;
  std::int32_t im_login_time = 0;
  std::string passportValue;
  std::optional<std::string> deviceToken;
  std::atomic<bool> isIgnoreImDetailPush{false};
  std::vector<std::int32_t> buddyUIDs;
  std::string colonyTailText;
  std::map<std::int32_t, std::string> colonyCard;
  std::int32_t send_colony_msg_time = 0;

  // ---- requests (plain unless the name says watched; see ImBizRequests.cpp)
  void send(std::string envelope, bool watched = false);
  void QueryImUserByUid(const std::vector<std::int32_t>& uids);
  void QueryImUserStatus(const std::vector<std::int32_t>& uids);
  void QueryBuddyRemark();
  void QuerySomeBuddyRemark(const std::vector<std::int32_t>& uids);
  void QueryUserDetail(std::int32_t uid);
  void acceptAddBuddyRequest(std::int32_t uid, bool accept);
  // The verification text and the phone number go out only when given.
  void addBuddy(std::int32_t uid, const std::optional<std::string>& memo, const std::string& remark,
                const std::optional<std::string>& phoneNumber);
  void moveToGroup(std::int32_t uid, std::int32_t from, std::int32_t to);
  void queryImUserByImid(std::int32_t imid);
  void queryUserImid(const std::vector<std::int32_t>& uids);
  void updateRemark(std::int32_t uid, const std::string& remark);
  void queryUserPortrait(const std::vector<std::int32_t>& uids);
  void getMyInfo();
  void removeBuddy(std::int32_t uid);
  void MoveToBlacklist(std::int32_t uid);
  void FriendUserPicturesReq(const std::vector<std::int32_t>& uids);
  void FriendRemoveMyPictureReq(std::int32_t pictureId);
  void ImUpdateMyPortrait1X1Req(const std::string& portraitUrl);
  void GetBuddyVerifyMethod(std::int32_t uid);
  void GetMyBuddyVerifyMethod();
  void LastLogoutQueryReq(const std::vector<std::int32_t>& uids);
  void sendMessageReadNotification(std::int32_t peerUid, std::int32_t msgId);
  void SendImMsgReceivedAck(const std::vector<pb::ImMsg>& msgs);
  void sendImOfflineMessageAck(std::int32_t requestId, const std::vector<pb::ImMsg>& msgs);
  void queryUserChannel(const std::vector<std::int32_t>& uids);
  void queryFavoriteList();
  void queryGuildList();
  void joinChannel(std::int32_t topSid);
  void joinChannelSubChannel(std::int32_t topSid, std::int32_t subChannel, bool isRelogin);
  void querySessionFace();
  void leaveChannel(std::int32_t topSid);
  void changeSubChannel(std::int32_t sid, const std::optional<std::string>& password);
  void queryAllSubChannels();
  void querySubChannelNames(const std::vector<std::int32_t>& sids);
  void querySubChannelDetail(std::int32_t sid);
  void querySubChannelUserList(std::int32_t sid);
  void queryChannelUserInfo(const std::vector<std::int32_t>& uids);
  void queryChannelOnlineCount(std::int32_t topSid);
  void queryFriendSubsession(std::int32_t uid);
  void joinMicQueu(std::int32_t channelId);
  void leaveMicQueu(std::int32_t channelId);
  void subscribeAppType(std::int32_t appType);
  void flowerGiftReq(std::int32_t count, std::int32_t peerUid);
  void Session1On1CallReq(std::int32_t calleeUid);
  void Session1On1CancelReq(std::int32_t calleeUid, std::int32_t reason);
  void acceptIncomingCall(bool accept, std::int32_t callerUid);
  void getUnreadColonyMsg(std::int32_t colonyId);
  void sendImForumGetUnreadMsgAckRes(std::int32_t colonyId, std::int32_t sendTime, std::int32_t count);
  void queryColonysAudoReceiveMode();
  void setColonyConversationIsOpen(std::int32_t colonyId, bool isOpen);
  void setColonyMsgAutoReceiveMode(std::int32_t colonyId, bool autoReceive);
  void sendColonyMsgReceivedAck(std::int32_t colonyId, std::int32_t sequenceId);
  void sendForumAddForumAck(std::int32_t colonyId, std::int32_t uid, bool approved);
  void queryColonyProperty();
  void GetImPhoneVerifyFor(const std::string& number, std::int32_t op);
  // The same request by purpose: a registration, a binding, a reset, a binding anew (ops 0 to 3).
  void GetImPhoneVerifyForReg(const std::string& number) { GetImPhoneVerifyFor(number, 0); }
  void GetImPhoneVerifyForBind(const std::string& number) { GetImPhoneVerifyFor(number, 1); }
  void GetImPhoneVerifyForReset(const std::string& number) { GetImPhoneVerifyFor(number, 2); }
  void GetImPhoneVerifyForReBind(const std::string& number) { GetImPhoneVerifyFor(number, 3); }
  void ResetPassword(const std::string& newPassword, const std::string& mobile, const std::string& verify);
  void QueryUserPass(std::int32_t value);
  void QueryRegisterSPNumber();
  void setUsedSpNum(const std::string& text);
  void sendImGetBindMobileReq();
  void sendImPhoneVerifyReq(const std::string& phoneNumber, std::int32_t op);
  void queryClientConfig();
  void sendStatMsg(const Value& statistics);
  // The user was removed from the group (or it was dissolved): its unread notices are marked read,
  // the unread counts redrawn when one was, and the stored group goes.
  void setKickoutMessageReaded(std::int32_t colonyId);
  void updateMyInfo(const OwnProfile& profile);
  // The own friend-site profile, built from the account's own user row.
  void FriendUpdateMyInfoReq(const DBTUser& user);
  void ImUpdateMyBuddyVerifyMethod(pb::VerifyType type, std::int32_t minExp, const std::optional<std::string>& question,
                                   const std::optional<std::string>& answer, bool checkWhenRight);
  void BindMobile(const std::string& mobile, const std::string& verify, std::int32_t op);
  // Without a phone number (a passport that is none) the request leaves `mobile` out.
  void ChangePasswordReq(const std::string& newPassword, const std::optional<std::string>& mobile);
  // Requests no screen makes at present.
  void phoneVerify(const std::string& phoneNumber, std::int32_t op);
  void phoneUpdate(const std::string& phoneNumberDigest);
  void FriendUserInfoReq(const std::vector<std::int32_t>& uids);
  void queryNeighbors(std::int32_t range, std::int32_t maxCount, const std::string& longitude,
                      const std::string& latitude, std::int32_t gender, const std::string& site);
  void queryUserLocation(const std::vector<std::int32_t>& uids, const std::string& longitude,
                         const std::string& latitude);
  void queryBroadcastListTopic(std::int32_t startTopicId, std::int32_t msgCount);
  void queryBroadcastListReply(std::int32_t parentMsgId, std::int32_t startReplyId, std::int32_t replyCount);
  void queryBroadcastBody(const std::vector<std::int64_t>& msgIds);
  void joinChannelIspType(std::int32_t topSid, std::int32_t ispType);
  void joinChannelIspTypeSubChannel(std::int32_t topSid, std::int32_t ispType, std::int32_t subChannel);
  void channelPwd();
  void querySubChannelIds(std::int32_t pid);
  void queryOneChannelUserInfo(std::int32_t uid);
  void callReady(std::int32_t topSid);
  void getColonyAutoReceiveModes(std::int32_t ignored);
  std::int64_t GetBroadcastReqId() const;
  // The cached IPv4 address of the second local interface, in network byte order; 0 when unknown.
  std::int32_t getIntLocalIp();

  // ---- send queue
  void SendMsg(std::int32_t peerId) override;
  void sendColonyMsg() override;
  void updateColonyMessge(std::int32_t msgId, std::int32_t fromUser, std::int32_t state) override;
  void UpdateOutgoingMsgState(std::int32_t msgId, std::int32_t state, std::int32_t fromUid,
                              std::int32_t toUid) override;
  void startHandleSendQueuTimer();
  void stopHandleSendQueuTimer();
  bool sendQueueTimerRunning() const { return timerHandleSendQueu_ != nullptr; }
  void sendUnsentMsg();
  // Called by the receipt handlers (on the incoming queue's worker) with the acknowledged messages.
  void removeMsgFromSendQueu(const std::vector<pb::ImMsgIdentifier>& acknowledged);
  void sendColonyMessage(std::int32_t msgId, std::int32_t colonyId, const std::string& text,
                         const std::string& nickname, std::int32_t retryCnt);
  void addLocalMessage(const std::string& text, std::int32_t conversationId, std::int32_t fromUid,
                       std::int32_t toUid, std::int32_t msgStat);
  // The same in the given store (the secretary's messages, written while a store opens).
  static void addLocalMessage(DBCenter& store, const std::string& text, std::int32_t conversationId,
                              std::int32_t fromUid, std::int32_t toUid, std::int32_t msgStat);
  void notifyNewMessagesArrived(const std::string& text, std::int32_t fromUid, std::int32_t msgId);
  void notifyNewColonyMessagesArrived(const std::string& text, std::int32_t colonyId, std::int32_t msgId);
  // Outgoing text passes this filter unless it carries media markup; none installed: unchanged.
  void setTextFilter(std::function<std::string(const std::string&)> filter) { textFilter_ = std::move(filter); }

  // ---- media of incoming messages
  void FetchMsgPicture();

  // ---- phone book (service/contacts)
  PhoneBook& phoneBook();
  // The batches of the phone-book upload still to be sent (the phone book's own list, copied).
  std::vector<std::vector<std::shared_ptr<PhoneBookContact>>> toUploadBatchArray();

  // ImBizPort
  std::optional<std::string> passport() const override;

 private:
  // Envelopes waiting together share one store transaction, which ends early at an envelope a
  // listener hears. The requests their handlers make leave only once their writes are on disk.
  struct ArrivedBatch {
    std::shared_ptr<DBCenter> store;  // none: handled outside any transaction
    bool inTransaction = false;
    std::size_t handled = 0;  // envelopes handled since the transaction began
    // The commits wait for no sync until the batch's end, where one sync covers them all.
    bool syncsDeferred = false;
    // The main-loop work of the envelopes the latest commit stored, for the delivery that follows.
    std::vector<std::function<void()>> committedPosts;
  };
  static void runPosts(const std::vector<std::function<void()>>& posts);
  void enqueue(const std::shared_ptr<NotificationTaskData>& task);
  void drainArrived();
  // Hands the held link its resume (on the main loop) once few envelopes wait.
  void resumeReadingOnceDrained();
  // Handles one record on the worker; when a listener is to hear it, its batch's transaction is
  // committed first and the listeners hear it on the main loop, the worker waiting: each listener
  // finds the store as this envelope left it, none of the later ones handled yet.
  void ProtocolPakArrivedHandler(NotificationTaskData& task, ArrivedBatch& batch);
  void beginArrived(ArrivedBatch& batch);
  // Commits what the batch handled so far and sends its held requests (with deferred syncs: once
  // the batch's last commit is synced), or drops them when the commit failed; false then. A new
  // transaction takes what follows.
  bool commitArrived(ArrivedBatch& batch, bool more);
  // The batch's one sync; the requests waiting for it leave, or are dropped when it failed.
  void syncArrived(ArrivedBatch& batch);
  // Whether a listener still registered listens to the uri now.
  bool hasListenerFor(std::int32_t uri) const;
  void dropArrived();
  // False when the envelope is dropped: no handler result, or the handler failed. Inside a batch
  // the envelope is one unit of the batch's transaction.
  bool handleArrived(NotificationTaskData& task, DBCenter* batch);
  bool handleArrivedUnguarded(NotificationTaskData& task);
  // On the worker while a batch is being stored: keeps the request until the batch is on disk.
  bool holdSend(std::string& envelope, bool watched);
  void runFollowUp(const NotificationTaskData& task);
  void deliver(const NotificationTaskData& task);
  void deliverEvent(std::int32_t code);
  std::vector<std::shared_ptr<BizNotificationRecipient>> snapshot() const;
  std::shared_ptr<BizNotificationRecipient> findRecipient(const Listener* listener) const;
  void onMain(std::function<void()> work, bool wait);
  void doStartHandleSendQueuTimer();
  // Sends the message, or starts its upload when its media is not on the server yet.
  void doSendUnsentMsg(const DBBaseMessage& message, bool colony);
  void doSendMsg(const DBBaseMessage& message, bool colony);
  // The message kind and account kind the chat requests' statistics records carry.
  static MessageStatisticsSource messageStatistics();
  void scheduleDetailPushTimer(Duration delay, bool ignore);
  // The send time of group messages and of their receipts: whole seconds since 1970 on the main
  // loop's clock, one reading for both (read from any thread).
  std::int32_t forumClock() const { return wallSeconds(*mainLoop_.clock()); }

  RunLoop& mainLoop_;
  // The same loop, for work that must not reach it once it is gone.
  RunLoopRef mainLoopRef_;
  std::shared_ptr<FileMsgHandlers> fileMsgHandlers_;
  std::shared_ptr<BizNetCenter> netCenter_;
  // Set on the main thread, read by the incoming queue's worker: both under the lock.
  mutable std::mutex incomingMutex_;
  std::shared_ptr<ImReceivedPakHandlerPort> incoming_;
  std::shared_ptr<SocBizPort> socBiz_;
  std::shared_ptr<BizShellPort> shell_;
  std::function<std::string(const std::string&)> textFilter_;

  mutable std::mutex mutex_Noti_;
  std::vector<std::shared_ptr<BizNotificationRecipient>> notificationRecipientArray_;
  std::mutex arrivedMutex_;

  std::deque<std::shared_ptr<NotificationTaskData>> arrived_;
  // The link's way back to reading, while it waits for the queue to drain (under arrivedMutex_).
  std::function<void()> resumeReading_;
  // Touched by the queue's worker only.
  bool holdingSends_ = false;
  std::vector<std::pair<std::string, bool>> heldSends_;
  // Main-loop work of the envelopes handled since the last commit (postOnceStored). Worker only.
  std::vector<std::function<void()>> heldPosts_;
  // Requests of committed envelopes waiting for the batch's sync: the worker's, and the main
  // loop's while it delivers an envelope flagged here (the worker waits meanwhile).
  std::vector<std::pair<std::string, bool>> awaitingSync_;
  std::atomic<bool> deliveringUnsynced_{false};
  OperationQueue mTaskQueue_{1, "ImBiz"};

  bool activeAutoRelogin_ = false;
  bool loggedOutDuringLogin_ = false;
  std::shared_ptr<Timer> timerSwitchPush_;
  std::shared_ptr<Timer> timerHandleSendQueu_;
  ColonySendWindow colonyWindow_{mainLoop_.clock()};
  std::unique_ptr<PhoneBook> phoneBook_;
  std::int32_t localIP_ = 0;
  std::string networkProbeUrl_ = kDefaultNetworkProbeUrl;
};

}  // namespace zorva
