// Buddies and user information: the user-row writers and their handlers.
#include <fmt/format.h>

#include <cstdio>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "platform/RunLoop.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/PhoneBook.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "service/incoming/IncomingResult.h"
#include "service/contacts/FriendInvite.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva {

using incoming::kDrop;
using incoming::resultOf;

namespace {

// Adds a new row or writes back a stored one.
void addOrUpdate(DBCenter& store, const DBTUser& user, bool isNew) {
  if (isNew) {
    store.AddUser(user);
  } else {
    store.UpdateUser(user);
  }
}

// A record names a user when it carries one with a uid: the others are skipped, or they would
// write a row for uid 0.
bool hasUser(const pb::ImUserInfo& info) { return info.has_userinfo() && info.userinfo().uid() != 0; }

std::optional<PhoneBookContact> contactOf(ImBiz& biz, std::int32_t uid) {
  for (auto& contact : biz.phoneBook().contactsCopy())
    if (contact.uid == uid) return contact;
  return std::nullopt;
}

}  // namespace

DBTUser ImReceivedPakHandler::writeImUserInfoToDB(const pb::ImUserInfo& info, bool addUser) {
  auto store = DBCenter::ShareDBCenter();
  const auto uid = static_cast<std::int32_t>(info.userinfo().uid());
  auto stored = store->GetFriend(uid);
  const bool isNew = !stored;
  if (isNew) Utils::logf(LogModule::kUserList, LogLevel::kInfo, "Can't find user in DB,alloc a new DBTUser,uid:{}", uid);
  DBTUser user = stored.value_or(DBTUser{});
  user.uid = uid;
  bool changed = false;
  const auto& basic = info.userinfo();
  if (basic.has_nickname() && basic.nickname() != user.nickname) {
    user.nickname = basic.nickname();
    changed = true;
  }
  if (basic.has_gender() && static_cast<std::int32_t>(basic.gender()) != user.gender) {
    user.gender = static_cast<std::int32_t>(basic.gender());
    changed = true;
  }
  if (info.has_signature() && info.signature() != user.signature) {
    user.signature = info.signature();
    changed = true;
  }
  if (isNew) {
    store->AddUser(user);
  } else if (changed) {
    store->UpdateUser(user);
  }
  if (addUser) {
    store->RemoveFromStranger(uid);
    if (!store->IsFriend(uid)) {
      store->AddFriend(user);
      store->UpdateLastMsgTimestamp(nowUnix(), uid);
    }
  }
  return user;
}

DBTUser ImReceivedPakHandler::writeImUserDetailToDB(const pb::ImUserDetail& detail) {
  auto store = DBCenter::ShareDBCenter();
  const auto& info = detail.imuserinfo();
  const auto uid = static_cast<std::int32_t>(info.userinfo().uid());
  auto stored = store->GetUserByUid(uid);
  const bool isNew = !stored;
  DBTUser user = stored.value_or(DBTUser{});
  user.uid = uid;
  // The own names are taken as the record gives them: one left unset was cleared.
  if (uid == ownUid()) {
    user.nickname = info.userinfo().nickname();
    user.signature = info.signature();
  }
  if (info.userinfo().has_gender()) user.gender = static_cast<std::int32_t>(info.userinfo().gender());
  if (detail.has_birthday()) user.birthday = detail.birthday();
  if (detail.has_area()) user.area = static_cast<std::int32_t>(detail.area());
  if (detail.has_province()) user.province = static_cast<std::int32_t>(detail.province());
  if (detail.has_city()) user.city = static_cast<std::int32_t>(detail.city());
  if (detail.has_version()) user.version = static_cast<std::int32_t>(detail.version());
  if (detail.has_intro()) user.intro = detail.intro();
  if (info.has_exp() && static_cast<std::int32_t>(info.exp()) > user.exp) user.exp = static_cast<std::int32_t>(info.exp());
  addOrUpdate(*store, user, isNew);
  return user;
}

