#pragma once
// The plain records of the channel the user is in. The sub-channel, member and role records are
// the store's (it keeps them in its channel buffers and archives the sub-channels,
// store/channel/SubchannelCoding.h); this file adds what the channel feature does with them: the
// role values it knows, the microphone queue of a sub-channel and the small records of the
// service's answers. (A member's role in a sub-channel is MajiaType::getRealRoleNew's, through the
// room's and the channel model's ports.)
#include <cstdint>
#include <memory>
#include <vector>

#include "service/incoming/SubChannelDetails.h"
#include "store/channel/ChannelRecords.h"
#include "store/channel/SubchannelCoding.h"

namespace zorva::pb {
class SessionMicqueueInfo;
}

namespace zorva::channel {

using zorva::ChannelMember;
using zorva::ChannelPwdInfo;
using zorva::ChannelRole;
using zorva::DBTSubchannel;

// Role values the client knows (the service assigns them per channel and sub-channel).
inline constexpr std::int32_t kRoleGuest = 25;
inline constexpr std::int32_t kRoleMember = 100;
inline constexpr std::int32_t kRoleSubManager = 150;
inline constexpr std::int32_t kRoleFirstLevelSubManager = 175;

// The microphone queue of one sub-channel as the room keeps it.
struct MyMicqueueInfo {
  std::int32_t sid = 0;
  bool isMute = false;     // muted by a manager
  bool isDisable = false;  // joining disabled by a manager
  std::int32_t spendTime = 0;  // seconds the first in the queue has spoken, at the copy
  std::int32_t totalTime = 0;  // seconds of one turn
  std::vector<std::int32_t> mutableUidsList;  // in order; the first holds the microphone

  std::vector<std::int32_t>& uidsList() { return mutableUidsList; }
  // Takes a full-queue notice's queue; a notice without the disable field keeps the record's.
  void copyFromMicqueue(const pb::SessionMicqueueInfo& queue);
};

struct ChannelNotification {
  std::int32_t sid = 0;
  std::int32_t pid = 0;
  std::int32_t asid = 0;
};

}  // namespace zorva::channel
