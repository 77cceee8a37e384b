// The request catalogue: one operation per request the screens make of the service.
#include <arpa/inet.h>

#include <cstdio>

#include <fmt/ranges.h>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "protocol/envelope/requests/AccountRequests.h"
#include "foundation/device/AccountHelpers.h"
#include "foundation/digest/Digest.h"
#include "foundation/net/InterfaceAddresses.h"
#include "foundation/text/ChatMarkup.h"
#include "protocol/envelope/requests/BroadcastRequests.h"
#include "protocol/envelope/requests/BuddyRequests.h"
#include "protocol/envelope/requests/RequestEnvelope.h"
#include "protocol/envelope/requests/ChannelRequests.h"
#include "protocol/envelope/requests/ForumRequests.h"
#include "protocol/envelope/requests/ImRequests.h"
#include "protocol/envelope/requests/ProfileRequests.h"
#include "protocol/envelope/requests/StatisticsRequests.h"
#include "service/biz/ImBiz.h"
#include "foundation/files/FileOps.h"
#include "service/contacts/FriendInvite.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "store/generateID.h"

namespace zorva {
namespace {

constexpr std::int32_t kLargestFolderId = 2147483647;

}  // namespace

void ImBiz::send(std::string envelope, bool watched) {
  if (holdSend(envelope, watched)) return;
  if (netCenter_) netCenter_->sendDataWithEncrypt(std::move(envelope), watched);
}

// ---- users, buddies and profiles

void ImBiz::QueryImUserByUid(const std::vector<std::int32_t>& uids) { send(toProtobuf::toImUserInfoReq(uids), true); }
void ImBiz::QueryImUserStatus(const std::vector<std::int32_t>& uids) { send(toProtobuf::toImUserStausReq(uids)); }
void ImBiz::QueryBuddyRemark() { send(toProtobuf::toImBuddyRemarkReq(), true); }
void ImBiz::QuerySomeBuddyRemark(const std::vector<std::int32_t>& uids) {
  send(toProtobuf::toSomeImBuddyRemarkReq(uids), true);
}

void ImBiz::QueryUserDetail(std::int32_t uid) {
  if (uid == DBMyInfo::sharedUid()) {
    Utils::consoleLog("query your own info");
    return;
  }
  send(toProtobuf::toImUserDetailReq(uid));
}

void ImBiz::acceptAddBuddyRequest(std::int32_t uid, bool accept) {
  auto store = DBCenter::ShareDBCenter();
  std::optional<std::string> inviteCode;
  if (auto invite = store->GetInviteInfoForUser(uid)) {
    std::string code;
    if (friendInviteCode(invite->inviteMsg, code)) inviteCode = std::move(code);
  }
  // One answer per phone-book contact that carries the uid, named after that contact; the first
  // contact's name becomes the remark of a user who has none.
  bool matched = false;
  for (const auto& contact : phoneBook_->contactsCopy()) {
    if (contact.uid != uid) continue;
    matched = true;
    send(toProtobuf::toImAddBuddyResponseAck(uid, accept, inviteCode, kLargestFolderId, contact.name));
    if (auto user = store->GetUserByUid(uid)) {
      if (user->remark.empty()) {
        user->remark = contact.name;
        store->UpdateUser(*user);
      }
    } else {
      DBTUser fresh;
      fresh.uid = uid;
      fresh.remark = contact.name;
      store->AddUser(fresh);
    }
  }
  if (!matched) send(toProtobuf::toImAddBuddyResponseAck(uid, accept, inviteCode));
  shell_->addFriend(DBMyInfo::sharedUid(), 1);
}

void ImBiz::addBuddy(std::int32_t uid, const std::optional<std::string>& memo, const std::string& remark,
                     const std::optional<std::string>& phoneNumber) {
  const auto given = [](const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
  };
  send(toProtobuf::toImAddBuddyReq(uid, given(memo), given(phoneNumber), remark));
  auto store = DBCenter::ShareDBCenter();
  DBTUser user = store->GetUserByUid(uid).value_or(DBTUser{});
  user.uid = uid;
  user.remark = remark;
  store->AddStrangerIfNeeded(uid);
  if (!store->UpdateUser(user)) store->AddUser(user);
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "Add Buddy,Update User Remark To{}", remark);
  shell_->addFriend(DBMyInfo::sharedUid(), 0);
}