std::int32_t ImReceivedPakHandler::ImUserInfoAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.imuserinfoack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  Utils::logf(LogModule::kService, LogLevel::kDebug, "ImUserInfoAck num: {}", ack.infolist_size());
  for (const auto& info : ack.infolist()) {
    Utils::logf(LogModule::kService, LogLevel::kDebug, "ImUserInfoAck One User Info Fetched: uid:{} name:{}",
                info.userinfo().uid(), info.userinfo().nickname());
    if (hasUser(info)) data.emplace_back(writeImUserInfoToDB(info, false));
  }
  bool more = false;
  {
    std::lock_guard lock(fetchMutex_);
    more = fetch_.leftUserinfo.has_value();
    if (!more) fetch_.fetchAllBuddyUserInfoOver = true;
  }
  if (more) {
    auto self = weak_from_this();
    RunLoop::performOnMain([self] { if (auto handler = self.lock()) handler->FetchLeftUserinfosAfterLogined(); }, false);
  }
  return 0;
}

std::int32_t ImReceivedPakHandler::ImBuddyRemarkAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.imbuddyremarkack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  auto store = DBCenter::ShareDBCenter();
  for (const auto& remark : ack.remarklist()) {
    const auto uid = static_cast<std::int32_t>(remark.uid());
    auto stored = store->GetUserByUid(uid);
    if (stored && stored->remark == remark.remark()) continue;
    DBTUser user = stored.value_or(DBTUser{});
    user.uid = uid;
    user.remark = remark.remark();
    if (stored) {
      store->UpdateUserField("remark", user.remark, uid);
    } else {
      store->AddUser(user);
    }
    data.emplace_back(user);
  }
  std::lock_guard lock(fetchMutex_);
  fetch_.fetchRemarkInfoOver = true;
  return 0;
}

std::int32_t ImReceivedPakHandler::ImUserInfoFromImidAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.imuserinfofromimidack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  if (ack.has_userinfo() && hasUser(ack.userinfo())) data.emplace_back(writeImUserInfoToDB(ack.userinfo(), false));
  return 0;
}

std::int32_t ImReceivedPakHandler::ImUsersLocationAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.imuserslocationack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  auto store = DBCenter::ShareDBCenter();
  for (const auto& entry : ack.userlocationlist()) {
    const auto distance = static_cast<std::int32_t>(entry.distance());
    if (distance == 0) continue;
    const auto uid = static_cast<std::int32_t>(entry.uid());
    auto stored = store->GetUserByUid(uid);
    if (stored && stored->distance == distance) continue;
    DBTUser user = stored.value_or(DBTUser{});
    user.uid = uid;
    user.distance = distance;
    addOrUpdate(*store, user, !stored);
    data.emplace_back(user);
  }
  return 0;
}

std::int32_t ImReceivedPakHandler::ImAddBuddyAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.imaddbuddyack();
  const auto uid = static_cast<std::int32_t>(ack.inviteduid());
  data.emplace_back(ImUserNotification{uid, 0, ack.responsemsg(), {}});
  if (!ack.has_response()) return incoming::kNoResult;
  const auto response = static_cast<std::int32_t>(ack.response());
  // Response 1: the request reached the user, whose phone-book contact shows as asked from now on
  // (saved here, so every screen reads it, not only the phone-book screen once it draws the row).
  if (response == 1) biz_.phoneBook().buddyAsked(uid);
  if (response != 1 && response != 6) DBCenter::ShareDBCenter()->DelFriendHistory(uid);
  return response;
}

std::int32_t ImReceivedPakHandler::ImAddBuddyResponseReq(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& request = envelope.imaddbuddyresponsereq();
  const auto uid = static_cast<std::int32_t>(request.requesteruid());
  data.emplace_back(ImUserNotification{uid, 0, request.verify(), request.nick()});
  auto store = DBCenter::ShareDBCenter();
  store->AddInvite(uid, friendInviteText(request.invitecode(), request.verify()), nowUnix());
  store->AddStrangerIfNeeded(uid);
  const auto stored = store->GetUserByUid(uid);
  if (!stored || stored->nickname.empty()) biz_.QueryImUserByUid({uid});
  if (!stored || stored->portraitUrl.empty()) biz_.queryUserPortrait({uid});
  return 0;
}

