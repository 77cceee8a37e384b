#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorva {

// A media server of a channel; ports are kept as text, each port followed by a dot.
struct MediaServerInfo {
  std::int32_t ipv4 = 0;
  std::int32_t ispType = 0;
  std::vector<std::int32_t> tcpPorts;
  std::vector<std::int32_t> udpPorts;
};

// A voice channel of the channel directory. A value: changes reach the store through AddChannel/UpdateChannel.
struct DBTChannel {
  std::int32_t sid = 0;
  std::int32_t asid = 0;
  std::int32_t count = 0;
  std::int32_t role = 0;
  std::int32_t topSid = 0;
  std::int32_t timeStamp = 0;
  std::string title;
  std::string logoUrl;
  std::string logoFile;
  std::vector<MediaServerInfo> mediaProxyList;
};

// A sub-channel of the current top channel.
struct DBTSubchannel {
  std::int32_t sid = 0;
  std::int32_t pid = 0;
  std::int32_t topSid = 0;
  std::int32_t timeStamp = 0;
  std::int32_t sort = 0;
  bool hasPassword = false;
  std::optional<std::string> title;
};

// A member seen in the current channel.
struct ChannelMember {
  std::int32_t uid = 0;
  std::string nickname;
  std::int32_t gender = 0;
};

// A member's roles, per sid.
struct ChannelRole {
  std::int32_t uid = 0;
  std::map<std::int32_t, std::int32_t> roles;
};

}  // namespace zorva