void ImBiz::moveToGroup(std::int32_t uid, std::int32_t from, std::int32_t to) {
  send(toProtobuf::toMoveToGroupReq(uid, from, to));
}

void ImBiz::queryImUserByImid(std::int32_t imid) {
  send(toProtobuf::toImUserInfoFromImidReq(imid), true);
  shell_->searchFriend();
}

void ImBiz::queryUserImid(const std::vector<std::int32_t>& uids) { send(toProtobuf::toImUserImidReq(uids)); }
void ImBiz::updateRemark(std::int32_t uid, const std::string& remark) {
  send(toProtobuf::toImUpdateRemarkReq(uid, remark), true);
}
void ImBiz::queryUserPortrait(const std::vector<std::int32_t>& uids) {
  send(toProtobuf::toImUserPortrait1X1Req(uids), true);
}
void ImBiz::getMyInfo() { send(toProtobuf::toMyInfoReq()); }

void ImBiz::removeBuddy(std::int32_t uid) {
  phoneBook_->buddyRemoved(uid);
  DBCenter::ShareDBCenter()->DelFriendHistory(uid);
  send(toProtobuf::toImRemoveBuddyReq(uid));
}

// The stranger stays in the stranger list until the service accepts (ImMoveToBlackAck): dropped now,
// a refused black-listing would lose the stranger.
void ImBiz::MoveToBlacklist(std::int32_t uid) {
  send(toProtobuf::toImMoveToBlackReq(uid));
}
void ImBiz::FriendUserPicturesReq(const std::vector<std::int32_t>& uids) {
  send(toProtobuf::toFriendUserPicturesReq(uids));
}
void ImBiz::FriendRemoveMyPictureReq(std::int32_t pictureId) { send(toProtobuf::toFriendRemoveMyPictureReq(pictureId)); }
void ImBiz::ImUpdateMyPortrait1X1Req(const std::string& url) { send(toProtobuf::toImUpdateMyPortrait1X1Req(url)); }
void ImBiz::GetBuddyVerifyMethod(std::int32_t uid) { send(toProtobuf::toImBuddyVerifyReq(uid)); }
void ImBiz::GetMyBuddyVerifyMethod() { send(toProtobuf::toImMyBuddyVerifyReq()); }
void ImBiz::LastLogoutQueryReq(const std::vector<std::int32_t>& uids) { send(toProtobuf::toLastLogoutQueryReq(uids)); }

// ---- receipts

void ImBiz::sendMessageReadNotification(std::int32_t peerUid, std::int32_t msgId) {
  send(toProtobuf::toImMsgLocalRead(peerUid, msgId));
}
MessageStatisticsSource ImBiz::messageStatistics() {
  return MessageStatisticsSource{[](std::string_view text) { return Utils::getMessageType(text); },
                                 Utils::getAccountType()};
}
void ImBiz::SendImMsgReceivedAck(const std::vector<pb::ImMsg>& msgs) {
  send(toProtobuf::toImMsgReceivedAckList(msgs, messageStatistics()));
}
void ImBiz::sendImOfflineMessageAck(std::int32_t requestId, const std::vector<pb::ImMsg>& msgs) {
  send(toProtobuf::toImOfflineMsgAck(requestId, msgs, messageStatistics()));
}

// ---- voice channels

void ImBiz::queryUserChannel(const std::vector<std::int32_t>& uids) { send(toProtobuf::toImQueryUserChannelReq(uids)); }
void ImBiz::queryFavoriteList() { send(toProtobuf::toFavoriteReq()); }
void ImBiz::queryGuildList() { send(toProtobuf::toGuildReq()); }
void ImBiz::joinChannel(std::int32_t topSid) { send(toProtobuf::toJoinSessionReq(topSid, 0)); }
void ImBiz::joinChannelSubChannel(std::int32_t topSid, std::int32_t subChannel, bool isRelogin) {
  send(toProtobuf::toJoinSessionReq(topSid, 0, subChannel, isRelogin));
}
void ImBiz::querySessionFace() { send(toProtobuf::toSessionFaceReq()); }

void ImBiz::leaveChannel(std::int32_t topSid) {
  if (auto info = DBMyInfo::ShareDBCenter()) info->setCurrentChannelCardUrl({});
  shell_->resetCurrentChannel();
  send(toProtobuf::toQuitSessionReq(topSid));
  shell_->keepPlayerUsingHighQuality(false);
}

