#include "tools/servicepeer/BuddyListWorld.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <iterator>
#include <numeric>

#include <fmt/format.h>

#include "tools/servicepeer/WorldUsers.h"

namespace zorva::servicepeer {
namespace {

constexpr std::uint32_t kBuddyListOfflineRequestId = 21;
constexpr auto kAfterLoginDelay = std::chrono::milliseconds(500);
constexpr std::uint32_t kFirstSendTime = 1'700'000'000;

const char* const kLines[] = {"在吗？", "今晚八点频道见", "刚唱完一首，来听听", "周末一起开黑吗", "哈哈，太好笑了"};

pb::UserStatus statusOf(const BuddyListWorld::Person& person) {
  pb::UserStatus status;
  status.set_uid(person.uid);
  status.set_imstate(person.online ? pb::ImState0 : pb::ImState1);
  status.set_platform(pb::UserStatus_Platform_Platform1);
  // An online person sits at a computer on Wi-Fi: his chat header and a call with him say so.
  if (person.online) status.set_net(pb::UserStatus_Net_Net1);
  return status;
}

pb::ImMsg messageFrom(std::uint32_t uid, std::uint32_t msgId, std::uint32_t sendTime, const std::string& text) {
  pb::ImMsg msg;
  msg.mutable_id()->set_msgid(msgId);
  msg.mutable_id()->set_peerid(uid);
  msg.set_sendtime(sendTime);
  msg.set_msgtext(text);
  return msg;
}

std::uint32_t nowSeconds() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace

const std::vector<BuddyListWorld::Person>& BuddyListWorld::initialPeople() {
  // Who is in which friend group and online at first; names and signatures are the world's.
  struct Seat {
    std::uint32_t uid, group;
    bool online;
  };
  static const std::vector<Person> people = [] {
    const Seat seats[] = {{1001, 1, true},  {1002, 1, true}, {1003, 5, false}, {1004, 1, false},
                          {1005, 1, true},  {1006, 5, true}, {1007, 6, false}, {1008, 6, true}};
    std::vector<Person> all;
    for (const auto& seat : seats) {
      const auto& user = worldUser(seat.uid);
      all.push_back(Person{seat.uid, user.nickname, user.signature, seat.group, seat.online});
    }
    return all;
  }();
  return people;
}

const std::vector<BuddyListWorld::Group>& BuddyListWorld::groups() {
  static const std::vector<Group> groups{{1, "我的好友"}, {5, "同学"}, {6, "家人"}};
  return groups;
}

std::vector<BuddyListWorld::Person> BuddyListWorld::peopleOf(std::size_t count) {
  std::vector<Person> people = initialPeople();
  const auto& friendGroups = groups();
  for (std::size_t i = people.size(); i < count; ++i) {
    const auto n = static_cast<std::uint32_t>(i - initialPeople().size());
    people.push_back(Person{kFirstMadeUpUid + n, fmt::format("好友{:03}", n + 1), n % 4 == 0 ? "一起唱歌吧" : "",
                            friendGroups[n % friendGroups.size()].fid, n % 7 < 3});
  }
  return people;
}

std::size_t BuddyListWorld::buddiesFromText(const char* text) {
  if (text == nullptr) return 0;
  std::size_t count = 0;
  const auto* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, count);
  // A bound well above any real list keeps a typo from filling the memory.
  constexpr std::size_t kMostBuddies = 100'000;
  if (error != std::errc{} || at != end || count > kMostBuddies) return 0;
  return count;
}

BuddyListWorld::BuddyListWorld(ServicePeer& peer, Options options)
    : people_(peopleOf(options.buddies)),
      ownRecord_(std::move(options.ownRecord)),
      flipStride_(std::gcd(people_.size(), std::size_t{3}) == 1 ? 3 : 1),
      cameBack_(std::move(options.cameBack)),
      handlers_(peer) {
  handlers_.onSent(pb::ZProto_TypeLoginAck, [this](const pb::ZProto& answer, SessionId session) {
    if (answer.loginack().result() != 0) return;
    // A moment later: a client switching accounts opens the account's store on the login answer,
    // and what comes before that lands in the store it leaves.
    accountLinks_.insert(session);
    handlers_.after(kAfterLoginDelay, [this, session, self = answer.loginack().uid()] {
      for (const auto& envelope : afterLogin(self)) handlers_.send(session, envelope);
      if (changedWhileAway_.empty()) return;
      // Whose details changed while the account was away: the client fetches them again later.
      pb::ZProto changed;
      changed.set_uri(pb::ZProto_TypeImUserInfoChangedNotify);
      std::string ids;
      for (const auto uid : changedWhileAway_) {
        changed.mutable_imuserinfochangednotify()->add_changeduids(uid);
        ids += (ids.empty() ? "" : " ") + std::to_string(uid);
      }
      changedWhileAway_.clear();
      handlers_.record("told " + std::to_string(self) + " at login: details of " + ids + " changed");
      handlers_.send(session, changed);
    });
  });
  handlers_.onClosed([this](SessionId session) { accountLinks_.erase(session); });
  if (options.portraitOf) {
    for (const auto& person : people_)
      if (auto address = options.portraitOf(person.uid); !address.empty()) portraits_[person.uid] = std::move(address);
  }
  // The portraits asked for: each asked person who has one.
  handlers_.on(pb::ZProto_TypeImUserPortrait1X1Req, [this](const pb::ZProto& request, SessionId session) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImUserPortrait1X1Ack);
    auto* ack = reply.mutable_imuserportrait1x1ack();
    ack->set_result(pb::ImUserPortrait1x1Ack_Result_Result0);
    for (const auto uid : request.imuserportrait1x1req().uidlist()) {
      const auto portrait = portraits_.find(uid);
      if (portrait == portraits_.end()) continue;
      auto* entry = ack->add_portraitlist();
      entry->set_uid(uid);
      entry->set_portraiturl(portrait->second);
    }
    handlers_.record("portraits asked of " + std::to_string(request.imuserportrait1x1req().uidlist_size()) +
                     " users, " + std::to_string(ack->portraitlist_size()) + " told");
    handlers_.send(session, reply);
  });
  handlers_.on(pb::ZProto_TypeImQueryUserChannelReq, [this](const pb::ZProto&, SessionId session) {
    // After the buddy list of the login (the client asks at once), so the buddies are known.
    handlers_.after(2 * kAfterLoginDelay, [this, session] {
      handlers_.send(session, channelAnswer(handlers_.peer().uidOf(session)));
    });
  });
  // When a person last went offline, as a chat with him asks once it sees him offline.
  startedAt_ = nowSeconds();
  handlers_.on(pb::ZProto_TypeLastLogoutQueryReq, [this](const pb::ZProto& request, SessionId session) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeLastLogoutQueryAck);
    for (const auto uid : request.lastlogoutqueryreq().uids()) {
      const auto person = std::find_if(people_.begin(), people_.end(), [uid](const Person& p) { return p.uid == uid; });
      if (person == people_.end() || person->online) continue;
      const auto left = lastLogout_.find(uid);
      auto* log = reply.mutable_lastlogoutqueryack()->add_logs();
      log->set_uid(uid);
      log->set_logout(left != lastLogout_.end() ? left->second : startedAt_ - 3600);
    }
    reply.mutable_lastlogoutqueryack();
    handlers_.send(session, reply);
    handlers_.record("last logout of " + std::to_string(request.lastlogoutqueryreq().uids_size()) + " told " +
                     std::to_string(handlers_.peer().uidOf(session)));
  });
  handlers_.on(pb::ZProto_TypeImUserStatusReq, [this](const pb::ZProto& request, SessionId session) {
    handlers_.send(session, statusAnswer(request.imuserstatusreq(), handlers_.peer().uidOf(session)));
  });
  handlers_.on(pb::ZProto_TypeImUserInfoReq, [this](const pb::ZProto& request, SessionId session) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImUserInfoAck);
    auto* ack = reply.mutable_imuserinfoack();
    ack->set_result(pb::ImUserInfoAck_Result_Result0);
    for (const auto uid : request.imuserinforeq().uidlist()) {
      for (const auto& person : people_) {
        if (person.uid != uid) continue;
        auto* info = ack->add_infolist();
        info->mutable_userinfo()->set_uid(person.uid);
        info->mutable_userinfo()->set_nickname(person.nickname);
        info->set_signature(person.signature);
      }
    }
    if (ack->infolist_size() > 0) handlers_.send(session, reply);
  });
  // Albums: the first person and the signed-in account have three pictures (approved, under review,
  // rejected), the others none. The account may remove its own.
  handlers_.on(pb::ZProto_TypeFriendUserPicturesReq, [this](const pb::ZProto& request, SessionId session) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeFriendUserPicturesAck);
    auto* ack = reply.mutable_frienduserpicturesack();
    ack->set_result(pb::FriendUserPicturesAck_Result_Result0);
    const auto self = handlers_.peer().uidOf(session);
    for (const auto uid : request.frienduserpicturesreq().uidlist()) {
      auto* info = ack->add_infolist();
      info->set_uid(uid);
      const auto added = addedPictures_.find(uid);
      if (added != addedPictures_.end()) {
        for (const auto id : added->second) {
          if (removedPictures_.count(id)) continue;
          auto* item = info->add_itemlist();
          item->set_pictureid(id);
          item->set_verificationstatus(static_cast<pb::FriendPictureItem_VerificationStatus>(0));
        }
      }
      if (uid != self && (people_.empty() || uid != people_.front().uid)) continue;
      // Picture ids are unique across users.
      const int base = uid == self ? 30 : 0;
      for (const auto& [offset, status] : {std::pair{7, 1}, std::pair{9, 0}, std::pair{12, 2}}) {
        const int id = base + offset;
        if (uid == self && removedPictures_.count(id)) continue;
        auto* item = info->add_itemlist();
        item->set_pictureid(id);
        item->set_verificationstatus(static_cast<pb::FriendPictureItem_VerificationStatus>(status));
      }
    }
    handlers_.record("pictures asked of " + std::to_string(request.frienduserpicturesreq().uidlist_size()) + " users");
    handlers_.send(session, reply);
  });
  handlers_.on(pb::ZProto_TypeFriendRemoveMyPictureReq, [this](const pb::ZProto& request, SessionId session) {
    const auto id = request.friendremovemypicturereq().pictureid();
    removedPictures_.insert(id);
    handlers_.record("picture " + std::to_string(id) + " removed from the own album");
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeFriendRemoveMyPictureAck);
    reply.mutable_friendremovemypictureack()->set_result(pb::FriendRemoveMyPictureAck_Result_Result0);
    reply.mutable_friendremovemypictureack()->set_pictureid(id);
    handlers_.send(session, reply);
  });
  handlers_.on(pb::ZProto_TypeImUpdateMyPortrait1X1Req, [this](const pb::ZProto& request, SessionId session) {
    handlers_.record("own portrait of " + std::to_string(handlers_.peer().uidOf(session)) + " set to " +
                     request.imupdatemyportrait1x1req().portraiturl());
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImUpdateMyPortrait1X1Ack);
    reply.mutable_imupdatemyportrait1x1ack()->set_result(pb::ImUpdateMyPortrait1x1Ack_Result_Result0);
    handlers_.send(session, reply);
  });
  // Removal and remarks: noted and granted; the black list kept for the account.
  handlers_.on(pb::ZProto_TypeImRemoveBuddyReq, [this](const pb::ZProto& request, SessionId session) {
    const auto uid = request.imremovebuddyreq().uid();
    handlers_.record("buddy " + std::to_string(uid) + " removed");
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImRemoveBuddyAck);
    reply.mutable_imremovebuddyack()->set_result(pb::ImRemoveBuddyAck_Result_Result0);
    reply.mutable_imremovebuddyack()->set_uid(uid);
    handlers_.send(session, reply);
  });
  handlers_.on(pb::ZProto_TypeImMoveToBlackReq, [this](const pb::ZProto& request, SessionId session) {
    const auto uid = request.immovetoblackreq().uid();
    const auto account = handlers_.peer().uidOf(session);
    // Kept for the account, as the remarks are: without it the next login's buddy list brought
    // the black-listed user back, and his lines reached the account again.
    if (account != 0) {
      blackLists_[account].insert(uid);
      if (auto added = added_.find(account); added != added_.end())
        std::erase_if(added->second, [uid](const Person& p) { return p.uid == uid; });
    }
    handlers_.record("user " + std::to_string(uid) + " on the black list of " + std::to_string(account));
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImMoveToBlackAck);
    reply.mutable_immovetoblackack()->set_result(pb::ImMoveToBlackAck_Result_Result0);
    reply.mutable_immovetoblackack()->set_uid(uid);
    handlers_.send(session, reply);
  });
  handlers_.on(pb::ZProto_TypeImUpdateRemarkReq, [this](const pb::ZProto& request, SessionId session) {
    const auto& remark = request.imupdateremarkreq().imuserremark();
    remarks_[handlers_.peer().uidOf(session)][remark.uid()] = remark.remark();
    handlers_.record("remark of " + std::to_string(remark.uid()) + " set to " + remark.remark());
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImUpdateRemarkAck);
    reply.mutable_imupdateremarkack()->set_result(pb::ImUpdateRemarkAck_Result_Result0);
    reply.mutable_imupdateremarkack()->set_uid(remark.uid());
    handlers_.send(session, reply);
  });
  handlers_.on(pb::ZProto_TypeImBuddyRemarkReq, [this](const pb::ZProto& request, SessionId session) {
    const auto& asked = request.imbuddyremarkreq();
    const auto account = handlers_.peer().uidOf(session);
    if (account == 0) return;
    handlers_.record(asked.uidlist().empty() ? "remarks asked of every buddy"
                                             : "remarks asked of " + std::to_string(asked.uidlist_size()) + " users");
    handlers_.send(session, remarksAnswer(account, asked));
  });
  handlers_.every(options.presencePeriod, [this] {
    const auto notice = flipNext();
    tellAbout(notice.imuserstatuschange().newstatus().uid(), notice);
  });
  handlers_.every(options.messagePeriod, [this] {
    if (auto message = nextMessage()) tellAbout(message->immsgreceivedreq().msglist(0).id().peerid(), *message);
  });
}

