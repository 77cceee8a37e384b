#include "tools/servicepeer/GroupWorld.h"

#include <chrono>
#include <cstdlib>

#include "tools/servicepeer/WorldUsers.h"

namespace zorva::servicepeer {

namespace {

const std::vector<std::string>& groupChatter() {
  static const std::vector<std::string> lines{
      "今晚八点频道见，不见不散！", "谁来接龙唱《后来》/{wx", "我先练练嗓子",      "新歌录好了，大家来听听",
      "周末有人一起去KTV吗？",      "刚才那首唱得太好了/{zan", "明天晚上还有活动吗？",
  };
  return lines;
}

pb::ZProto groupEnvelope(pb::ZProto_Type uri) {
  pb::ZProto envelope;
  envelope.set_uri(uri);
  return envelope;
}

}  // namespace

const std::vector<GroupWorld::Member>& GroupWorld::members() {
  static const std::vector<Member> members{{1001, worldUser(1001).nickname}, {1002, worldUser(1002).nickname},
                                           {1003, worldUser(1003).nickname}};
  return members;
}

std::vector<GroupWorld::Event> GroupWorld::eventsFromText(const std::string& text) {
  std::vector<Event> events;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = std::min(text.find(',', start), text.size());
    const std::string part = text.substr(start, end - start);
    const auto at = part.find('@');
    if (at != std::string::npos) {
      const std::string kind = part.substr(0, at);
      const std::string seconds = part.substr(at + 1);
      char* rest = nullptr;
      const long value = std::strtol(seconds.c_str(), &rest, 10);
      const bool number = !seconds.empty() && rest && *rest == '\0' && value >= 0 && value < 86400;
      std::optional<EventKind> which;
      if (kind == "bar") which = EventKind::Bar;
      if (kind == "kick") which = EventKind::Kick;
      if (kind == "dissolve") which = EventKind::Dissolve;
      if (which && number) events.push_back(Event{*which, std::chrono::seconds(value)});
    }
    start = end + 1;
  }
  return events;
}

