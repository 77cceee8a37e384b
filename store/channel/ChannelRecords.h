#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.h"

namespace zorva {

// The application attribute that holds the number of users online in a channel or sub-channel.
// Ids arrive unsigned and the client holds them signed: whoever stores or reads a count formats
// the signed id, so an id of 2^31 or more finds its count.
inline std::string onlineCountKey(std::int32_t sid) { return "onLineCount_" + std::to_string(sid); }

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
  std::int64_t asid = 0;  // the short id people see and type
  std::int32_t count = 0;
  std::int32_t role = 0;
  std::int32_t topSid = 0;
  std::int32_t timeStamp = 0;
  std::string title;
  std::string logoUrl;
  std::string logoFile;
  std::vector<MediaServerInfo> mediaProxyList;
};

// A sub-channel of the current top channel: its place in the tree and its speaking, text and guest
// rules, each field under the name its archive key carries.
struct DBTSubchannel {
  std::int32_t sid = 0;
  std::int32_t pid = 0;
  std::int32_t top_sid = 0;
  std::int32_t time_stamp = 0;
  std::int32_t sort = 0;
  bool is_protect = false;  // entering asks for the password
  std::optional<std::string> title;  // none until the names answer

  std::int32_t codec = 0;  // as the service gives it
  // 0 free speech; 2 microphone queue (only the first in the queue speaks); any other value: only
  // managers speak; -1 not known yet. A new record is -1: until the sub-channel's details come, only
  // managers speak and no queue is reported. (A record read back from an archive without the key
  // reads 0, as an old record did.)
  static constexpr std::int32_t kStyleUnknown = -1;
  std::int32_t style = kStyleUnknown;
  bool sub_member_only = false;          // on a top channel: only members enter its sub-channels
  std::int32_t text_limit_mode = 0;      // 2: only managers write; 3: guests may not write
  bool is_text_limit = false;            // the rate limit is on
  std::int32_t text_limit_intervel = 0;  // seconds between two texts of one user
  bool text_limit_guest_only = false;    // the rate limit applies to guests only
  bool is_guest_limit = false;           // the guest rules below are on
  std::int32_t guest_wait_time = 0;      // minutes a guest waits before writing
  std::int32_t guest_max_text = 0;       // longest text of a guest; 0 no limit
  bool guest_join_mic_queue = false;
  bool guest_no_speak = false;  // guests may not speak in free speech
  bool guest_no_enter = false;  // kept; nothing enforces it
  std::int32_t count = 0;       // carried and archived, never read
  std::int32_t deny_text = 0;   // not 0: nobody writes here, managers included
  std::int32_t deny_voice = 0;  // not 0: nobody speaks here
  bool topAccessLimit = false;  // on a top channel: role 99 and below may not enter it

  // The keyed archive the store's channel buffer files hold (SubchannelCoding.cpp): every field
  // under a key equal to its name. A record read back is a plain value that no buffer holds until
  // the store files it; a missing key reads as 0, false or no title, a key of the wrong type (a text
  // where a number belongs, a number outside 32 bits, ...) makes the whole record none.
  Value encodeWithCoder() const;
  static std::optional<DBTSubchannel> initWithCoder(const Value& coded);

  bool operator==(const DBTSubchannel&) const = default;
};

// A member seen in the current channel.
struct ChannelMember {
  std::int32_t uid = 0;
  std::string nickname;
  std::int32_t gender = 0;

  bool operator==(const ChannelMember&) const = default;
};

// A member's roles, per sid.
struct ChannelRole {
  std::int32_t uid = 0;
  std::map<std::int32_t, std::int32_t> roleAndSidDic;  // sid -> role

  // The role in one channel or sub-channel, replacing the one held there; the others stay.
  void addRole(std::int32_t role, std::int32_t sid) { roleAndSidDic[sid] = role; }

  bool operator==(const ChannelRole&) const = default;
};

}  // namespace zorva