void BuddyListWorld::changeSignature(std::uint32_t uid, const std::string& signature) {
  handlers_.perform([this, uid, signature] {
    const auto person = std::find_if(people_.begin(), people_.end(), [uid](const Person& p) { return p.uid == uid; });
    if (person == people_.end()) return;
    person->signature = signature;
    if (accountLinks_.empty()) {
      if (std::find(changedWhileAway_.begin(), changedWhileAway_.end(), uid) == changedWhileAway_.end())
        changedWhileAway_.push_back(uid);
      handlers_.record("record of " + std::to_string(uid) + " changed while nobody is signed in");
      return;
    }
    pb::ZProto notice;
    notice.set_uri(pb::ZProto_TypeImUserInfoChanged);
    auto* info = notice.mutable_imuserinfochanged()->mutable_userinfo();
    info->mutable_userinfo()->set_uid(person->uid);
    info->mutable_userinfo()->set_nickname(person->nickname);
    info->set_signature(person->signature);
    tellAbout(uid, notice, true);
    handlers_.record("record of " + std::to_string(uid) + " changed: signature " + signature);
  });
}

void BuddyListWorld::changePortrait(std::uint32_t uid, const std::string& address) {
  handlers_.perform([this, uid, address] {
    portraits_[uid] = address;
    pb::ZProto changed;
    changed.set_uri(pb::ZProto_TypeImUserPortraitChanged);
    changed.mutable_imuserportraitchanged()->mutable_portrait()->set_uid(uid);
    changed.mutable_imuserportraitchanged()->mutable_portrait()->set_portraiturl(address);
    pb::ZProto square;
    square.set_uri(pb::ZProto_TypeImUserPortrait1X1Changed);
    square.mutable_imuserportrait1x1changed()->mutable_portrait()->set_uid(uid);
    square.mutable_imuserportrait1x1changed()->mutable_portrait()->set_portraiturl(address);
    tellAbout(uid, changed, true);
    tellAbout(uid, square, true);
    handlers_.record("portrait of " + std::to_string(uid) + " changed to " + address);
  });
}

