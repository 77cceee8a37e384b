#include "channel/model/ChannelRecords.h"

#include "channel/model/CurrentChannelInfo.h"
#include "channel/room/MajiaType.h"
#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "protocol/messages/channel/ChannelRoom.pb.h"

namespace zorva::channel {
namespace {

// The role in the sub-channel the model's user is in.
std::int32_t effectiveRole(const ChannelRole* role, CurrentChannelInfo& model) {
  return ChannelRoleClass::getMyChannelRoleInSid(model.currentSid(), role, model);
}

}  // namespace

bool ChannelRoleClass::isGuest(const ChannelRole* role, CurrentChannelInfo& model) {
  return effectiveRole(role, model) <= 25;
}
bool ChannelRoleClass::lessThenMember(const ChannelRole* role, CurrentChannelInfo& model) {
  return effectiveRole(role, model) <= 99;
}
bool ChannelRoleClass::isManager(const ChannelRole* role, CurrentChannelInfo& model) {
  return effectiveRole(role, model) > 100;
}
bool ChannelRoleClass::isGuest(const ChannelRole* role) { return isGuest(role, *CurrentChannelInfo::sharePtr()); }
bool ChannelRoleClass::lessThenMember(const ChannelRole* role) {
  return lessThenMember(role, *CurrentChannelInfo::sharePtr());
}
bool ChannelRoleClass::isManager(const ChannelRole* role) { return isManager(role, *CurrentChannelInfo::sharePtr()); }
bool ChannelRoleClass::isGuestClass(std::int32_t role) { return static_cast<std::uint32_t>(role) < 26; }
bool ChannelRoleClass::lessThenMemberClass(std::int32_t role) { return static_cast<std::uint32_t>(role) < 100; }
bool ChannelRoleClass::isManagerClass(std::int32_t role) { return static_cast<std::uint32_t>(role) > 100; }

std::int32_t ChannelRoleClass::getMyChannelRoleInSid(std::int32_t sid, const ChannelRole* role,
                                                     CurrentChannelInfo& model) {
  MajiaType::Context context;
  context.inChannel = isInChannel(model.currentSid());
  context.parentOf = [&model](std::int32_t id) -> std::optional<std::int32_t> {
    const auto record = model.port().subchannel(id);
    return record ? std::optional(record->pid) : std::nullopt;
  };
  return MajiaType::getRealRoleNew(role, sid, model.topSid(), model.asid(), context);
}

std::int32_t ChannelRoleClass::getMyChannelRoleInSid(std::int32_t sid, const ChannelRole* role, std::int32_t) {
  return getMyChannelRoleInSid(sid, role, *CurrentChannelInfo::sharePtr());
}

void receiveNewRole(ChannelRole& record, std::int32_t role, std::int32_t sid, std::int32_t topSid,
                    std::int32_t topAsid) {
  if (sid == topSid || sid == topAsid) {
    if (role == kRoleSubManager) return;
    record.roleAndSidDic.clear();
    record.addRole(role, sid);
    return;
  }
  if (role == kRoleMember) {
    record.addRole(role, sid);
  } else if (role == kRoleSubManager) {
    record.addRole(kRoleMember, topSid);
    record.addRole(role, sid);
  }
}

void MyMicqueueInfo::copyFromMicqueue(const pb::SessionMicqueueInfo& queue) {
  isMute = queue.ismute();
  if (queue.has_isdisable()) isDisable = queue.isdisable();
  spendTime = static_cast<std::int32_t>(queue.spendtime());
  totalTime = static_cast<std::int32_t>(queue.totaltime());
  Utils::consoleLog(fmt::format("maixu totalTime = {}", totalTime));
  Utils::logf(LogModule::kChannel, LogLevel::kError, "maixu totalTime = {}", totalTime);
  mutableUidsList.clear();
  for (const auto uid : queue.uids()) mutableUidsList.push_back(static_cast<std::int32_t>(uid));
}

}  // namespace zorva::channel
