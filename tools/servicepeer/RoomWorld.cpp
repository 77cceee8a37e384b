#include "tools/servicepeer/RoomWorld.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "foundation/digest/Digest.h"

namespace zorva::servicepeer {
namespace {

pb::ZProto roomEnvelope(pb::ZProto_Type uri) {
  pb::ZProto envelope;
  envelope.set_uri(uri);
  return envelope;
}

void fillUser(pb::SessionUserInfo& info, std::uint32_t uid, const std::string& nickname, std::uint32_t sid,
              int role) {
  info.mutable_userinfo()->set_uid(uid);
  info.mutable_userinfo()->set_nickname(nickname);
  auto* granted = info.add_roles();
  granted->set_sid(sid);
  granted->set_role(static_cast<pb::ChannelRole>(role));
}

// The rooms each service runs, so that where a user sits is answered once across them. A room
// leaves before its handlers close, under the lock an answer holds while it asks the others.
std::mutex roomsLock;
std::multimap<const ServicePeer*, const RoomWorld*>& rooms() {
  static auto* all = new std::multimap<const ServicePeer*, const RoomWorld*>;
  return *all;
}

}  // namespace

RoomWorld::RoomWorld(ServicePeer& peer, Options options)
    : options_(std::move(options)), peer_(&peer), handlers_(std::make_unique<PeerHandlers>(peer)) {
  {
    std::lock_guard lock(roomsLock);
    rooms().emplace(peer_, this);
  }
  handlers_->on(pb::ZProto_TypeJoinSessionReq, [this](const pb::ZProto& request, SessionId session) {
    if (!request.has_joinsessionreq()) return;
    const auto asked = request.joinsessionreq().topsid();
    if (asked == options_.topSid || asked == options_.asid) {
      onJoin(session, request.joinsessionreq().subsessionid());
      // Joined by the short id people type: the service tells the channel's numbers once more.
      if (asked == options_.asid) {
        auto real = roomEnvelope(pb::ZProto_TypeJoinSessionReal);
        real.mutable_joinsessionreal()->set_asid(options_.asid);
        real.mutable_joinsessionreal()->set_topsid(options_.topSid);
        handlers_->send(session, real);
      }
    } else {
      onLeave(session);  // a link is in one channel at a time
    }
  });
  handlers_->on(pb::ZProto_TypeQuitSessionReq, [this](const pb::ZProto&, SessionId session) { onLeave(session); });
  handlers_->onClosed([this](SessionId session) { onLeave(session); });
  for (const int uri : {pb::ZProto_TypeSessionFaceReq, pb::ZProto_TypeSubsessionListallReq,
                        pb::ZProto_TypeSubsessionNamesReq, pb::ZProto_TypeSubsessionDetailReq,
                        pb::ZProto_TypeVisitSubsession, pb::ZProto_TypeSubsessionUserListReq,
                        pb::ZProto_TypeSessionUserInfoReq, pb::ZProto_TypeUpdateIgnorePushReq, pb::ZProto_TypeSessionMicqueueJoin,
                        pb::ZProto_TypeSessionMicqueueLeave, pb::ZProto_TypeFlowerGiftReq, pb::ZProto_TypeSessionPwdReq}) {
    handlers_->on(uri, [this](const pb::ZProto& request, SessionId session) { answer(request, session); });
  }
  // Anyone may ask where a user sits (the follow from a buddy's chat asks before joining).
  handlers_->on(pb::ZProto_TypeSessionUserSubsessionReq,
                [this](const pb::ZProto& request, SessionId session) { answerSeat(request, session); });
  // Anyone may ask how many are in the channel: the directory's rows ask before joining.
  handlers_->on(pb::ZProto_TypeSessionOnlineCountReq, [this](const pb::ZProto& request, SessionId session) {
    if (!options_.countsOnline || request.sessiononlinecountreq().topsid() != options_.topSid) return;
    if (options_.countAnswerDelay > Duration::zero()) {
      handlers_->after(options_.countAnswerDelay, [this, session] { answerOnlineCount(session); });
    } else {
      answerOnlineCount(session);
    }
  });
  for (const auto& member : options_.members) queue_.push_back(member.uid);
  handlers_->perform([this] { startTurn(); });
}

// The timers read handlers_: stop them while it still points at the handlers (reset() nulls it
// before the handlers wait for a timer under way).
RoomWorld::~RoomWorld() {
  {
    std::lock_guard lock(roomsLock);
    const auto [first, last] = rooms().equal_range(peer_);
    for (auto at = first; at != last; ++at) {
      if (at->second == this) {
        rooms().erase(at);
        break;
      }
    }
  }
  handlers_->close();
  handlers_.reset();
}

std::vector<std::uint32_t> RoomWorld::queue() {
  std::vector<std::uint32_t> copy;
  handlers_->perform([&] { copy = queue_; });
  return copy;
}

const RoomWorld::SubChannel* RoomWorld::sub(std::uint32_t sid) const {
  const auto found = std::find_if(options_.subs.begin(), options_.subs.end(),
                                  [sid](const SubChannel& s) { return s.sid == sid; });
  return found == options_.subs.end() ? nullptr : &*found;
}

std::string RoomWorld::nicknameOf(std::uint32_t uid) const {
  for (const auto* people : {&options_.members, &options_.listeners}) {
    for (const auto& m : *people) {
      if (m.uid == uid) return m.nickname;
    }
  }
  // Anyone else the world knows (the signed-in account, a buddy) by the name it has everywhere.
  if (const auto* user = findWorldUser(uid)) return user->nickname;
  return "听众" + std::to_string(uid);
}

pb::ZProto RoomWorld::queueNotice() const {
  auto envelope = roomEnvelope(pb::ZProto_TypeSessionMicqueueNotify);
  auto* notice = envelope.mutable_sessionmicqueuelistnotify();
  notice->set_channelid(options_.topSid);
  auto* q = notice->mutable_micqueueinfo();
  q->set_ismute(queueMuted_);
  q->set_isdisable(queueDisabled_);
  const auto spent = std::chrono::duration_cast<std::chrono::seconds>(handlers_->clock()->now() - turnStart_);
  q->set_spendtime(queue_.empty() ? 0 : static_cast<std::uint32_t>(spent.count()));
  q->set_totaltime(static_cast<std::uint32_t>((turnLength_.count() > 0 ? turnLength_ : options_.turn).count()));
  for (const auto uid : queue_) q->add_uids(uid);
  return envelope;
}

void RoomWorld::toChannel(const pb::ZProto& envelope) {
  for (const auto& [session, client] : clients_) {
    if (client.sid == options_.topSid && !client.idle) handlers_->send(session, envelope);
  }
}

void RoomWorld::onJoin(SessionId session, std::uint32_t subSid) {
  const std::uint32_t at = sub(subSid) ? subSid : options_.topSid;
  clients_[session] = Client{handlers_->peer().uidOf(session), at};
  handlers_->record("channel " + std::to_string(options_.topSid) + " joined by " + std::to_string(clients_[session].uid) +
                    (at == options_.topSid ? std::string() : " at " + std::to_string(at)));
  startListenedTimers();
  handlers_->send(session, queueNotice());
  handlers_->send(session, roomEnvelope(pb::ZProto_TypeAppAddedNotify));
  auto flowers = roomEnvelope(pb::ZProto_TypeFlowerConfigNotify);
  flowers.mutable_flowerconfignotify()->set_currentcount(clients_[session].flowers);
  flowers.mutable_flowerconfignotify()->set_grownperiod(300);
  flowers.mutable_flowerconfignotify()->set_maxcount(5);
  handlers_->send(session, flowers);
  if (const auto card = singerCardNow(); card && at == options_.topSid) {
    handlers_->record("singer card of " + std::to_string(card->singercardpush().singer()) + " pushed to " +
                      std::to_string(clients_[session].uid));
    handlers_->send(session, *card);
  }
  // A join straight into a sub-channel: the client is told where it is.
  if (at != options_.topSid) {
    auto moved = roomEnvelope(pb::ZProto_TypeSubsessionChanged);
    moved.mutable_subsessionchanged()->set_result(pb::SubSessionChanged_Result_ResultMoved);
    moved.mutable_subsessionchanged()->set_newsid(at);
    handlers_->send(session, moved);
  }
  for (const auto& [deed, after] : options_.adminScript) {
    handlers_->after(after, [this, deed] { doAdminDeed(deed); });
  }
}

std::optional<std::uint32_t> RoomWorld::seatOf(std::uint32_t uid) const {
  for (const auto* people : {&options_.members, &options_.listeners}) {
    for (const auto& m : *people) {
      if (m.uid == uid) return m.sid == 0 ? options_.topSid : m.sid;
    }
  }
  for (const auto& [session, client] : clients_) {
    if (client.uid == uid && uid != 0) return client.sid;
  }
  return std::nullopt;
}

bool RoomWorld::seatedElsewhere(std::uint32_t uid) const {
  std::lock_guard lock(roomsLock);
  const auto [first, last] = rooms().equal_range(peer_);
  for (auto at = first; at != last; ++at) {
    if (at->second != this && at->second->seatOf(uid)) return true;
  }
  return false;
}

void RoomWorld::answerSeat(const pb::ZProto& request, SessionId session) {
  const auto uid = request.sessionusersubsessionreq().user();
  auto reply = roomEnvelope(pb::ZProto_TypeSessionUserSubsessionAck);
  auto* ack = reply.mutable_sessionusersubsessionack();
  ack->mutable_info()->set_uid(uid);
  const auto seat = seatOf(uid);
  if (!seat && (!options_.answersUnseated || seatedElsewhere(uid))) return;
  ack->set_result(seat ? pb::SessionUserSubsessionAck_Result_ResultSuccess : pb::SessionUserSubsessionAck_Result_Result1);
  if (seat) {
    ack->mutable_info()->set_topsid(options_.topSid);
    ack->mutable_info()->set_subsid(*seat);
  }
  handlers_->record("told " + std::to_string(handlers_->peer().uidOf(session)) + " where " + std::to_string(uid) +
                    " sits: " + (seat ? std::to_string(options_.topSid) + "/" + std::to_string(*seat) : "not here"));
  handlers_->send(session, reply);
}

void RoomWorld::onLeave(SessionId session) {
  const auto found = clients_.find(session);
  if (found == clients_.end()) return;
  const auto uid = found->second.uid;
  clients_.erase(found);
  leaveQueue(uid);
  if (clients_.empty()) stopListenedTimers();
}

// The members speak and write only while someone is in the channel: the timers run only then.
void RoomWorld::startListenedTimers() {
  if (!speakTimer_ && options_.speak) speakTimer_ = handlers_->every(kPacketPeriod, [this] { speakTick(); });
  if (!writeTimer_ && options_.write && !options_.lines.empty())
    writeTimer_ = handlers_->every(options_.textEvery, [this] { writeTick(); });
}

void RoomWorld::stopListenedTimers() {
  for (auto* timer : {&speakTimer_, &writeTimer_}) {
    if (*timer) (*timer)->invalidate();
    timer->reset();
  }
}

void RoomWorld::startTurn() {
  turnStart_ = handlers_->clock()->now();
  turnLength_ = options_.turn;
  const auto turn = ++turnNumber_;
  if (queue_.empty()) return;
  // The turn ends when its time is up, unless another began before.
  handlers_->after(options_.turn, [this, turn] {
    if (turn == turnNumber_) nextTurn();
  });
  auto notice = roomEnvelope(pb::ZProto_TypeSessionMicqueueTurn);
  notice.mutable_sessionmicqueueturn()->set_channelid(options_.topSid);
  notice.mutable_sessionmicqueueturn()->set_uid(queue_.front());
  notice.mutable_sessionmicqueueturn()->set_time(static_cast<std::uint32_t>(options_.turn.count()));
  toChannel(notice);
  if (const auto card = singerCardNow(); card && !clients_.empty()) {
    handlers_->record("singer card of " + std::to_string(card->singercardpush().singer()) + " pushed to the channel");
    toChannel(*card);
  }
}

std::optional<pb::ZProto> RoomWorld::singerCardNow() const {
  if (queue_.empty() || !options_.singerCard || !simulated(queue_.front())) return std::nullopt;
  const auto pictures = options_.singerCard(queue_.front());
  if (pictures.empty()) return std::nullopt;
  auto card = roomEnvelope(pb::ZProto_TypeSingerCardPush);
  card.mutable_singercardpush()->set_singer(queue_.front());
  card.mutable_singercardpush()->set_title(nicknameOf(queue_.front()));
  for (const auto& picture : pictures) card.mutable_singercardpush()->add_gallery(picture);
  return card;
}

void RoomWorld::joinQueue(std::uint32_t uid) {
  if (std::find(queue_.begin(), queue_.end(), uid) != queue_.end()) return;
  queue_.push_back(uid);
  auto join = roomEnvelope(pb::ZProto_TypeSessionMicqueueJoin);
  join.mutable_sessionmicqueuejoin()->set_channelid(options_.topSid);
  join.mutable_sessionmicqueuejoin()->add_uids(uid);
  toChannel(join);
  if (queue_.size() == 1) startTurn();
}

void RoomWorld::leaveQueue(std::uint32_t uid) {
  const auto at = std::find(queue_.begin(), queue_.end(), uid);
  if (at == queue_.end()) return;
  const bool wasSpeaking = at == queue_.begin();
  queue_.erase(at);
  auto leave = roomEnvelope(pb::ZProto_TypeSessionMicqueueLeave);
  leave.mutable_sessionmicqueueleave()->set_channelid(options_.topSid);
  leave.mutable_sessionmicqueueleave()->add_uids(uid);
  toChannel(leave);
  if (wasSpeaking) startTurn();
}

// The speaker's turn is over: it leaves the microphone (a simulated member lines up again at the
// end) and the next in line gets a full turn.
void RoomWorld::nextTurn() {
  if (queue_.empty()) return;
  const auto done = queue_.front();
  queue_.erase(queue_.begin());
  auto timeout = roomEnvelope(pb::ZProto_TypeSessionMicqueueTimeout);
  timeout.mutable_sessionmicqueuetimeout()->set_channelid(options_.topSid);
  timeout.mutable_sessionmicqueuetimeout()->set_uid(done);
  toChannel(timeout);
  if (simulated(done)) {
    queue_.push_back(done);
    auto join = roomEnvelope(pb::ZProto_TypeSessionMicqueueJoin);
    join.mutable_sessionmicqueuejoin()->set_channelid(options_.topSid);
    join.mutable_sessionmicqueuejoin()->add_uids(done);
    toChannel(join);
  }
  startTurn();
}

int RoomWorld::roleOf(std::uint32_t uid) const {
  if (simulated(uid)) return 100;
  if (managers_.count(uid) != 0) return 200;
  return subManagers_.count(uid) != 0 ? 100 : 25;
}

void RoomWorld::fillMember(pb::SessionUserInfo& info, std::uint32_t uid, const std::string& nickname, int role) const {
  fillUser(info, uid, nickname, options_.topSid, role);
  const auto managed = subManagers_.find(uid);
  if (managed == subManagers_.end() || managers_.count(uid) != 0) return;
  auto* granted = info.add_roles();
  granted->set_sid(managed->second);
  granted->set_role(pb::ChannelRole175);
}

bool RoomWorld::simulated(std::uint32_t uid) const {
  return std::any_of(options_.members.begin(), options_.members.end(), [uid](const Member& m) { return m.uid == uid; });
}

void RoomWorld::speakTick() {
  if (queue_.empty() || clients_.empty() || queueMuted_) return;
  const auto speaker = queue_.front();
  if (simulated(speaker)) options_.speak(speaker, options_.topSid, packet_++);
}

void RoomWorld::writeTick() {
  if (clients_.empty() || options_.members.empty() || linesHeld_) return;
  const auto& member = options_.members[nextWriter_++ % options_.members.size()];
  const auto& line = options_.lines[nextLine_++ % options_.lines.size()];
  options_.write(member.uid, options_.topSid, line);
  ++linesWritten_;
  lastLine_ = line;
}

void RoomWorld::holdLines(bool held) {
  handlers_->perform([&] { linesHeld_ = held; });
}

std::pair<std::uint64_t, std::string> RoomWorld::lastLineWritten() {
  std::pair<std::uint64_t, std::string> last;
  handlers_->perform([&] { last = {linesWritten_, lastLine_}; });
  return last;
}

void RoomWorld::forEachSeatedIn(std::uint32_t sid,
                                const std::function<void(std::uint32_t, const std::string&, std::int32_t)>& each) const {
  const auto top = options_.topSid;
  if (sid == top) {
    for (const auto& m : options_.members) each(m.uid, m.nickname, 100);
  }
  for (const auto& m : options_.listeners) {
    if ((m.sid == 0 ? top : m.sid) == sid) each(m.uid, m.nickname, 25);
  }
  for (const auto& [other, c] : clients_) {
    if (c.sid == sid && c.uid != 0) each(c.uid, nicknameOf(c.uid), roleOf(c.uid));
  }
}

std::uint32_t RoomWorld::seatedIn(std::uint32_t sid) const {
  std::uint32_t people = 0;
  forEachSeatedIn(sid, [&](std::uint32_t, const std::string&, std::int32_t) { ++people; });
  return people;
}

void RoomWorld::answerOnlineCount(SessionId session) {
  auto reply = roomEnvelope(pb::ZProto_TypeSessionOnlineCountAck);
  auto* ack = reply.mutable_sessiononlinecountack();
  ack->set_result(pb::SessionOnlineCountAck_Result_ResultSuccess);
  auto* count = ack->add_countlist();
  count->set_sid(options_.topSid);
  // The people the member lists hold: the same count wherever it is shown.
  count->set_count(static_cast<std::uint32_t>(options_.members.size() + options_.listeners.size() + clients_.size()));
  // Someone inside the channel hears each sub-channel's people too, as its member list holds them
  // (the sub-channel tree counts them by the sub-channel).
  if (clients_.count(session)) {
    for (const auto& s : options_.subs) {
      auto* seated = ack->add_countlist();
      seated->set_sid(s.sid);
      seated->set_count(seatedIn(s.sid));
    }
  }
  handlers_->send(session, reply);
  handlers_->record(onlineCountDeed(options_.topSid, handlers_->peer().uidOf(session), count->count()));
}

void RoomWorld::answer(const pb::ZProto& request, SessionId session) {
  const auto client = clients_.find(session);
  if (client == clients_.end()) return;  // only what a member of the channel asks
  const auto top = options_.topSid;
  auto detailOf = [this, top](pb::SessionDetail& detail, std::uint32_t sid) {
    detail.set_sid(sid);
    if (sid == top) {
      detail.set_description(options_.title);
      detail.set_style(options_.queue ? pb::SessionDetail_Style_StyleQueue : pb::SessionDetail_Style_StyleFree);
      if (options_.codec == Codec::amrWb) detail.set_codec(pb::SessionDetail_Codec_Codec3);
      return;
    }
    const auto* s = sub(sid);
    if (!s) return;
    detail.set_description(s->name);
    detail.set_pid(parentOf(*s));
    detail.set_isprotect(!s->password.empty());
    detail.set_style(s->queue ? pb::SessionDetail_Style_StyleQueue : pb::SessionDetail_Style_StyleFree);
  };
  switch (request.uri()) {
    case pb::ZProto_TypeSessionFaceReq: {
      auto reply = roomEnvelope(pb::ZProto_TypeSessionFaceAck);
      auto* ack = reply.mutable_sessionfaceack();
      ack->set_result(pb::SessionFaceAck_Result_ResultSuccess);
      ack->set_topsid(top);
      ack->set_url(options_.logoUrl);
      detailOf(*ack->mutable_topdetail(), top);
      handlers_->send(session, reply);
      return;
    }
    case pb::ZProto_TypeSubsessionListallReq: {
      auto reply = roomEnvelope(pb::ZProto_TypeSubsessionListallAck);
      auto* ack = reply.mutable_subsessionlistallack();
      ack->set_result(pb::SubSessionListAllAck_Result_ResultSuccess);
      for (const auto& s : options_.subs) {
        auto* pair = ack->add_idlist();
        pair->set_sid(s.sid);
        pair->set_pid(parentOf(s));
      }
      handlers_->record("sub-channel tree of " + std::to_string(top) + " sent to " + std::to_string(client->second.uid));
      handlers_->send(session, reply);
      return;
    }
    case pb::ZProto_TypeSubsessionNamesReq: {
      auto reply = roomEnvelope(pb::ZProto_TypeSubsessionNamesAck);
      auto* ack = reply.mutable_subsessionnamesack();
      ack->set_result(pb::SubSessionNamesAck_Result_ResultSuccess);
      for (const auto sid : request.subsessionnamesreq().subsessionids()) {
        auto* name = ack->add_sessionnames();
        name->set_sid(sid);
        if (sid == top) {
          name->set_sessionname(options_.title);
        } else if (const auto* s = sub(sid)) {
          name->set_sessionname(s->name);
          name->set_haspassword(!s->password.empty());
        }
      }
      handlers_->send(session, reply);
      return;
    }
    case pb::ZProto_TypeSubsessionDetailReq: {
      auto reply = roomEnvelope(pb::ZProto_TypeSubsessionDetailAck);
      auto* ack = reply.mutable_subsessiondetailack();
      const auto sid = request.subsessiondetailreq().sid();
      const bool known = sid == top || sub(sid);
      ack->set_result(known ? pb::SubSessionDetailAck_Result_ResultSuccess : pb::SubSessionDetailAck_Result_Result1);
      if (known) detailOf(*ack->mutable_sessiondetail(), sid);
      handlers_->send(session, reply);
      return;
    }
    case pb::ZProto_TypeVisitSubsession: {
      const auto sid = request.visitsubsessionreq().targetsid();
      auto reply = roomEnvelope(pb::ZProto_TypeSubsessionChanged);
      auto* changed = reply.mutable_subsessionchanged();
      const auto* s = sub(sid);
      if (sid != top && !s) {
        changed->set_result(pb::SubSessionChanged_Result_ResultEnterFailed);
      } else if (s && !s->password.empty() &&
                 request.visitsubsessionreq().password() != Utils::strMd5(s->password).value_or("")) {
        changed->set_result(pb::SubSessionChanged_Result_ResultNoPermission);
        handlers_->record("wrong password for " + std::to_string(sid) + " from " + std::to_string(client->second.uid));
      } else {
        changed->set_result(pb::SubSessionChanged_Result_ResultMoved);
        changed->set_newsid(sid);
        const auto uid = client->second.uid;
        if (client->second.sid == top && sid != top) leaveQueue(uid);
        client->second.sid = sid;
        handlers_->record("sub-channel " + std::to_string(sid) + " entered by " + std::to_string(uid));
      }
      handlers_->send(session, reply);
      if (changed->result() == 0 && sid == top) handlers_->send(session, queueNotice());
      return;
    }
    case pb::ZProto_TypeSubsessionUserListReq: {
      const auto sid = request.subsessionuserlistreq().subsessionid();
      auto reply = roomEnvelope(pb::ZProto_TypeSubsessionUserListAck);
      auto* ack = reply.mutable_subsessionuserlistack();
      ack->set_result(pb::SubSessionUserListAck_Result_ResultSuccess);
      ack->set_subsessionid(sid);
      forEachSeatedIn(sid, [&](std::uint32_t uid, const std::string& nickname, std::int32_t role) {
        fillMember(*ack->add_userinfolist(), uid, nickname, role);
      });
      handlers_->record("member list of " + std::to_string(sid) + " sent to " + std::to_string(client->second.uid));
      handlers_->send(session, reply);
      return;
    }
    case pb::ZProto_TypeSessionUserInfoReq: {
      auto reply = roomEnvelope(pb::ZProto_TypeSessionUserInfoAck);
      auto* ack = reply.mutable_sessionuserinfoack();
      ack->set_result(pb::SessionUserInfoAck_Result_ResultSuccess);
      for (const auto uid : request.sessionuserinforeq().uidlist()) {
        fillMember(*ack->add_userinfolist(), uid, nicknameOf(uid), roleOf(uid));
      }
      handlers_->send(session, reply);
      return;
    }
    case pb::ZProto_TypeUpdateIgnorePushReq: {
      // The channel's notices stop for a client in idle mode and resume when it comes back, with
      // the whole queue as it is now (it missed the changes).
      const auto& ignore = request.updateignorepushreq();
      const bool back = ignore.type() == pb::IgnorePushType1 && client->second.idle && !ignore.isignore();
      if (ignore.type() == pb::IgnorePushType1) client->second.idle = ignore.isignore();
      auto reply = roomEnvelope(pb::ZProto_TypeUpdateIgnorePushAck);
      reply.mutable_updateignorepushack()->set_result(pb::UpdateIgnorePushAck_Result_Result0);
      reply.mutable_updateignorepushack()->set_isignore(ignore.isignore());
      handlers_->send(session, reply);
      if (back && client->second.sid == top) handlers_->send(session, queueNotice());
      return;
    }
    case pb::ZProto_TypeSessionPwdReq: {
      // The sub-channels a password closes.
      auto reply = roomEnvelope(pb::ZProto_TypeSessionPwdAck);
      reply.mutable_sessionpwdack()->set_result(pb::SessionPWDAck_Result_ResultSuccess);
      for (const auto& s : options_.subs)
        if (!s.password.empty()) reply.mutable_sessionpwdack()->add_sessionpwds(s.sid);
      handlers_->send(session, reply);
      return;
    }
    case pb::ZProto_TypeSessionMicqueueJoin:
      if (queueDisabled_) {
        handlers_->record("queue closed to " + std::to_string(client->second.uid));
        return;
      }
      if (client->second.sid == top && client->second.uid != 0) {
        handlers_->record("queue joined by " + std::to_string(client->second.uid));
        joinQueue(client->second.uid);
      }
      return;
    case pb::ZProto_TypeSessionMicqueueLeave:
      handlers_->record("queue left by " + std::to_string(client->second.uid));
      leaveQueue(client->second.uid);
      return;
    case pb::ZProto_TypeFlowerGiftReq: {
      auto reply = roomEnvelope(pb::ZProto_TypeFlowerGiftNotify);
      auto* item = reply.mutable_flowergiftnotify()->add_giftitems();
      item->set_peeruid(request.flowergiftreq().peeruid());
      item->set_count(request.flowergiftreq().count());
      toChannel(reply);
      // The receiver's card: the flowers he has been given, shown at his row.
      const auto peer = request.flowergiftreq().peeruid();
      // The giver's own count as the service keeps it.
      auto& left = client->second.flowers;
      left -= std::min(left, request.flowergiftreq().count());
      handlers_->record("flower from " + std::to_string(client->second.uid) + " to " + std::to_string(peer) + ": " +
                        std::to_string(request.flowergiftreq().count()) + " given, " + std::to_string(left) + " left");
      auto mine = roomEnvelope(pb::ZProto_TypeFlowerSyncMyData);
      mine.mutable_flowersyncmydata()->set_currentcount(left);
      handlers_->send(session, mine);
      auto& received = flowersReceived_[peer];
      received += request.flowergiftreq().count();
      auto card = roomEnvelope(pb::ZProto_TypeCardMicqueueNotify);
      card.mutable_cardmicqueuenotify()->set_micqueueuid(peer);
      card.mutable_cardmicqueuenotify()->set_flowercount(received);
      toChannel(card);
      return;
    }
    default:
      return;
  }
}

}  // namespace zorva::servicepeer