void BuddyListWorld::addPicture(std::uint32_t uid, std::int32_t pictureId) {
  handlers_.perform([this, uid, pictureId] {
    auto& pictures = addedPictures_[uid];
    if (std::find(pictures.begin(), pictures.end(), pictureId) == pictures.end()) pictures.push_back(pictureId);
    removedPictures_.erase(pictureId);
    handlers_.record("album picture " + std::to_string(pictureId) + " of " + std::to_string(uid) + " stored");
  });
}

void BuddyListWorld::moveToChannel(std::uint32_t uid, std::uint32_t sid, const std::string& channelName) {
  handlers_.perform([this, uid, sid, channelName] {
    pb::ZProto notice;
    notice.set_uri(pb::ZProto_TypeImUserChannelChanged);
    notice.mutable_imuserchannelchanged()->set_uid(uid);
    notice.mutable_imuserchannelchanged()->set_sid(sid);
    notice.mutable_imuserchannelchanged()->set_description(channelName);
    tellAbout(uid, notice, true);
    handlers_.record("buddy " + std::to_string(uid) + " moved into channel " + std::to_string(sid) + " " + channelName);
  });
}

void BuddyListWorld::holdPresence(std::uint32_t uid, bool online) {
  handlers_.perform([this, uid, online] {
    const auto person = std::find_if(people_.begin(), people_.end(), [uid](const Person& p) { return p.uid == uid; });
    if (person == people_.end()) return;
    held_.insert(uid);
    const bool changed = person->online != online;
    person->online = online;
    handlers_.record("buddy " + std::to_string(uid) + (online ? " online" : " offline") + " and stays so");
    if (!changed) return;
    if (!online) lastLogout_[uid] = nowSeconds();
    pb::ZProto notice;
    notice.set_uri(pb::ZProto_TypeImUserStatusChange);
    *notice.mutable_imuserstatuschange()->mutable_newstatus() = statusOf(*person);
    tellAbout(uid, notice);
    if (online && cameBack_) cameBack_(uid);
  });
}