void ImBiz::changeSubChannel(std::int32_t sid, const std::optional<std::string>& secret) {
  std::optional<std::string_view> clear;
  if (secret && !secret->empty()) clear = *secret;
  send(toProtobuf::toVisitSubSession(sid, clear));
}
void ImBiz::queryAllSubChannels() { send(toProtobuf::toSubSessionListAllReq()); }
void ImBiz::querySubChannelNames(const std::vector<std::int32_t>& sids) { send(toProtobuf::toSubSessionNamesReq(sids)); }
void ImBiz::querySubChannelDetail(std::int32_t sid) { send(toProtobuf::toSubSessionDetailReq(sid)); }
void ImBiz::querySubChannelUserList(std::int32_t sid) {
  Utils::consoleLog(fmt::format("querySubChannelUserList = {}", sid));
  send(toProtobuf::toSubSessionUserListReq(sid));
}

void ImBiz::queryChannelUserInfo(const std::vector<std::int32_t>& uids) {
  Utils::logf(LogModule::kService, LogLevel::kDebug, "query channel user info for ({})", fmt::join(uids, ", "));
  if (!state.loginedSuccess || uids.empty()) return;
  send(toProtobuf::toSessionUserInfoReq(uids));
}

void ImBiz::queryChannelOnlineCount(std::int32_t topSid) { send(toProtobuf::toSessionOnlineCountReq(topSid)); }
void ImBiz::queryFriendSubsession(std::int32_t uid) { send(toProtobuf::toSessionUserSubsessionReq(uid)); }
void ImBiz::joinMicQueu(std::int32_t channelId) {
  send(toProtobuf::toSessionMicqueueJoinReq(channelId, DBMyInfo::sharedUid()));
}
void ImBiz::leaveMicQueu(std::int32_t channelId) {
  send(toProtobuf::toSessionMicqueueLeaveReq(channelId, DBMyInfo::sharedUid()));
}
void ImBiz::subscribeAppType(std::int32_t appType) { send(toProtobuf::toSubscribeChannelApp(appType)); }
void ImBiz::flowerGiftReq(std::int32_t count, std::int32_t peerUid) { send(toProtobuf::toFlowerGiftReq(count, peerUid)); }

// ---- one-to-one calls

void ImBiz::Session1On1CallReq(std::int32_t calleeUid) { send(toProtobuf::toSession1On1CallReq(calleeUid)); }
void ImBiz::Session1On1CancelReq(std::int32_t calleeUid, std::int32_t reason) {
  send(toProtobuf::toSession1On1CancelReq(calleeUid, reason));
}
void ImBiz::acceptIncomingCall(bool accept, std::int32_t callerUid) {
  send(toProtobuf::toSession1On1IncomingCallAck(
      accept ? pb::Session1On1IncomingCallAck_Response_Response0 : pb::Session1On1IncomingCallAck_Response_Response1,
      callerUid));
}

// ---- group chats

void ImBiz::getUnreadColonyMsg(std::int32_t colonyId) { send(toProtobuf::toImForumGetUnreadMsgReq(colonyId)); }
void ImBiz::sendImForumGetUnreadMsgAckRes(std::int32_t colonyId, std::int32_t sendTime, std::int32_t count) {
  send(toProtobuf::toImForumGetUnreadMsgAckRes(colonyId, sendTime, count));
}
void ImBiz::queryColonysAudoReceiveMode() { send(toProtobuf::toGetForumDisplayModeReq()); }
void ImBiz::setColonyConversationIsOpen(std::int32_t colonyId, bool isOpen) {
  send(toProtobuf::toUpdateForumChatWindowStateReq(colonyId, isOpen));
}
void ImBiz::setColonyMsgAutoReceiveMode(std::int32_t colonyId, bool autoReceive) {
  send(toProtobuf::toSaveForumDisplayModeReq(colonyId, autoReceive));
}
void ImBiz::sendColonyMsgReceivedAck(std::int32_t colonyId, std::int32_t sequenceId) {
  send(toProtobuf::toImForumMsgReceivedAck(colonyId, sequenceId, forumClock()));
}
void ImBiz::sendForumAddForumAck(std::int32_t colonyId, std::int32_t uid, bool approved) {
  send(toProtobuf::toImForumAddForumAck(colonyId, uid, approved));
}
void ImBiz::queryColonyProperty() { send(toProtobuf::toImGetForumPropertyReq()); }

