#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// A media proxy as the service names it in its answers.
struct MediaProxy {
  std::string address = "127.0.0.1";  // dotted IPv4
  std::vector<std::uint16_t> tcpPorts;
  std::vector<std::uint16_t> udpPorts;
};

// A channel of the local service.
struct WorldChannel {
  std::uint32_t topSid;
  std::uint32_t asid;
  std::uint32_t appType = 0;  // 1 a basketball game's channel, 2 the basketball fans' club
  // The people in it, as the directory lists them: the service's answer to an online-count
  // question. 0: another world answers for the channel (its room, its game), or nobody does.
  std::uint32_t online = 0;
  // Whether the service answers a join of it. false: its channel server keeps every join waiting
  // (the client's own leave is all that ends one).
  bool answersJoins = true;
};

// The line a world records when it tells a client how many are in a channel.
std::string onlineCountDeed(std::uint32_t topSid, std::uint32_t askedBy, std::uint32_t count);

// The voice channels and one-to-one calls of the local service. Beside the peer, like the buddy
// responder, it answers a channel join with the channel's ids and the media proxies, a leave with
// its acknowledgement, an online-count question with the channel's count when it knows one, and a call request with the call's acknowledgement, the call's media
// channel (its proxies) and, when the callee picks up at once, the callee's acceptance.
class ChannelWorld {
 public:
  using Channel = WorldChannel;
  static constexpr Channel kDemoChannel{87001, 8701};
  // Its one name: the directory lists it so, the room shows it, a buddy in it is seen there.
  static constexpr const char* kDemoChannelName = "语音大厅";
  // A channel whose joins the service keeps waiting (not listed in the directory: entered by its
  // number).
  static constexpr Channel kWaitingChannel{87077, 8777, 0, 0, false};

  struct Options {
    std::vector<MediaProxy> proxies;
    // The channels that exist; a join of any other is answered "no such channel".
    std::vector<Channel> channels{kDemoChannel};
    // Every callee accepts at once.
    bool acceptCalls = true;
    // How long an online-count answer takes (a service far away, answering after the screen that
    // asked has settled); none: at once.
    Duration countAnswerDelay{};
  };

  // Answers on the peer's loop, each link what it asked (a null peer: answer() only).
  ChannelWorld(ServicePeer* peer, Options options);
  ~ChannelWorld();
  ChannelWorld(const ChannelWorld&) = delete;
  ChannelWorld& operator=(const ChannelWorld&) = delete;

  // The envelopes the service sends for one received envelope, in order (none for what it ignores).
  std::vector<pb::ZProto> answer(const pb::ZProto& request);
  // An incoming call from the caller: the call notice and the call's media channel.
  std::vector<pb::ZProto> incomingCall(std::uint32_t callerUid);
  // Sends incomingCall to the client.
  void ringFrom(std::uint32_t callerUid);

  // The proxy's record on the wire: the address in network order, as the media engine takes it;
  // none for an address that is not dotted IPv4 or a proxy without a TCP port.
  static std::optional<pb::ServerInfo> serverInfo(const MediaProxy& proxy);
  // The first channel id handed to a call; each further call takes the next.
  static constexpr std::uint32_t kFirstCallChannel = 700001;

 private:
  void addProxies(google::protobuf::RepeatedPtrField<pb::ServerInfo>& list) const;
  pb::ZProto callMedia(std::uint32_t peerUid);
  // The channel a join names by its id or by its short id, or null.
  const WorldChannel* channelOf(std::uint32_t asked) const;
  // Records a join of a channel that keeps joins waiting, and the client's leave that ends it.
  void recordWaitingJoin(const pb::ZProto& request, std::uint32_t uid);

  ServicePeer* peer_;
  Options options_;
  std::vector<pb::ServerInfo> servers_;
  std::mutex mutex_;
  std::uint32_t nextCall_ = kFirstCallChannel;
  std::unique_ptr<PeerHandlers> handlers_;  // last: goes first
};

}  // namespace zorva::servicepeer