bool BuddyListWorld::away(std::uint32_t uid) const {
  if (!held_.count(uid)) return false;
  for (const auto& person : people_)
    if (person.uid == uid) return !person.online;
  return false;
}

std::string BuddyListWorld::signatureOf(std::uint32_t uid) {
  std::string signature;
  handlers_.perform([&] {
    for (const auto& person : people_)
      if (person.uid == uid) signature = person.signature;
  });
  return signature;
}

std::vector<pb::ZProto> BuddyListWorld::afterLogin(std::uint32_t self) const {
  std::vector<pb::ZProto> out;
  pb::ZProto infos;
  infos.set_uri(pb::ZProto_TypeImUserInfoAck);
  auto* ack = infos.mutable_imuserinfoack();
  ack->set_result(pb::ImUserInfoAck_Result_Result0);
  if (auto kept = ownRecord_ && self != 0 ? ownRecord_(self) : std::nullopt) {
    *ack->add_infolist() = std::move(*kept);
  } else if (const auto* own = findWorldUser(self)) {
    auto* info = ack->add_infolist();
    info->mutable_userinfo()->set_uid(own->uid);
    info->mutable_userinfo()->set_nickname(own->nickname);
    info->set_signature(own->signature);
  }
  // The world's people, then the buddies the account made here; none it black-listed.
  std::vector<Person> people = people_;
  if (const auto added = added_.find(self); added != added_.end())
    people.insert(people.end(), added->second.begin(), added->second.end());
  std::erase_if(people, [&](const Person& person) { return blackListed(self, person.uid); });
  for (const auto& person : people) {
    auto* info = ack->add_infolist();
    info->mutable_userinfo()->set_uid(person.uid);
    info->mutable_userinfo()->set_nickname(person.nickname);
    info->set_signature(person.signature);
  }
  out.push_back(infos);

  pb::ZProto list;
  list.set_uri(pb::ZProto_TypeImBuddyList);
  auto* buddies = list.mutable_imbuddylist();
  for (const auto& person : people) buddies->add_uidlist(person.uid);
  for (const auto& group : groups()) {
    auto* info = buddies->add_grouplist();
    info->set_fid(group.fid);
    info->set_remark(group.remark);
    for (const auto& person : people) {
      if (person.group == group.fid) info->add_uidlist(person.uid);
    }
  }
  out.push_back(list);

  pb::ZProto offline;
  offline.set_uri(pb::ZProto_TypeImOfflineMsgReq);
  auto* request = offline.mutable_imofflinemsgreq();
  request->set_requestid(kBuddyListOfflineRequestId);
  // Newest first, as the service lists what it kept: the client stores them from the last up, so a
  // chat shows them oldest at the top.
  *request->add_msglist() = messageFrom(1005, 6003, kFirstSendTime + 30, "记得听哦");
  *request->add_msglist() = messageFrom(1005, 6002, kFirstSendTime + 20, "新歌录好了");
  *request->add_msglist() = messageFrom(1002, 6001, kFirstSendTime + 10, "晚上一起进频道吗？");
  out.push_back(offline);
  return out;
}