GroupWorld::GroupWorld(ServicePeer& peer, Options options) : options_(std::move(options)), handlers_(peer) {
  handlers_.onSent(pb::ZProto_TypeLoginAck, [this](const pb::ZProto& answer, SessionId session) {
    if (answer.loginack().result() == 0) onLogin(session);
  });
  handlers_.onSent(pb::ZProto_TypeGuestLoginAck, [this](const pb::ZProto& answer, SessionId session) {
    if (answer.guestloginack().result() == pb::GuestLoginAckResultSuccess) onLogin(session);
  });
  handlers_.onClosed([this](SessionId session) { loginOf_.erase(session); });
  handlers_.on(pb::ZProto_TypeImForumMsgSendReq, [this](const pb::ZProto& request, SessionId session) {
    const auto& message = request.imforummsgsendreq();
    if (message.forumid() != kGroupId) return;
    handlers_.record("group message: " + message.msgtext());
    auto answer = groupEnvelope(pb::ZProto_TypeImForumMsgSendAck);
    auto* ack = answer.mutable_imforummsgsendack();
    ack->set_result(barred_ ? pb::ImForumMsgSendAck_Result_Result3 : pb::ImForumMsgSendAck_Result_Result0);
    ack->set_forumid(kGroupId);
    ack->set_seqid(message.seqid());
    ack->set_sendtime(now());
    handlers_.send(session, answer);
    if (barred_) return;
    // Someone in the group reacts a moment later.
    handlers_.after(options_.replyDelay, [this, name = message.nickname()] {
      const auto& member = members()[nextSpeaker_++ % members().size()];
      say(member, (name.empty() ? std::string("欢迎") : name + "，欢迎") + "来群里聊天！");
    });
  });
  handlers_.on(pb::ZProto_TypeUpdateForumChatWindowStateReq, [this](const pb::ZProto& request, SessionId session) {
    const auto& state = request.updateforumchatwindowstatereq();
    if (state.forumid() == kGroupId) windowOpen_ = state.open();
    auto answer = groupEnvelope(pb::ZProto_TypeUpdateForumChatWindowStateAck);
    answer.mutable_updateforumchatwindowstateack()->set_result(state.forumid() == kGroupId
                                                                   ? pb::UpdateForumChatWindowStateAck_Result_Result0
                                                                   : pb::UpdateForumChatWindowStateAck_Result_Result1);
    answer.mutable_updateforumchatwindowstateack()->set_forumid(state.forumid());
    handlers_.send(session, answer);
  });
  // The group's logo, as the client asks after each login.
  handlers_.on(pb::ZProto_TypeImGetForumPropertyReq, [this](const pb::ZProto&, SessionId session) {
    auto answer = groupEnvelope(pb::ZProto_TypeImGetForumPropertyAck);
    auto* ack = answer.mutable_imgetforumpropertyack();
    ack->set_result(pb::ImGetForumPropertyAck_Result_Result0);
    auto* property = ack->add_propertylist();
    property->set_forumid(kGroupId);
    property->set_logourl(options_.noticeLogoUrl);
    handlers_.send(session, answer);
  });
  handlers_.on(pb::ZProto_TypeSaveForumDisplayModeReq, [this](const pb::ZProto& request, SessionId session) {
    const auto& mode = request.saveforumdisplaymodereq();
    auto answer = groupEnvelope(pb::ZProto_TypeSaveForumDisplayModeAck);
    auto* ack = answer.mutable_saveforumdisplaymodeack();
    ack->set_forumid(mode.forumid());
    ack->set_autodisplay(mode.autodisplay());
    if (mode.forumid() == kGroupId) {
      autoDisplay_ = mode.autodisplay();
      handlers_.record("group " + std::to_string(kGroupId) + " display mode saved: " +
                       (autoDisplay_ ? "shown" : "blocked"));
      ack->set_result(pb::SaveForumDisplayModeAck_Result_Result0);
    } else {
      ack->set_result(pb::SaveForumDisplayModeAck_Result_Result1);
    }
    handlers_.send(session, answer);
  });
  handlers_.on(pb::ZProto_TypeGetForumDisplayModeReq, [this](const pb::ZProto&, SessionId session) {
    auto answer = groupEnvelope(pb::ZProto_TypeGetForumDisplayModeAck);
    auto* ack = answer.mutable_getforumdisplaymodeack();
    ack->set_result(pb::GetForumDisplayModeAck_Result_Result0);
    ack->add_forumlist(kGroupId);
    ack->add_displaylist(autoDisplay_);
    handlers_.send(session, answer);
  });
  handlers_.on(pb::ZProto_TypeImForumGetUnreadMsgReq, [this](const pb::ZProto& request, SessionId session) {
    if (request.imforumgetunreadmsgreq().forumid() != kGroupId) return;
    auto answer = groupEnvelope(pb::ZProto_TypeImForumGetUnreadMsgAck);
    auto* ack = answer.mutable_imforumgetunreadmsgack();
    ack->set_result(pb::ImForumGetUnreadMsgAck_Result_Result0);
    ack->set_forumid(kGroupId);
    for (const auto& message : waiting_) *ack->add_msglist() = message;
    handlers_.record("group " + std::to_string(kGroupId) + ": " + std::to_string(waiting_.size()) + " waiting lines fetched");
    waiting_.clear();
    handlers_.send(session, answer);
  });
  handlers_.on(pb::ZProto_TypeImForumAddForumAck, [this](const pb::ZProto& request, SessionId session) {
    const auto& decision = request.imforumaddforumack();
    auto answer = groupEnvelope(pb::ZProto_TypeImForumAddForumAckRes);
    auto* ack = answer.mutable_imforumaddforumackres();
    const bool known = decision.forumid() == kGroupId && decision.requestoruid() == kApplicant;
    handlers_.record("join request of " + std::to_string(decision.requestoruid()) + (decision.approved() ? " agreed" : " refused"));
    ack->set_result(known ? pb::ImForumAddForumAckRes_Result_Result0 : pb::ImForumAddForumAckRes_Result_Result1);
    ack->set_forumid(decision.forumid());
    ack->set_requestoruid(decision.requestoruid());
    handlers_.send(session, answer);
    if (known && decision.approved())
      handlers_.after(options_.replyDelay, [this] { say(Member{kApplicant, kApplicantName}, "谢谢群主，大家好！"); });
  });
  handlers_.on(pb::ZProto_TypeImUserInfoReq, [this](const pb::ZProto& request, SessionId session) {
    for (const auto uid : request.imuserinforeq().uidlist()) {
      if (uid != kApplicant) continue;
      auto reply = groupEnvelope(pb::ZProto_TypeImUserInfoAck);
      auto* ack = reply.mutable_imuserinfoack();
      ack->set_result(pb::ImUserInfoAck_Result_Result0);
      auto* info = ack->add_infolist();
      info->mutable_userinfo()->set_uid(kApplicant);
      info->mutable_userinfo()->set_nickname(kApplicantName);
      info->set_signature("爱唱歌");
      handlers_.send(session, reply);
    }
  });
  handlers_.every(options_.chatterPeriod, [this] {
    if (chatterHeld_) return;
    const auto& member = members()[nextSpeaker_++ % members().size()];
    say(member, groupChatter()[nextLine_++ % groupChatter().size()]);
  });
}

