#include "tools/servicepeer/FriendsWorld.h"

#include "foundation/digest/Digest.h"
#include "platform/Files.h"
#include "service/contacts/FriendInvite.h"
#include "service/contacts/PhoneBookContacts.h"
#include "service/contacts/VCardAddressBook.h"
#include "store/DBCenter.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::servicepeer {
namespace {

void fillInfo(pb::ImUserInfo& info, const FriendsWorld::User& user) {
  info.mutable_userinfo()->set_uid(user.uid);
  info.mutable_userinfo()->set_nickname(user.nickname);
  info.mutable_userinfo()->set_gender(static_cast<pb::Gender>(user.gender));
  info.set_signature(user.signature);
  info.set_imid(user.imid);
}

// The contacts.vcf of the account now open, written from the world's address book when missing.
class WorldAddressBook : public AddressBookSource {
 public:
  std::optional<std::vector<AddressBookPerson>> copyAllPeople() override {
    auto store = DBCenter::ShareDBCenter();
    if (!store) return std::nullopt;
    const auto file = store->GetDBDocumentDir() / VCardAddressBook::kFileName;
    if (!std::filesystem::exists(file)) files::writeAtomically(file, FriendsWorld::contactsVCard());
    return VCardAddressBook(file).copyAllPeople();
  }
};

}  // namespace

const std::vector<FriendsWorld::User>& FriendsWorld::initialUsers() {
  // Their rules and numbers; their names and signatures are the world's.
  static const std::vector<User> users = [] {
    std::vector<User> all{
        {30001, 30001, {}, {}, 1, 0, 0, false, "", "", "13912340001"},
        {30002, 30002, {}, {}, 0, 1, 0, false, "", "", "13912340002"},
        {30003, 30003, {}, {}, 1, 2, 0, false, "", "", ""},
        {30004, 30004, {}, {}, 1, 3, 500, false, "", "", ""},
        {kRequester, kRequester, {}, {}, 0, 1, 0, false, "", "", "13912340005"},
        {30006, 30006, {}, {}, 0, 4, 0, false, "我最喜欢的颜色？", "蓝色", "13912340006", true},
        {30007, 30007, {}, {}, 1, 3, 100, true, "", "", ""},
    };
    for (auto& user : all) {
      const auto& named = worldUser(user.uid);
      user.nickname = named.nickname;
      user.signature = named.signature;
    }
    return all;
  }();
  return users;
}

std::string FriendsWorld::contactsVCard() {
  // N is family;given; each name stands whole in the family field (a given name beside it would be
  // shown after a blank). The first four use the service; the last two do not.
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:阿杰;\r\nTEL;TYPE=CELL:139-1234-0001\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:小雪;\r\nTEL;TYPE=CELL:+86 139 1234 0002\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:陈晓雨;\r\nTEL;TYPE=CELL:13912340005\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:花花;\r\nTEL;TYPE=CELL:13912340006\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:王阿姨;\r\nTEL;TYPE=CELL:13700001111\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:刘老师;\r\nTEL;TYPE=CELL:(137) 0000-2222\r\nEND:VCARD\r\n";
}

std::shared_ptr<AddressBookSource> FriendsWorld::addressBook() { return std::make_shared<WorldAddressBook>(); }

pb::ZProto FriendsWorld::friendRequest(const User& user, const std::string& inviteCode, const std::string& text) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeImAddBuddyResponseReq);
  auto* request = envelope.mutable_imaddbuddyresponsereq();
  request->set_requesteruid(user.uid);
  request->set_verify(text);
  request->set_nick(user.nickname);
  request->set_invitecode(inviteCode);
  return envelope;
}

pb::ZProto FriendsWorld::buddyAdded(const User& user) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeImBuddyAdded);
  fillInfo(*envelope.mutable_imbuddyadded()->mutable_buddyinfo(), user);
  return envelope;
}