void BuddyListWorld::addBuddy(std::uint32_t account, const Person& person) {
  // A black-listed user who becomes a friend again leaves the black list.
  if (auto black = blackLists_.find(account); black != blackLists_.end()) black->second.erase(person.uid);
  if (std::any_of(people_.begin(), people_.end(), [&](const Person& p) { return p.uid == person.uid; })) return;
  auto& added = added_[account];
  if (std::any_of(added.begin(), added.end(), [&](const Person& p) { return p.uid == person.uid; })) return;
  added.push_back(person);
  added.back().group = groups().front().fid;
  handlers_.record("buddy " + std::to_string(person.uid) + " kept for " + std::to_string(account));
}

void BuddyListWorld::setRemarkElsewhere(std::uint32_t account, std::uint32_t buddy, const std::string& remark) {
  handlers_.perform([&] { remarks_[account][buddy] = remark; });
}

std::string BuddyListWorld::remarkOf(std::uint32_t account, std::uint32_t buddy) {
  std::string remark;
  handlers_.perform([&] {
    const auto own = remarks_.find(account);
    if (own == remarks_.end()) return;
    const auto found = own->second.find(buddy);
    if (found != own->second.end()) remark = found->second;
  });
  return remark;
}

pb::ZProto BuddyListWorld::remarksAnswer(std::uint32_t account, const pb::ImBuddyRemarkReq& request) const {
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeImBuddyRemarkAck);
  auto* ack = reply.mutable_imbuddyremarkack();
  ack->set_result(pb::ImBuddyRemarkAck_Result_Result0);
  const auto own = remarks_.find(account);
  const auto remarkOf = [&](std::uint32_t uid) {
    if (own == remarks_.end()) return std::string();
    const auto found = own->second.find(uid);
    return found == own->second.end() ? std::string() : found->second;
  };
  const auto add = [&](std::uint32_t uid) {
    auto* record = ack->add_remarklist();
    record->set_uid(uid);
    record->set_remark(remarkOf(uid));
  };
  if (request.uidlist().empty()) {
    for (const auto& person : people_)
      if (!blackListed(account, person.uid)) add(person.uid);
  } else {
    for (const auto uid : request.uidlist()) add(uid);
  }
  return reply;
}