std::uint32_t GroupWorld::now() const {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(handlers_.clock()->wallNow().time_since_epoch()).count());
}

void GroupWorld::onLogin(SessionId session) {
  barred_ = false;
  const bool first = !noticeSent_;
  noticeSent_ = true;
  const auto self = handlers_.peer().uidOf(session);
  const auto login = loginOf_[session] = ++logins_;
  handlers_.after(options_.afterLoginDelay, [this, session, first, self, login] {
    // The groups the account is in, by id, then by name.
    auto ids = groupEnvelope(pb::ZProto_TypeImForumIdNotify);
    ids.mutable_imforumidnotify()->add_forumidlist(kGroupId);
    handlers_.send(session, ids);
    for (const auto& envelope : afterLogin(first)) handlers_.send(session, envelope);
    // The card the account has in the group: its own name.
    if (const auto* user = findWorldUser(self)) {
      auto card = groupEnvelope(pb::ZProto_TypeImForumCardNickNotify);
      card.mutable_imforumcardnicknotify()->add_forumlist(kGroupId);
      card.mutable_imforumcardnicknotify()->add_nicklist(user->nickname);
      handlers_.send(session, card);
    }
    // The group's events count from the moment the account knows its groups: a notice about the
    // group before that names a group the account has not been told of.
    // Each is told once, to this login: a later login of the link (the account after the guest)
    // or its closing drops it, and that login schedules its own.
    for (const auto& event : options_.events) {
      handlers_.after(event.after, [this, kind = event.kind, session, login] {
        const auto latest = loginOf_.find(session);
        if (latest != loginOf_.end() && latest->second == login) run(kind, session);
      });
    }
  });
}

std::vector<pb::ZProto> GroupWorld::afterLogin(bool first) const {
  std::vector<pb::ZProto> out;
  auto groups = groupEnvelope(pb::ZProto_TypeForumInfoNotify);
  auto* forum = groups.mutable_foruminfonotify()->add_foruminfo();
  forum->set_forumid(kGroupId);
  forum->set_forumname(kGroupName);
  out.push_back(groups);

  auto tail = groupEnvelope(pb::ZProto_TypeImForumTailNotify);
  tail.mutable_imforumtailnotify()->set_tail(kTail);
  out.push_back(tail);

  auto request = groupEnvelope(pb::ZProto_TypeImForumAddForumReq);
  auto* join = request.mutable_imforumaddforumreq();
  join->set_forumid(kGroupId);
  join->set_requestoruid(kApplicant);
  join->set_authmsg(kApplicantMessage);
  out.push_back(request);

  if (first) {
    auto notice = groupEnvelope(pb::ZProto_TypeSystemMessageInfo2Notify);
    auto* system = notice.mutable_systemmessageinfo2notify();
    system->set_id(kGroupId);
    system->set_type(1);
    std::string text = "<platform>all</platform><from_version>0.0.1</from_version><title>";
    text += kNoticeTitle;
    text += "</title>";
    if (!options_.noticeLogoUrl.empty()) text += "<logo>" + options_.noticeLogoUrl + "</logo>";
    text += "<content><message>";
    text += kNoticeText;
    text += "</message></content>";
    system->set_message(text);
    out.push_back(notice);
  }
  return out;
}