FriendsWorld::FriendsWorld(ServicePeer& peer, Options options) : options_(std::move(options)), handlers_(peer) {
  handlers_.onSent(pb::ZProto_TypeLoginAck, [this](const pb::ZProto& answer, SessionId session) {
    if (answer.loginack().result() != 0 || options_.requester == 0) return;
    handlers_.after(options_.requestAfter, [this, session] {
      // A requester the account took as a buddy already asks no more.
      if (buddiesOf_[handlers_.peer().uidOf(session)].count(options_.requester)) return;
      if (auto user = userByUid(options_.requester)) {
        handlers_.send(session, friendRequest(*user, kRequestInviteCode, kRequestText));
        handlers_.record(std::to_string(options_.requester) + " asks " + std::to_string(handlers_.peer().uidOf(session)) +
                         " to be friends");
      }
    });
  });
  on(pb::ZProto_TypeImUserInfoFromImidReq, [this](const pb::ZProto& request, SessionId session) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImUserInfoFromImidAck);
    auto* ack = reply.mutable_imuserinfofromimidack();
    if (auto user = userByImid(request.imuserinfofromimidreq().imid())) {
      ack->set_result(pb::ImUserInfoFromImidAck_Result_Result0);
      fillInfo(*ack->mutable_userinfo(), *user);
    } else {
      ack->set_result(pb::ImUserInfoFromImidAck_Result_Result3);
    }
    handlers_.send(session, reply);
  });
  on(pb::ZProto_TypeImUserDetailReq, [this](const pb::ZProto& request, SessionId session) {
    auto user = userByUid(request.imuserdetailreq().uid());
    if (!user) return;
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImUserDetailAck);
    auto* ack = reply.mutable_imuserdetailack();
    ack->set_result(pb::ImUserDetailAck_Result_Result0);
    fillInfo(*ack->mutable_userdetail()->mutable_imuserinfo(), *user);
    handlers_.send(session, reply);
  });
  on(pb::ZProto_TypeImUserInfoReq, [this](const pb::ZProto& request, SessionId session) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImUserInfoAck);
    auto* ack = reply.mutable_imuserinfoack();
    ack->set_result(pb::ImUserInfoAck_Result_Result0);
    for (const auto uid : request.imuserinforeq().uidlist())
      if (auto user = userByUid(uid)) fillInfo(*ack->add_infolist(), *user);
    if (ack->infolist_size() > 0) handlers_.send(session, reply);
  });
  on(pb::ZProto_TypeImBuddyVerifyReq, [this](const pb::ZProto& request, SessionId session) {
    const auto uid = request.imbuddyverifyreq().uid();
    auto user = userWithRule(uid);
    if (!user) return;
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImBuddyVerifyAck);
    auto* ack = reply.mutable_imbuddyverifyack();
    ack->set_result(pb::ImBuddyVerifyAck_Result_Result0);
    if (!user->ruleWithoutUid) ack->set_uid(uid);
    auto* rule = ack->mutable_verify();
    rule->set_verifytype(static_cast<pb::VerifyType>(user->verifyType));
    if (user->verifyType == 3) {
      rule->set_minexp(user->minExp);
      rule->set_canaddbyexp(user->canAddByExp);
    }
    if (user->verifyType == 4) rule->set_question(user->question);
    handlers_.send(session, reply);
  });
  ownRule_.set_verifytype(pb::VerifyType1);
  on(pb::ZProto_TypeImMyBuddyVerifyReq, [this](const pb::ZProto&, SessionId session) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImMyBuddyVerifyAck);
    reply.mutable_immybuddyverifyack()->set_result(pb::ImMyBuddyVerifyAck_Result_Result0);
    *reply.mutable_immybuddyverifyack()->mutable_verify() = ownRule_;
    handlers_.send(session, reply);
  });
  on(pb::ZProto_TypeImUpdateMyBuddyVerifyReq, [this](const pb::ZProto& request, SessionId session) {
    ownRule_ = request.imupdatemybuddyverifyreq().newverify();
    std::string deed = "own rule set to type " + std::to_string(ownRule_.verifytype());
    if (ownRule_.verifytype() == pb::VerifyType3) deed += ", least score " + std::to_string(ownRule_.minexp());
    if (ownRule_.verifytype() == pb::VerifyType4) deed += ", " + ownRule_.question() + " " + ownRule_.answer();
    handlers_.record(deed);
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImUpdateMyBuddyVerifyAck);
    reply.mutable_imupdatemybuddyverifyack()->set_result(pb::ImUpdateMyBuddyVerifyAck_Result_Result0);
    handlers_.send(session, reply);
  });
  on(pb::ZProto_TypeImAddBuddyReq, [this](const pb::ZProto& request, SessionId session) {
    answerAddBuddy(request.imaddbuddyreq(), session);
  });
  on(pb::ZProto_TypeImAddBuddyResponseAck, [this](const pb::ZProto& request, SessionId session) {
    const auto& answer = request.imaddbuddyresponseack();
    handlers_.record("friend request of " + std::to_string(answer.requesteruid()) + (answer.isaccepted() ? " accepted" : " refused"));
    if (!answer.isaccepted()) return;
    if (auto user = userByUid(answer.requesteruid())) befriend(session, *user);
  });
  on(pb::ZProto_TypeGetBindMobileReq, [this](const pb::ZProto&, SessionId session) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeGetBindMobileAck);
    auto* ack = reply.mutable_getbindmobileack();
    ack->set_result(static_cast<pb::GetBindMobileAckResult>(options_.bindResult));
    if (options_.bindResult == 0) ack->set_mobile(options_.boundMobile);
    handlers_.send(session, reply);
  });
  on(pb::ZProto_TypeUpdateContactReq, [this](const pb::ZProto& request, SessionId session) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeUpdateContactAck);
    reply.mutable_updatecontactack()->set_result(pb::UpdateContactAck_Result_Result0);
    reply.mutable_updatecontactack()->set_seq(request.updatecontactreq().seq());
    handlers_.send(session, reply);
  });
  on(pb::ZProto_TypeSearchContactReq, [this](const pb::ZProto&, SessionId session) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeSearchContactAck);
    auto* ack = reply.mutable_searchcontactack();
    ack->set_result(static_cast<pb::SearchContactAck_Result>(options_.matchResult));
    for (const auto& user : options_.users) {
      if (options_.matchResult != 0) break;
      if (user.phone.empty()) continue;
      auto* relationship = ack->add_relationship();
      relationship->set_tag(phoneTag(user.phone));
      relationship->set_uid(user.uid);
    }
    handlers_.send(session, reply);
  });
}

