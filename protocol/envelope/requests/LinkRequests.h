#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/envelope/ProtocolResult.h"
#include "protocol/envelope/ZProto.pb.h"

namespace zorva {

// What the login requests read of the running client.
struct LoginEnvironment {
  int netMediaType = 0;        // 1 on Wi-Fi
  std::uint32_t localIpv4 = 0; // the address's first octet in the least significant byte
  std::string clientVersion;   // the application's bundle version
};

// The answer routine to the service's heartbeat challenge: 16 bytes, or nullopt on failure.
using HeartbeatKeyFunction = std::function<std::optional<std::string>(std::string_view challenge)>;

// Request builders of the link and the login. Each returns the serialized envelope of one request.
namespace toProtobuf {

inline constexpr std::string_view kLoginFromWifi = "zorvamip,w";
inline constexpr std::string_view kLoginFromOther = "zorvamip,2";
inline constexpr std::string_view kProtocolVersion = "proxy_proto_5_0";

std::string toExchangeKeyReq(std::string_view rsaE, std::string_view rsaN);
std::string toFastResponseAck();
std::string toHeartBeatReq();
// With a challenge, `response` is genKey's answer to it; without one (or when genKey fails) the
// answer is an empty HeartBeatAck.
std::string toHeartBeatAck(const std::optional<std::string>& challenge, const HeartbeatKeyFunction& genKey);
// `password` is the clear password; only its digest goes out.
std::string toLoginReq(std::string_view name, std::string_view password, std::string_view imei,
                       bool ignoreBuddyList, const LoginEnvironment& environment);
std::string toLogoutReq();
std::string toLoginEventAck();
std::string toGuestLoginReq(std::string_view imei, const LoginEnvironment& environment);
// No test message is made: always nothing, and nothing is logged.
std::optional<std::string> toTestSystemMessage();
// Drops the first 4 bytes unread and parses the rest as an envelope.
ProtocolResult<std::unique_ptr<pb::ZProto>> parseProtoRawData(std::string_view data);

}  // namespace toProtobuf
}  // namespace zorva