pb::ZProto GroupWorld::memberLine(const Member& member, const std::string& text, std::uint32_t seqId) const {
  auto envelope = groupEnvelope(pb::ZProto_TypeImForumMsgReceivedReq);
  auto* line = envelope.mutable_imforummsgreceivedreq();
  line->set_forumid(kGroupId);
  line->set_seqid(seqId);
  auto* body = line->mutable_msg();
  body->set_msgtext(text);
  body->set_senderuid(member.uid);
  body->set_nickname(member.nickname);
  body->set_sendtime(now());
  body->set_timestamp(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     handlers_.clock()->wallNow().time_since_epoch())
                                                     .count()) +
                      seqId % 1000);
  return envelope;
}

void GroupWorld::say(const Member& member, const std::string& text) {
  auto line = memberLine(member, text, ++nextSeq_);
  if (autoDisplay_ || windowOpen_) {
    handlers_.broadcast(line);
    return;
  }
  // Blocked and closed: the line waits to be fetched; the count tells the client it is there.
  waiting_.push_back(line.imforummsgreceivedreq().msg());
  auto count = groupEnvelope(pb::ZProto_TypeImForumUnreadMsgCountNotify);
  count.mutable_imforumunreadmsgcountnotify()->set_forumid(kGroupId);
  count.mutable_imforumunreadmsgcountnotify()->set_msgcount(static_cast<std::uint32_t>(waiting_.size()));
  handlers_.record("group " + std::to_string(kGroupId) + ": " + std::to_string(waiting_.size()) + " lines wait");
  handlers_.broadcast(count);
}

void GroupWorld::memberWrites(std::uint32_t uid, const std::string& text) {
  handlers_.perform([this, uid, text] {
    for (const auto& member : members())
      if (member.uid == uid) say(member, text);
  });
}

void GroupWorld::fire(EventKind kind) {
  handlers_.perform([this, kind] { run(kind); });
}

void GroupWorld::tell(const pb::ZProto& notice, std::optional<SessionId> to) {
  if (to) {
    handlers_.send(*to, notice);
  } else {
    handlers_.broadcast(notice);
  }
}

void GroupWorld::run(EventKind kind, std::optional<SessionId> to) {
  switch (kind) {
    case EventKind::Bar: {
      barred_ = true;
      handlers_.record("group " + std::to_string(kGroupId) + ": sends barred");
      auto notice = groupEnvelope(pb::ZProto_TypeImForumBannedNotify);
      notice.mutable_imforumbannednotify()->set_result(pb::ImForumBannedNotify_Result_Result0);
      notice.mutable_imforumbannednotify()->set_forumid(kGroupId);
      tell(notice, to);
      break;
    }
    case EventKind::Kick: {
      auto notice = groupEnvelope(pb::ZProto_TypeImForumKickoutNotify);
      notice.mutable_imforumkickoutnotify()->set_forumid(kGroupId);
      notice.mutable_imforumkickoutnotify()->set_kickeruid(members().front().uid);
      for (const auto session : to ? std::vector<SessionId>{*to} : handlers_.peer().sessions()) {
        if (const auto uid = handlers_.peer().uidOf(session); uid != 0)
          handlers_.record("group " + std::to_string(kGroupId) + ": " + std::to_string(uid) + " asked to leave");
      }
      tell(notice, to);
      break;
    }
    case EventKind::Dissolve: {
      auto notice = groupEnvelope(pb::ZProto_TypeImForumDeleteNotify);
      notice.mutable_imforumdeletenotify()->set_forumid(kGroupId);
      handlers_.record("group " + std::to_string(kGroupId) + ": dissolved");
      tell(notice, to);
      break;
    }
  }
}

}  // namespace zorva::servicepeer
