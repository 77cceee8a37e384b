#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/BizUpwardPorts.h"
#include "service/incoming/IncomingServices.h"
#include "service/incoming/SubChannelDetails.h"
#include "store/DBTUser.h"
#include "store/channel/ChannelRecords.h"

namespace zorva {

class ImBiz;
class DBCenter;

// Turns each received envelope into store writes, follow-up requests and the results its listeners
// get. toHandler() picks the handler of the envelope's uri from a fixed table; every handler returns
// the result the listeners receive, -1 meaning that none hears of the envelope. Runs on the
// messaging core's queue worker; the state of the fetches after login is locked, because the
// answers hand their next batch to the main thread.
class ImReceivedPakHandler : public ImReceivedPakHandlerPort,
                             public std::enable_shared_from_this<ImReceivedPakHandler> {
 public:
  using Handler = std::int32_t (ImReceivedPakHandler::*)(const pb::ZProto&, BizDataArray&);
  static constexpr std::int32_t kFirstUri = 8;
  static constexpr std::size_t kTableSize = 271;
  static constexpr std::size_t kFetchBatch = 70;

  // The messaging core owns the handler and outlives it.
  ImReceivedPakHandler(ImBiz& biz, IncomingServices services = {});

  // The shared handler over the shared messaging core, installed as its decoder at the first call.
  static std::shared_ptr<ImReceivedPakHandler> shareImReceivedPakHandler();
  static void setShared(std::shared_ptr<ImReceivedPakHandler> handler);

  std::int32_t toHandler(const pb::ZProto& envelope, BizDataArray& data) override;
  void resetFetchesAfterLogin(const std::string& account) override;

  IncomingServices& services() { return services_; }
  static bool hasHandler(std::int32_t uri);

  // ---- fetches after login
  void FetchLeftUserinfosAfterLogined();
  void FetchLeftPortraitsAfterLogined();
  struct FetchState {
    std::optional<std::vector<std::int32_t>> leftUserinfo;
    std::optional<std::vector<std::int32_t>> leftPortraits;
    bool fetchAllBuddyUserInfoOver = false;
    bool fetchAllPortraitsInfoOver = false;
    bool fetchRemarkInfoOver = false;
  };
  FetchState fetchState() const;

  // ---- shared writers
  DBTUser writeImUserInfoToDB(const pb::ImUserInfo& info, bool addUser);
  DBTUser writeImUserDetailToDB(const pb::ImUserDetail& detail);
  // Stores a received group message (the pushed one and each of an unread answer); true when it was
  // stored now. False for no message, a repeat, or a message the store refused.
  bool saveColonyMsg(const pb::ImForumReceivedMsg* message, std::int32_t colonyId, std::int32_t seqId);
  // Whether the store holds the group message: after a false save, a repeat is held and a refused
  // one is not (it must not be acknowledged, so that the service sends it again).
  bool colonyMsgHeld(const pb::ImForumReceivedMsg& message, std::int32_t colonyId);
  std::shared_ptr<DBTSubchannel> getSubChannelInfo(const pb::SessionDetail& detail);
  std::optional<std::vector<std::shared_ptr<ChannelMember>>> saveSessionUserInfo(
      const google::protobuf::RepeatedPtrField<pb::SessionUserInfo>& list, bool saveToDB);
  // Stores one received buddy message; false when it could not be stored (it must not be acknowledged,
  // so that the service sends it again). A duplicate counts as stored.
  bool processIncomingMessage(const pb::ImMsg& message, BizDataArray& data, std::int32_t uri);
  // The record a listener gets for one message: an own message (to the peer) or a received one
  // (from the peer), with its new state.
  static void addOutgoingMsgIdToArray(const pb::ImMsgIdentifier& id, BizDataArray& data, std::int32_t state);
  static void addIncomingMsgIdToArray(const pb::ImMsgIdentifier& id, BizDataArray& data, std::int32_t state);

  // ---- login answers and the fetches after login
  std::int32_t LoginAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t GuestLoginAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImLoginAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t MyInfoAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t LoginEvent(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImBuddyList(const pb::ZProto& envelope, BizDataArray& data);

  // ---- buddies and user information
  std::int32_t ImUserInfoAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImBuddyRemarkAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUserInfoFromImidAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUsersLocationAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImAddBuddyAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImAddBuddyResponseReq(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImBuddyAdded(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImPhoneVerifyAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUserImidAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUpdateRemarkAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t UpdateMyInfoAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImRemoveBuddyAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUserDetailAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUserPortraitChanged(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUserInfoChanged(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUpdateMyLocationAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImMoveToBlackAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ChangePasswordAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t RegisterAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUserStatusAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUserStatusChange(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t FriendUserInfoAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t FriendUpdateMyInfoAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t FriendUserPicturesAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t FriendRemoveMyPictureAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t CheckAccountExistAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUserPortrait1X1Ack(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUpdateMyPortrait1X1Ack(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUserPortrait1X1Changed(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImBuddyVerifyAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImMyBuddyVerifyAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUpdateMyBuddyVerifyAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SearchContactAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t LastLogoutQueryAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t UpdateIgnorePushAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUserInfoChangedNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t FavoriteAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t GuildAck(const pb::ZProto& envelope, BizDataArray& data);

  // ---- instant messages
  std::int32_t ImMsgReachedServer(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImMsgSavedOnServer(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImMsgSendAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImMsgPeerRead(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImMsgReceivedReq(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImOfflineMsgReq(const pb::ZProto& envelope, BizDataArray& data);

  // ---- group chats
  std::int32_t ImForumIdNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ForumInfoNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SaveForumDisplayModeAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t GetForumDisplayModeAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t UpdateForumChatWindowStateAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImForumMsgReceivedReq(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImForumAddForumReq(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImForumKickoutNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImForumAddForumAckRes(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImForumMsgSendAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImForumUnreadMsgCountNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImNewForumNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImRejectAddForumNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImForumGetUnreadMsgAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImForumDeleteNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImGetForumPropertyAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImForumTailNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImForumCardNickNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImForumBannedNotify(const pb::ZProto& envelope, BizDataArray& data);

  // ---- configuration, applications, flowers, cards, system messages
  std::int32_t ClientConfigAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t AppAddedNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t AppRemovedNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t FlowerConfigNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t FlowerGiftNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t FlowerSyncMyData(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t FlowerChannelConfigNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t CardMicqueueNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SingerCardPush(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t QueryUserPassAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t GetBindMobileAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t UpdateContactAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImUserChannelChanged(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SystemMessageInfo2Notify(const pb::ZProto& envelope, BizDataArray& data);

  // ---- channel sessions
  std::int32_t JoinSessionAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t JoinSessionReal(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionFaceAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SubsessionListAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SubsessionListallAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SubsessionNamesAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SubsessionDetailAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SubsessionDetailChanged(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SubsessionChanged(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionPwdAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SubsessionUserListAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionUserInfoAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t QuitSessionAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionEvent(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionOnlineCountAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMediaInfoChanged(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t IspTypeChanged(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionUserRoleChanged(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionUserCapabilityChanged(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionTextLimitModeChanged(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionUserSubsessionAck(const pb::ZProto& envelope, BizDataArray& data);
  // The microphone-queue notices, a user's channel and the application down-link: handed on as they are.
  std::int32_t SessionMicqueueDisable(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMicqueueDrag(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMicqueueLeave(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMicqueueJoin(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMicqueueKick(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMicqueueKickAll(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMicqueueDoubleTime(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMicqueueMute(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMicqueueMove(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMicqueueTurn(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMicqueueTimeout(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMicqueueTop(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t SessionMicqueueNotify(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ImQueryUserChannelAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t ApplicationDownLink(const pb::ZProto& envelope, BizDataArray& data);

  // ---- one-to-one calls
  std::int32_t Session1On1CallAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t Session1On1CallResponse(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t Session1On1CancelAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t Session1on1IncomingCallReq(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t Session1On1JoinAck(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t Session1On1Event(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t Session1On1MediaInfoChanged(const pb::ZProto& envelope, BizDataArray& data);
  std::int32_t Session1On1PeerCapability(const pb::ZProto& envelope, BizDataArray& data);

 private:
  static const std::array<Handler, kTableSize>& table();
  // Work on the messaging core's own fields, which live on the main thread.
  void onMain(std::function<void()> work) const;
  std::int32_t ownUid() const;
  // Whole seconds since 1970 on the main loop's clock.
  std::int32_t nowUnix() const;
  void measureLoginTime(bool proxyHalf);
  template <class Ack>
  void storeLoginFacts(const Ack& ack);
  std::int32_t receipt(const pb::ZProto& envelope, BizDataArray& data, std::int32_t state);
  // Tells the main loop of a newly stored message, without waiting for it.
  void announceNewMessage(const pb::ImMsg& message);
  std::int32_t colonyNotice(std::int32_t colonyId, const std::optional<std::string>& name, const char* content);
  // The sub-channel record of sid, made and filed when the store has none; change runs under the
  // store's buffer lock.
  std::shared_ptr<DBTSubchannel> editSubchannel(std::int32_t sid, const std::function<void(DBTSubchannel&)>& change);
  // Whether a capability or text-limit notice names a sub-channel whose record it may change.
  bool namesASubChannel(bool hasSid, std::int32_t sid, std::string_view notice) const;
  // Whether a capability or text-limit notice carries the value it sets.
  bool carriesItsValue(bool hasValue, std::string_view notice) const;

  ImBiz& biz_;
  IncomingServices services_;
  mutable std::mutex fetchMutex_;
  FetchState fetch_;
  std::string loginAccount_;  // the account of the login under way (under fetchMutex_)
  // A successful login answer opens the account's store on this thread, before what follows it.
  void openAccountStore();
};

}  // namespace zorva