std::int32_t ImReceivedPakHandler::ImBuddyAdded(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& info = envelope.imbuddyadded().buddyinfo();
  const auto uid = static_cast<std::int32_t>(info.userinfo().uid());
  auto store = DBCenter::ShareDBCenter();
  if (store->IsFriend(uid)) return kDrop;
  DBTUser user = writeImUserInfoToDB(info, true);
  data.emplace_back(ImUserNotification{uid, static_cast<std::int32_t>(info.pid()), info.userinfo().nickname(), {}});
  store->markOneInvite2Dealed(uid);
  store->DelFriendHistory(uid);
  biz_.QueryImUserStatus({uid});
  std::string line = fmt::format("{}已成为你的好友", user.nickname);
  if (const auto contact = contactOf(biz_, uid)) {
    if (user.remark.empty()) {
      user.remark = contact->name;
      store->UpdateUser(user);
      biz_.updateRemark(uid, contact->name);
    }
    line = fmt::format("{}已成为你的好友", contact->name);
  }
  const auto me = ownUid();
  onMain([this, line, uid, me] { biz_.addLocalMessage(line, uid, uid, me, 4); });
  return 0;
}

std::int32_t ImReceivedPakHandler::ImUserImidAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.imuserimidack();
  for (const auto& pair : ack.idlist()) data.emplace_back(pair);
  Utils::consoleLog(fmt::format("ImUserImidAck num: {}", ack.idlist_size()));
  auto store = DBCenter::ShareDBCenter();
  for (const auto& pair : ack.idlist()) {
    const auto uid = static_cast<std::int32_t>(pair.uid());
    auto stored = store->GetUserByUid(uid);
    DBTUser user = stored.value_or(DBTUser{});
    user.uid = uid;
    user.imid = static_cast<std::int32_t>(pair.imid());
    addOrUpdate(*store, user, !stored);
  }
  return resultOf(ack);
}

std::int32_t ImReceivedPakHandler::ImUpdateRemarkAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.imupdateremarkack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  const auto uid = static_cast<std::int32_t>(ack.uid());
  biz_.QueryUserDetail(uid);
  data.emplace_back(ImUserNotification{uid, 0, {}, {}});
  return 0;
}

std::int32_t ImReceivedPakHandler::UpdateMyInfoAck(const pb::ZProto& envelope, BizDataArray&) {
  const auto& ack = envelope.updatemyinfoack();
  // Whatever the answer, the own information is asked again: after a refusal what the service
  // holds replaces the edit the client stored before sending.
  biz_.getMyInfo();
  return resultOf(ack);
}

std::int32_t ImReceivedPakHandler::ImRemoveBuddyAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.imremovebuddyack();
  const auto uid = static_cast<std::int32_t>(ack.uid());
  data.emplace_back(ImUserNotification{uid, 0, {}, {}});
  const auto result = resultOf(ack);
  // A removal the service refused is not recorded as done: he is still a buddy on the service, and
  // deleting his friend row and his invitations would have every screen that reads the store (the
  // chat header, the search results, the request list) show him as removed, a failure reported as
  // success, until the next buddy list brings him back.
  if (result != 0) return result;
  auto store = DBCenter::ShareDBCenter();
  store->DelFriend(uid);
  store->DelInvite(uid);
  onMain([this, uid] { services_.app->delFriend(uid); });
  return 0;
}

std::int32_t ImReceivedPakHandler::ImUserDetailAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.imuserdetailack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  if (static_cast<std::int32_t>(ack.userdetail().imuserinfo().userinfo().uid()) == ownUid())
    Utils::consoleLog("this is your own info");
  data.emplace_back(writeImUserDetailToDB(ack.userdetail()));
  return 0;
}

std::int32_t ImReceivedPakHandler::ImUserPortraitChanged(const pb::ZProto& envelope, BizDataArray&) {
  const auto& portrait = envelope.imuserportraitchanged().portrait();
  auto store = DBCenter::ShareDBCenter();
  if (auto user = store->GetUserByUid(static_cast<std::int32_t>(portrait.uid()))) {
    user->portraitUrl = portrait.portraiturl();
    store->UpdateUser(*user);
  }
  return 0;
}

std::int32_t ImReceivedPakHandler::ImUserInfoChanged(const pb::ZProto& envelope, BizDataArray& data) {
  // The stored record goes to the screens too: the buddy list shows its users as it cached them.
  // A notice without a user record (or without its uid) is not stored: it would make a row for uid 0.
  const auto& info = envelope.imuserinfochanged().userinfo();
  if (hasUser(info)) data.emplace_back(writeImUserInfoToDB(info, false));
  return 0;
}