void ImBiz::setKickoutMessageReaded(std::int32_t colonyId) {
  // The group and its notices go by its id. Looking the notices up by a title equal to the group's
  // name would find none (a group's notices are titled "[群通知]" and the name), so the user's
  // notice of the removal would stay unread; and by the name, another group of the same name and
  // its notices would go too.
  auto store = DBCenter::ShareDBCenter();
  bool marked = false;
  for (auto notice : store->GetCommunityMessageList()) {
    if (notice.reserve1 != colonyId || notice.read_status != 0) continue;
    notice.read_status = 1;
    store->updateCommunityMessage(notice);
    marked = true;
  }
  if (marked) shell_->refreshUnreadMsg();
  store->delColony(colonyId);
}

// ---- account, phone and configuration

void ImBiz::GetImPhoneVerifyFor(const std::string& number, std::int32_t op) {
  if (netCenter_) netCenter_->SendPhoneNumberFor(number, op);
}
void ImBiz::ResetPassword(const std::string& newPassword, const std::string& mobile, const std::string& verify) {
  if (netCenter_) netCenter_->ChangePassword(newPassword, mobile, verify);
}
void ImBiz::QueryUserPass(std::int32_t value) {
  if (netCenter_) netCenter_->queryNewRegisteredUser(value);
}
void ImBiz::QueryRegisterSPNumber() {
  if (netCenter_) netCenter_->queryNewRegisteredUser(std::nullopt);
}
void ImBiz::setUsedSpNum(const std::string& text) {
  if (netCenter_) netCenter_->setUsedSpNum(text);
}
void ImBiz::sendImGetBindMobileReq() { send(toProtobuf::toImGetBindMobileReq()); }
void ImBiz::sendImPhoneVerifyReq(const std::string& phoneNumber, std::int32_t op) {
  send(toProtobuf::toImPhoneVerifyReq(phoneNumber, op), true);
}
void ImBiz::queryClientConfig() { send(toProtobuf::toClientConfigReq(false, true, true)); }
void ImBiz::sendStatMsg(const Value& statistics) { send(toProtobuf::toUploadStatistics(statistics)); }

void ImBiz::updateMyInfo(const OwnProfile& profile) { send(toProtobuf::toImUpdateMyInfoReq(profile), true); }
OwnProfile ownProfileOf(const DBTUser& user) {
  OwnProfile profile;
  profile.uid = user.uid;
  profile.nickname = user.nickname;
  profile.gender = user.gender;
  profile.signature = user.signature;
  profile.imid = user.imid;
  profile.exp = user.exp;
  profile.birthday = user.birthday;
  profile.area = user.area;
  profile.province = user.province;
  profile.city = user.city;
  profile.version = user.version;
  profile.intro = user.intro;
  return profile;
}
FriendProfileRow friendProfileOf(const DBTUser& user) {
  FriendProfileRow row;
  row.uid = user.uid;
  row.nickname = user.nickname;
  row.signature = user.signature;
  row.gender = user.gender;
  row.birthday = user.birthday;
  row.height = user.height;
  row.purpose = user.purpose;
  row.portraitPictureId = user.portraitPictureId;
  row.site_nation = user.site_nation;
  row.site_province = user.site_province;
  row.site_prefecture = user.site_prefecture;
  row.site_county = user.site_county;
  row.homet_nation = user.homet_nation;
  row.homet_province = user.homet_province;
  row.homet_prefecture = user.homet_prefecture;
  row.homet_county = user.homet_county;
  return row;
}

void ImBiz::FriendUpdateMyInfoReq(const DBTUser& user) { send(toProtobuf::toFriendUpdateMyInfoReq(friendProfileOf(user))); }

void ImBiz::ImUpdateMyBuddyVerifyMethod(pb::VerifyType type, std::int32_t minExp, const std::optional<std::string>& question,
                                        const std::optional<std::string>& answer, bool checkWhenRight) {
  std::optional<std::string_view> q, a;
  if (question) q = *question;
  if (answer) a = *answer;
  send(toProtobuf::toUpdateMyBuddyVerifyReq(type, minExp, q, a, checkWhenRight));
}