pb::ZProto BuddyListWorld::statusAnswer(const pb::ImUserStatusReq& request, std::uint32_t account) const {
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeImUserStatusAck);
  auto* ack = reply.mutable_imuserstatusack();
  for (const auto& person : people_) {
    if (blackListed(account, person.uid)) continue;
    const bool asked = request.uidlist().empty() ||
                       std::find(request.uidlist().begin(), request.uidlist().end(), person.uid) != request.uidlist().end();
    if (asked) *ack->add_statuslist() = statusOf(person);
  }
  return reply;
}

pb::ZProto BuddyListWorld::flipNext() {
  // Walks every person in turn (the stride and the count are coprime), but the first stays online:
  // the channel answer puts him in a channel, and a chat shows the channel bar only for an online peer.
  // The people whose presence is held are passed by too.
  for (std::size_t tried = 0; tried < people_.size(); ++tried) {
    if (people_.size() > 1 && nextFlip_ % people_.size() == 0) nextFlip_ += flipStride_;
    if (!held_.count(people_[nextFlip_ % people_.size()].uid)) break;
    nextFlip_ += flipStride_;
  }
  auto& person = people_[nextFlip_ % people_.size()];
  nextFlip_ += flipStride_;
  if (held_.count(person.uid)) {
    pb::ZProto unchanged;
    unchanged.set_uri(pb::ZProto_TypeImUserStatusChange);
    *unchanged.mutable_imuserstatuschange()->mutable_newstatus() = statusOf(person);
    return unchanged;
  }
  person.online = !person.online;
  if (!person.online) lastLogout_[person.uid] = nowSeconds();
  pb::ZProto notice;
  notice.set_uri(pb::ZProto_TypeImUserStatusChange);
  *notice.mutable_imuserstatuschange()->mutable_newstatus() = statusOf(person);
  return notice;
}