std::int32_t ImReceivedPakHandler::ImMoveToBlackAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.immovetoblackack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  const auto uid = static_cast<std::int32_t>(ack.uid());
  DBCenter::ShareDBCenter()->DelFriend(uid);
  // The stranger leaves the stranger list here, on the accepted answer, not when the request goes out:
  // a refused black-listing would otherwise lose the stranger while the person reads "加入黑名单失败".
  DBCenter::ShareDBCenter()->RemoveFromStranger(uid);
  // The screens learn whom the service black-listed, as they learn whom it removed: without the
  // uid the buddy list kept the user in his group and in its counts though he is no buddy any more.
  data.emplace_back(ImUserNotification{uid, 0, {}, {}});
  onMain([this, uid] { services_.app->delFriend(uid); });
  return 0;
}

std::int32_t ImReceivedPakHandler::ImUserPortrait1X1Ack(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.imuserportrait1x1ack();
  const auto result = resultOf(ack);
  if (result == 0) {
    auto store = DBCenter::ShareDBCenter();
    for (const auto& portrait : ack.portraitlist()) {
      const auto uid = static_cast<std::int32_t>(portrait.uid());
      if (uid == 0) continue;
      auto stored = store->GetUserByUid(uid);
      DBTUser user = stored.value_or(DBTUser{});
      if (!stored || stored->portraitUrl != portrait.portraiturl()) {
        user.uid = uid;
        user.portraitUrl = portrait.portraiturl();
        if (stored) {
          store->UpdateUserField("portraitUrl", user.portraitUrl, uid);
        } else {
          store->AddUser(user);
        }
      }
      data.emplace_back(user);
    }
  }
  // A failed answer stores nothing but still hands on to the next batch: stopping the chain there
  // would leave every uid still waiting without its portrait until the next buddy list. Only a
  // successful answer marks the fetch finished.
  bool more = false;
  {
    std::lock_guard lock(fetchMutex_);
    more = fetch_.leftPortraits.has_value();
    if (!more && result == 0) fetch_.fetchAllPortraitsInfoOver = true;
  }
  if (more) {
    auto self = weak_from_this();
    RunLoop::performOnMain([self] { if (auto handler = self.lock()) handler->FetchLeftPortraitsAfterLogined(); }, false);
  }
  return result;
}

std::int32_t ImReceivedPakHandler::FriendUserInfoAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.frienduserinfoack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  auto store = DBCenter::ShareDBCenter();
  for (const auto& info : ack.infolist()) {
    const auto uid = static_cast<std::int32_t>(info.uid());
    auto stored = store->GetUserByUid(uid);
    DBTUser user = stored.value_or(DBTUser{});
    user.uid = uid;
    user.height = static_cast<std::int32_t>(info.height());
    user.purpose = info.purpose();
    user.portraitPictureId = info.portraitpictureid();
    user.homet_county = static_cast<std::int32_t>(info.hometown().county());
    user.homet_nation = static_cast<std::int32_t>(info.hometown().nation());
    user.homet_prefecture = static_cast<std::int32_t>(info.hometown().prefecture());
    user.homet_province = static_cast<std::int32_t>(info.hometown().province());
    user.site_county = static_cast<std::int32_t>(info.site().county());
    user.site_nation = static_cast<std::int32_t>(info.site().nation());
    user.site_prefecture = static_cast<std::int32_t>(info.site().prefecture());
    user.site_province = static_cast<std::int32_t>(info.site().province());
    addOrUpdate(*store, user, !stored);
    data.emplace_back(user);
  }
  return 0;
}

std::int32_t ImReceivedPakHandler::FriendUserPicturesAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.frienduserpicturesack();
  if (incoming::succeeded(ack)) data.emplace_back(ack);
  return resultOf(ack);
}

std::int32_t ImReceivedPakHandler::FriendRemoveMyPictureAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.friendremovemypictureack();
  if (incoming::succeeded(ack)) data.emplace_back(static_cast<std::int32_t>(ack.pictureid()));
  return resultOf(ack);
}

