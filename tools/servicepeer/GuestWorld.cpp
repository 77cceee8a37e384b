#include "tools/servicepeer/GuestWorld.h"

#include "tools/servicepeer/WorldUsers.h"

namespace zorva::servicepeer {

namespace {

constexpr std::uint32_t kSendTime = 1'700'000'000;
constexpr std::uint32_t kOfflineRequestId = 11;
constexpr std::uint32_t kGroupId = 3001;
constexpr const char* kGroupName = "周末K歌群";
constexpr const char* kGroupText = "今晚谁来唱？";

pb::ImUserInfo infoOf(const GuestWorld::Person& person) {
  pb::ImUserInfo info;
  info.mutable_userinfo()->set_uid(person.uid);
  info.mutable_userinfo()->set_nickname(person.nickname);
  info.set_signature(person.signature);
  return info;
}

}  // namespace

const std::vector<GuestWorld::Person>& GuestWorld::people() {
  static const std::vector<Person> people = [] {
    std::vector<Person> all;
    for (const std::uint32_t uid : {1001u, 1002u, 1003u}) {
      const auto& user = worldUser(uid);
      all.push_back(Person{uid, user.nickname, user.signature});
    }
    return all;
  }();
  return people;
}

const std::vector<GuestWorld::Note>& GuestWorld::offlineNotes() {
  static const std::vector<Note> notes{
      {1001, 501, "你好，欢迎来玩！"},
      {1002, 502, "晚上一起进频道吗？"},
  };
  return notes;
}

GuestWorld::GuestWorld(ServicePeer& peer) : handlers_(peer) {
  // After the login answer has gone out on the link, whoever answered it.
  handlers_.onSent(pb::ZProto_TypeGuestLoginAck, [this](const pb::ZProto& answer, SessionId session) {
    if (answer.guestloginack().result() != pb::GuestLoginAckResultSuccess) return;
    handlers_.record("guest " + std::to_string(answer.guestloginack().uid()) + " signed in");
    // The guest's IM login, as after an account's: the channel tab notes that a guest was signed in,
    // so an account signed in next takes the guest's channel again.
    pb::ZProto im;
    im.set_uri(pb::ZProto_TypeImLoginAck);
    im.mutable_imloginack()->set_result(pb::ImLoginAck_Result_Result0);
    im.mutable_imloginack()->set_imid(answer.guestloginack().uid());
    handlers_.send(session, im);
    for (const auto& envelope : afterGuestLogin()) handlers_.send(session, envelope);
  });
  handlers_.on(pb::ZProto_TypeImUserInfoReq, [this](const pb::ZProto& request, SessionId session) {
    handlers_.send(session, userInfoAnswer(request.imuserinforeq()));
  });
}

std::vector<pb::ZProto> GuestWorld::afterGuestLogin() {
  std::vector<pb::ZProto> out;
  pb::ZProto infos;
  infos.set_uri(pb::ZProto_TypeImUserInfoAck);
  auto* ack = infos.mutable_imuserinfoack();
  ack->set_result(pb::ImUserInfoAck_Result_Result0);
  for (const auto& person : people()) *ack->add_infolist() = infoOf(person);
  out.push_back(infos);

  pb::ZProto list;
  list.set_uri(pb::ZProto_TypeImBuddyList);
  for (const auto& person : people()) list.mutable_imbuddylist()->add_uidlist(person.uid);
  out.push_back(list);

  pb::ZProto offline;
  offline.set_uri(pb::ZProto_TypeImOfflineMsgReq);
  auto* request = offline.mutable_imofflinemsgreq();
  request->set_requestid(kOfflineRequestId);
  for (const auto& note : offlineNotes()) {
    auto* msg = request->add_msglist();
    msg->mutable_id()->set_msgid(note.msgId);
    msg->mutable_id()->set_peerid(note.from);
    msg->set_sendtime(kSendTime + note.msgId);
    msg->set_msgtext(note.text);
  }
  out.push_back(offline);

  // A group the guest was let into, with one message from one of the three.
  pb::ZProto joined;
  joined.set_uri(pb::ZProto_TypeImNewForumNotify);
  joined.mutable_imnewforumnotify()->set_forumid(kGroupId);
  joined.mutable_imnewforumnotify()->set_forumname(kGroupName);
  out.push_back(joined);
  pb::ZProto said;
  said.set_uri(pb::ZProto_TypeImForumMsgReceivedReq);
  auto* groupMessage = said.mutable_imforummsgreceivedreq();
  groupMessage->set_forumid(kGroupId);
  groupMessage->set_seqid(1);
  auto* body = groupMessage->mutable_msg();
  body->set_msgtext(kGroupText);
  body->set_senderuid(people()[2].uid);
  body->set_nickname(people()[2].nickname);
  body->set_sendtime(kSendTime + 600);
  body->set_timestamp(static_cast<std::uint64_t>(kSendTime + 600) * 1000);
  out.push_back(said);
  return out;
}

pb::ZProto GuestWorld::userInfoAnswer(const pb::ImUserInfoReq& request) {
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeImUserInfoAck);
  auto* ack = reply.mutable_imuserinfoack();
  ack->set_result(pb::ImUserInfoAck_Result_Result0);
  for (const auto uid : request.uidlist()) {
    for (const auto& person : people()) {
      if (person.uid == uid) *ack->add_infolist() = infoOf(person);
    }
  }
  return reply;
}

}  // namespace zorva::servicepeer
