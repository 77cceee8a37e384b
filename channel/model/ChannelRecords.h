#pragma once
// The plain records of the channel the user is in. The sub-channel, member and role records are
// the store's (it keeps them in its channel buffers and archives the sub-channels,
// store/channel/SubchannelCoding.h); this file adds what the channel feature does with them: the
// three role classes every permission test uses, a role record's own update rule, the microphone
// queue of a sub-channel and the small records of the service's answers.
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

class CurrentChannelInfo;

using zorva::ChannelMember;
using zorva::ChannelPwdInfo;
using zorva::ChannelRole;
using zorva::DBTSubchannel;

// Role values the client knows (the service assigns them per channel and sub-channel).
inline constexpr std::int32_t kRoleGuest = 25;
inline constexpr std::int32_t kRoleMember = 100;
inline constexpr std::int32_t kRoleSubManager = 150;
inline constexpr std::int32_t kRoleFirstLevelSubManager = 175;

// The role classes, the one road of every manager and guest test. The record forms take the
// member's effective role in the sub-channel the user is in (MajiaType::getRealRoleNew with a channel
// model's current sub-channel, top channel and short id, and the parents of the sub-channel records
// that model reads); the forms without a model use the process's shared one. A missing record is a
// guest. The value forms compare a role value already known, as unsigned.
struct ChannelRoleClass {
  static bool isGuest(const ChannelRole* role);         // effective role <= 25
  static bool lessThenMember(const ChannelRole* role);  // effective role <= 99
  static bool isManager(const ChannelRole* role);       // effective role > 100
  static bool isGuest(const ChannelRole* role, CurrentChannelInfo& model);
  static bool lessThenMember(const ChannelRole* role, CurrentChannelInfo& model);
  static bool isManager(const ChannelRole* role, CurrentChannelInfo& model);
  static bool isGuestClass(std::int32_t role);          // below 26
  static bool lessThenMemberClass(std::int32_t role);   // below 100
  static bool isManagerClass(std::int32_t role);        // above 100
  // The effective role of a record in a sub-channel of the current channel (the uid is not used).
  static std::int32_t getMyChannelRoleInSid(std::int32_t sid, const ChannelRole* role, std::int32_t uid);
  static std::int32_t getMyChannelRoleInSid(std::int32_t sid, const ChannelRole* role, CurrentChannelInfo& model);
};

// A role notice applied to a member's record. In the top channel (its id or its short id) a 150
// changes nothing and any other role replaces every entry; in a sub-channel a 100 is stored, a 150
// is stored with 100 for the top channel, and other roles change nothing.
void receiveNewRole(ChannelRole& record, std::int32_t role, std::int32_t sid, std::int32_t topSid,
                    std::int32_t topAsid);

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