void FriendsWorld::setBindResult(int result) {
  handlers_.perform([this, result] { options_.bindResult = result; });
}

void FriendsWorld::setMatchResult(int result) {
  handlers_.perform([this, result] { options_.matchResult = result; });
}

void FriendsWorld::setSilent(int uri, bool silent) {
  handlers_.perform([this, uri, silent] {
    if (silent)
      options_.silentUris.insert(uri);
    else
      options_.silentUris.erase(uri);
  });
}

void FriendsWorld::on(int uri, EnvelopeHandler handler) {
  handlers_.on(uri, [this, uri, handler = std::move(handler)](const pb::ZProto& request, SessionId session) {
    if (!options_.silentUris.count(uri)) handler(request, session);
  });
}

std::optional<FriendsWorld::User> FriendsWorld::userByUid(std::uint32_t uid) const {
  for (const auto& user : options_.users)
    if (user.uid == uid) return user;
  return std::nullopt;
}

std::optional<FriendsWorld::User> FriendsWorld::userByImid(std::uint32_t imid) const {
  for (const auto& user : options_.users)
    if (user.imid == imid) return user;
  // Every other user of the world is found by his number too, which is his uid (a buddy as well:
  // a search finds anyone).
  if (findWorldUser(imid)) return userWithRule(imid);
  return std::nullopt;
}

std::optional<FriendsWorld::User> FriendsWorld::userWithRule(std::uint32_t uid) const {
  if (auto user = userByUid(uid)) return user;
  const auto* named = findWorldUser(uid);
  if (!named) return std::nullopt;
  return User{uid, uid, named->nickname, named->signature, 0, 0, 0, false, "", "", ""};
}

void FriendsWorld::answerAddBuddy(const pb::ImAddBuddyReq& request, SessionId session) {
  const auto uid = request.inviteduid();
  handlers_.record("friend request to " + std::to_string(uid) + ": " + withoutPhoneBookMarker(request.verify()));
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeImAddBuddyAck);
  auto* ack = reply.mutable_imaddbuddyack();
  ack->set_inviteduid(uid);
  auto user = userWithRule(uid);
  // 1: a buddy at once; 6: passed on, the peer confirms later; else refused.
  int response = 2;
  if (user) {
    switch (user->verifyType) {
      case 0:
      case 1: response = 6; break;
      case 3: response = user->canAddByExp ? 1 : 4; break;
      // A request from the asker's phone book (the marker ends it) comes from someone who knows the
      // number: the question is not put to him, as his client never shows it.
      case 4:
        response = endsWithPhoneBookMarker(request.verify()) || withoutPhoneBookMarker(request.verify()) == user->answer ? 6 : 5;
        break;
      default: response = 2; break;
    }
  }
  ack->set_response(static_cast<pb::ImAddBuddyAck_Response>(response));
  handlers_.send(session, reply);
  if (response != 1 && response != 6) return;
  const auto delay = response == 1 ? Duration::zero() : options_.confirmAfter;
  handlers_.after(delay, [this, session, user = *user] { befriend(session, user); });
}

void FriendsWorld::befriend(SessionId session, const User& user) {
  const auto account = handlers_.peer().uidOf(session);
  buddiesOf_[account].insert(user.uid);
  if (options_.befriended) options_.befriended(account, user);
  handlers_.send(session, buddyAdded(user));
}

}  // namespace zorva::servicepeer