void ImBiz::BindMobile(const std::string& mobile, const std::string& verify, std::int32_t op) {
  // No builder carries the operation, so the envelope is put together here.
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeRegisterReq);
  auto* request = envelope.mutable_registerreq();
  if (pb::RegisterReqOp_IsValid(op)) request->set_op(static_cast<pb::RegisterReqOp>(op));
  request->set_verifytext(verify);
  request->set_mobile(mobile);
  send(RequestEnvelope::finish(envelope), true);
}

void ImBiz::ChangePasswordReq(const std::string& newPassword, const std::optional<std::string>& mobile) {
  std::optional<std::string_view> number;
  if (mobile) number = *mobile;
  send(toProtobuf::toChangePasswordReq(Utils::getSHA1Hashed(newPassword), number, "verify", getIntLocalIp()));
}

void ImBiz::phoneVerify(const std::string& phoneNumber, std::int32_t op) {
  send(toProtobuf::toImPhoneVerifyReq(phoneNumber, toProtobuf::VerifyOp{op}));
}
void ImBiz::phoneUpdate(const std::string& digest) { send(toProtobuf::toImPhoneUpdateReq(digest)); }
void ImBiz::FriendUserInfoReq(const std::vector<std::int32_t>& uids) { send(toProtobuf::toFriendUserInfoReq(uids)); }
void ImBiz::queryNeighbors(std::int32_t range, std::int32_t maxCount, const std::string& longitude,
                           const std::string& latitude, std::int32_t gender, const std::string& site) {
  send(toProtobuf::toImNeighborsReq(longitude, latitude, range, maxCount, gender, site));
}
void ImBiz::queryUserLocation(const std::vector<std::int32_t>& uids, const std::string& longitude,
                              const std::string& latitude) {
  send(toProtobuf::toImUsersLocationReq(uids, longitude, latitude));
}
void ImBiz::queryBroadcastListTopic(std::int32_t startTopicId, std::int32_t msgCount) {
  send(toProtobuf::toImBroadcastListTopicReq(startTopicId, msgCount));
}
void ImBiz::queryBroadcastListReply(std::int32_t parentMsgId, std::int32_t startReplyId, std::int32_t replyCount) {
  send(toProtobuf::toImBroadcastListReplyReq(parentMsgId, startReplyId, replyCount));
}
void ImBiz::queryBroadcastBody(const std::vector<std::int64_t>& msgIds) {
  send(toProtobuf::toImBroadcastBodyReq(msgIds));
}
void ImBiz::joinChannelIspType(std::int32_t topSid, std::int32_t ispType) {
  send(toProtobuf::toJoinSessionReq(topSid, ispType));
}
void ImBiz::joinChannelIspTypeSubChannel(std::int32_t topSid, std::int32_t ispType, std::int32_t subChannel) {
  send(toProtobuf::toJoinSessionReq(topSid, ispType, subChannel, false));
}
void ImBiz::channelPwd() { send(toProtobuf::toSessionPwdReq()); }
void ImBiz::querySubChannelIds(std::int32_t pid) { send(toProtobuf::toSubSessionListReq(pid)); }
void ImBiz::queryOneChannelUserInfo(std::int32_t uid) { send(toProtobuf::toSessionOneUserInfoReq(uid)); }
void ImBiz::callReady(std::int32_t topSid) { send(toProtobuf::toSession1On1CallReady(topSid)); }
void ImBiz::getColonyAutoReceiveModes(std::int32_t) { send(toProtobuf::toGetForumDisplayModeReq()); }
std::int64_t ImBiz::GetBroadcastReqId() const { return generateID::getBroadcastID(DBMyInfo::sharedUid()); }

std::int32_t ImBiz::getIntLocalIp() {
  if (localIP_ != 0) return localIP_;
  InterfaceAddressesReset();
  InterfaceAddressesRead();
  const auto& tables = interfaceTables();
  if (tables.InterfaceCount < 2 || !tables.InterfaceIpStrings[1]) return 0;
  in_addr address{};
  if (inet_pton(AF_INET, tables.InterfaceIpStrings[1]->c_str(), &address) == 1)
    localIP_ = static_cast<std::int32_t>(address.s_addr);
  return localIP_;
}

}  // namespace zorva
