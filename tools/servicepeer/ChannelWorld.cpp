#include "tools/servicepeer/ChannelWorld.h"

#include <arpa/inet.h>

#include <algorithm>
#include <ctime>

namespace zorva::servicepeer {
namespace {

std::uint32_t now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

pb::ZProto envelopeOf(pb::ZProto_Type uri) {
  pb::ZProto envelope;
  envelope.set_uri(uri);
  return envelope;
}

}  // namespace

std::string onlineCountDeed(std::uint32_t topSid, std::uint32_t askedBy, std::uint32_t count) {
  return "online count of " + std::to_string(topSid) + " told " + std::to_string(askedBy) + ": " + std::to_string(count);
}

ChannelWorld::ChannelWorld(ServicePeer* peer, Options options) : peer_(peer), options_(std::move(options)) {
  for (const auto& proxy : options_.proxies) {
    if (auto info = serverInfo(proxy)) servers_.push_back(std::move(*info));
  }
  if (peer_ == nullptr) return;
  handlers_ = std::make_unique<PeerHandlers>(*peer_);
  for (const int uri : {pb::ZProto_TypeJoinSessionReq, pb::ZProto_TypeQuitSessionReq, pb::ZProto_TypeSession1On1CallReq,
                        pb::ZProto_TypeSession1On1CancelReq}) {
    handlers_->on(uri, [this](const pb::ZProto& request, SessionId session) {
      recordWaitingJoin(request, handlers_->peer().uidOf(session));
      for (const auto& reply : answer(request)) {
        handlers_->send(session, reply);
        if (reply.has_joinsessionack() && reply.joinsessionack().result() == pb::JoinSessionAck_Result_ResultNoSuchChannel)
          handlers_->record("join of " + std::to_string(reply.joinsessionack().topsid()) + " by " +
                            std::to_string(handlers_->peer().uidOf(session)) + " refused: no such channel");
      }
    });
  }
  handlers_->on(pb::ZProto_TypeSessionOnlineCountReq, [this](const pb::ZProto& request, SessionId session) {
    auto tell = [this, replies = answer(request), session] {
      for (const auto& reply : replies) {
        handlers_->send(session, reply);
        const auto& told = reply.sessiononlinecountack().countlist(0);
        handlers_->record(onlineCountDeed(told.sid(), handlers_->peer().uidOf(session), told.count()));
      }
    };
    if (options_.countAnswerDelay > Duration::zero()) {
      handlers_->after(options_.countAnswerDelay, std::move(tell));
    } else {
      tell();
    }
  });
}

ChannelWorld::~ChannelWorld() = default;

const WorldChannel* ChannelWorld::channelOf(std::uint32_t asked) const {
  const auto channel = std::find_if(options_.channels.begin(), options_.channels.end(),
                                    [&](const Channel& c) { return c.topSid == asked || c.asid == asked; });
  return channel == options_.channels.end() ? nullptr : &*channel;
}

void ChannelWorld::recordWaitingJoin(const pb::ZProto& request, std::uint32_t uid) {
  std::uint32_t asked = 0;
  const char* what = nullptr;
  if (request.uri() == pb::ZProto_TypeJoinSessionReq && request.has_joinsessionreq()) {
    asked = request.joinsessionreq().topsid();
    what = " kept waiting";
  } else if (request.uri() == pb::ZProto_TypeQuitSessionReq && request.quitsessionreq().has_topsid()) {
    asked = request.quitsessionreq().topsid();
    what = " given up";
  }
  const auto* channel = what ? channelOf(asked) : nullptr;
  if (!channel || channel->answersJoins) return;
  handlers_->record("join of " + std::to_string(channel->topSid) + " by " + std::to_string(uid) + what);
}

std::optional<pb::ServerInfo> ChannelWorld::serverInfo(const MediaProxy& proxy) {
  in_addr address{};
  if (proxy.tcpPorts.empty() || ::inet_pton(AF_INET, proxy.address.c_str(), &address) != 1) return std::nullopt;
  pb::ServerInfo info;
  info.set_ipv4(address.s_addr);  // network order, as the media engine takes it
  for (const auto port : proxy.tcpPorts) info.mutable_tcpports()->add_port(port);
  if (!proxy.udpPorts.empty()) {
    for (const auto port : proxy.udpPorts) info.mutable_udpports()->add_port(port);
  }
  return info;
}

void ChannelWorld::addProxies(google::protobuf::RepeatedPtrField<pb::ServerInfo>& list) const {
  for (const auto& server : servers_) *list.Add() = server;
}

pb::ZProto ChannelWorld::callMedia(std::uint32_t peerUid) {
  std::uint32_t topSid = 0;
  {
    std::lock_guard lock(mutex_);
    topSid = nextCall_++;
  }
  auto envelope = envelopeOf(pb::ZProto_TypeSession1On1JoinAck);
  auto* media = envelope.mutable_session1on1joinack();
  media->set_result(pb::Session1On1JoinAck_Result_Result0);
  media->set_topsid(topSid);
  media->set_asid(topSid);
  media->set_timestamp(now());
  media->set_peerid(peerUid);
  addProxies(*media->mutable_mediaproxy());
  return envelope;
}

std::vector<pb::ZProto> ChannelWorld::answer(const pb::ZProto& request) {
  std::vector<pb::ZProto> out;
  switch (request.uri()) {
    case pb::ZProto_TypeJoinSessionReq: {
      if (!request.has_joinsessionreq()) return out;
      // A join names the channel by its id or by the short id people type.
      const auto asked = request.joinsessionreq().topsid();
      const auto* channel = channelOf(asked);
      if (channel && !channel->answersJoins) return out;
      auto& reply = out.emplace_back(envelopeOf(pb::ZProto_TypeJoinSessionAck));
      auto* ack = reply.mutable_joinsessionack();
      ack->set_topsid(channel ? channel->topSid : asked);
      if (!channel) {
        ack->set_result(pb::JoinSessionAck_Result_ResultNoSuchChannel);
        return out;
      }
      ack->set_result(pb::JoinSessionAck_Result_ResultJoined);
      ack->set_asid(channel->asid);
      if (channel->appType != 0) ack->set_apptype(static_cast<pb::JoinSessionAck_AppType>(channel->appType));
      ack->set_timestamp(now());
      addProxies(*ack->mutable_mediaproxy());
      return out;
    }
    case pb::ZProto_TypeSessionOnlineCountReq: {
      const auto asked = request.sessiononlinecountreq().topsid();
      const auto channel = std::find_if(options_.channels.begin(), options_.channels.end(),
                                        [&](const Channel& c) { return c.topSid == asked && c.online != 0; });
      if (channel == options_.channels.end()) return out;
      auto* ack = out.emplace_back(envelopeOf(pb::ZProto_TypeSessionOnlineCountAck)).mutable_sessiononlinecountack();
      ack->set_result(pb::SessionOnlineCountAck_Result_ResultSuccess);
      auto* count = ack->add_countlist();
      count->set_sid(channel->topSid);
      count->set_count(channel->online);
      return out;
    }
    case pb::ZProto_TypeQuitSessionReq: {
      auto* ack = out.emplace_back(envelopeOf(pb::ZProto_TypeQuitSessionAck)).mutable_quitsessionack();
      ack->set_result(pb::QuitSessionAck_Result_ResultSuccess);
      if (request.quitsessionreq().has_topsid()) ack->set_topsid(request.quitsessionreq().topsid());
      return out;
    }
    case pb::ZProto_TypeSession1On1CallReq: {
      if (!request.has_session1on1callreq()) return out;
      const auto callee = request.session1on1callreq().calleeuid();
      auto& reply = out.emplace_back(envelopeOf(pb::ZProto_TypeSession1On1CallAck));
      auto* ack = reply.mutable_session1on1callack();
      ack->set_calleeuid(callee);
      if (callee == 0) {
        ack->set_result(pb::Session1On1CallAck_Result_Result1);
        return out;
      }
      ack->set_result(pb::Session1On1CallAck_Result_Result0);
      auto media = callMedia(callee);
      ack->set_topsid(media.session1on1joinack().topsid());
      out.push_back(std::move(media));
      if (options_.acceptCalls) {
        auto* response = out.emplace_back(envelopeOf(pb::ZProto_TypeSession1On1CallResponse))
                             .mutable_session1on1callresponse();
        response->set_response(pb::Session1On1CallResponse_Response_Response0);
        response->set_calleeuid(callee);
      }
      return out;
    }
    case pb::ZProto_TypeSession1On1CancelReq: {
      auto* ack = out.emplace_back(envelopeOf(pb::ZProto_TypeSession1On1CancelAck)).mutable_session1on1cancelack();
      ack->set_result(pb::Session1On1CancelAck_Result_Result0);
      ack->set_uid(request.session1on1cancelreq().calleeuid());
      return out;
    }
    default:
      return out;
  }
}

std::vector<pb::ZProto> ChannelWorld::incomingCall(std::uint32_t callerUid) {
  auto media = callMedia(callerUid);
  auto notice = envelopeOf(pb::ZProto_TypeSession1On1IncomingCallReq);
  auto* call = notice.mutable_session1on1incomingcallreq();
  call->set_calleruid(callerUid);
  call->set_topsid(media.session1on1joinack().topsid());
  call->set_version(1);
  return {notice, media};
}

void ChannelWorld::ringFrom(std::uint32_t callerUid) {
  if (peer_ == nullptr) return;
  for (const auto& envelope : incomingCall(callerUid)) peer_->sendEnvelope(envelope);
}

}  // namespace zorva::servicepeer