void BuddyListWorld::stopWriting(bool stopped) {
  handlers_.perform([this, stopped] {
    writingStopped_ = stopped;
    handlers_.record(stopped ? "buddies stop writing" : "buddies write again");
  });
}

std::optional<pb::ZProto> BuddyListWorld::nextMessage() {
  if (writingStopped_) return std::nullopt;
  for (std::size_t tried = 0; tried < people_.size(); ++tried) {
    const auto& person = people_[nextSpeaker_++ % people_.size()];
    if (!person.online) continue;
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeImMsgReceivedReq);
    const auto* line = kLines[nextMsgId_ % std::size(kLines)];
    *envelope.mutable_immsgreceivedreq()->add_msglist() = messageFrom(person.uid, nextMsgId_++, nowSeconds(), line);
    return envelope;
  }
  return std::nullopt;
}

pb::ZProto BuddyListWorld::channelAnswer(std::uint32_t account) const {
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeImQueryUserChannelAck);
  auto* ack = reply.mutable_imqueryuserchannelack();
  ack->set_result(pb::ImQueryUserChannelAck_Result_Result0);
  if (blackListed(account, people_.front().uid)) return reply;
  auto* channel = ack->add_channeldata();
  channel->set_uid(people_.front().uid);
  channel->set_sid(kChannelOfFirst);
  channel->set_description(kChannelName);
  return reply;
}

bool BuddyListWorld::blackListed(std::uint32_t account, std::uint32_t uid) const {
  const auto black = blackLists_.find(account);
  return black != blackLists_.end() && black->second.count(uid) != 0;
}

bool BuddyListWorld::onBlackList(std::uint32_t account, std::uint32_t uid) {
  bool listed = false;
  handlers_.perform([&] { listed = blackListed(account, uid); });
  return listed;
}

void BuddyListWorld::tellAbout(std::uint32_t uid, const pb::ZProto& envelope, bool accountLinksOnly) {
  const auto links = accountLinksOnly ? std::vector<SessionId>(accountLinks_.begin(), accountLinks_.end())
                                      : handlers_.peer().sessions();
  for (const auto session : links) {
    if (!blackListed(handlers_.peer().uidOf(session), uid)) handlers_.send(session, envelope);
  }
}

}  // namespace zorva::servicepeer