std::int32_t ImReceivedPakHandler::CheckAccountExistAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.checkaccountexistack();
  if (incoming::succeeded(ack)) data.emplace_back(ack);
  return resultOf(ack);
}

std::int32_t ImReceivedPakHandler::RegisterAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.registerack();
  // The password never reaches the log.
  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "registered as user:{}, pwd:{}", ack.user(),
              ack.password().empty() ? "" : "***");
  data.emplace_back(ack);
  return resultOf(ack);
}

std::int32_t ImReceivedPakHandler::UpdateIgnorePushAck(const pb::ZProto& envelope, BizDataArray&) {
  const auto& ack = envelope.updateignorepushack();
  const auto result = resultOf(ack);
  // An absent type reads 0: the answer concerns the instant-messaging push.
  if (result == 0) {
    if (ack.type() == 0) Utils::logf(LogModule::kService, LogLevel::kInfo, "Update ignore im push to {}", ack.isignore() ? 1 : 0);
    if (ack.type() == 1) Utils::logf(LogModule::kService, LogLevel::kInfo, "Update session push to {}", ack.isignore() ? 1 : 0);
  }
  return result;
}

std::int32_t ImReceivedPakHandler::ImUserInfoChangedNotify(const pb::ZProto& envelope, BizDataArray& data) {
  Utils::log(LogModule::kService, LogLevel::kDebug, "User info changed");
  for (const auto uid : envelope.imuserinfochangednotify().changeduids()) data.emplace_back(static_cast<std::int32_t>(uid));
  return 0;
}

std::int32_t ImReceivedPakHandler::ImUserStatusAck(const pb::ZProto& envelope, BizDataArray& data) {
  for (const auto& status : envelope.imuserstatusack().statuslist()) data.emplace_back(status);
  return 0;
}

std::int32_t ImReceivedPakHandler::ImUserStatusChange(const pb::ZProto& envelope, BizDataArray& data) {
  data.emplace_back(envelope.imuserstatuschange().newstatus());
  return 0;
}

std::int32_t ImReceivedPakHandler::ImUserPortrait1X1Changed(const pb::ZProto& envelope, BizDataArray& data) {
  data.emplace_back(envelope.imuserportrait1x1changed().portrait());
  return 0;
}

std::int32_t ImReceivedPakHandler::LastLogoutQueryAck(const pb::ZProto& envelope, BizDataArray& data) {
  for (const auto& log : envelope.lastlogoutqueryack().logs()) data.emplace_back(log);
  return 0;
}

// Answers that only report their result, with the answer itself for the screens.
#define ZORVA_ANSWER_WITH_ACK(Kind, getter)                                                  \
  std::int32_t ImReceivedPakHandler::Kind(const pb::ZProto& envelope, BizDataArray& data) { \
    data.emplace_back(envelope.getter());                                                    \
    return resultOf(envelope.getter());                                                      \
  }
#define ZORVA_ANSWER_RESULT_ONLY(Kind, getter)                                           \
  std::int32_t ImReceivedPakHandler::Kind(const pb::ZProto& envelope, BizDataArray&) { \
    return resultOf(envelope.getter());                                                  \
  }

ZORVA_ANSWER_WITH_ACK(ImPhoneVerifyAck, imphoneverifyack)
ZORVA_ANSWER_WITH_ACK(ImBuddyVerifyAck, imbuddyverifyack)
ZORVA_ANSWER_WITH_ACK(ImMyBuddyVerifyAck, immybuddyverifyack)
ZORVA_ANSWER_WITH_ACK(ImUpdateMyBuddyVerifyAck, imupdatemybuddyverifyack)
ZORVA_ANSWER_WITH_ACK(SearchContactAck, searchcontactack)
ZORVA_ANSWER_RESULT_ONLY(ImUpdateMyLocationAck, imupdatemylocationack)
ZORVA_ANSWER_RESULT_ONLY(ChangePasswordAck, changepasswordack)
ZORVA_ANSWER_RESULT_ONLY(FriendUpdateMyInfoAck, friendupdatemyinfoack)
ZORVA_ANSWER_RESULT_ONLY(ImUpdateMyPortrait1X1Ack, imupdatemyportrait1x1ack)

#undef ZORVA_ANSWER_WITH_ACK
#undef ZORVA_ANSWER_RESULT_ONLY

}  // namespace zorva
