#include "channel/room/MajiaType.h"

#include <algorithm>
#include <fmt/format.h>

#include "channel/model/CurrentChannelInfo.h"
#include "store/DBCenter.h"
#include "store/channel/SubChannelBuffer.h"

namespace zorva::channel {
namespace {

std::int32_t roleIn(const ChannelRole& record, std::int32_t id) {
  const auto found = record.roleAndSidDic.find(id);
  return found == record.roleAndSidDic.end() ? 0 : MajiaType::newValueOfRoleInt(found->second);
}

}  // namespace

std::int32_t MajiaType::getRealRoleNew(const ChannelRole* role, std::int32_t sid, std::int32_t topSid,
                                       std::int32_t topAsid, const Context& context) {
  if (!context.inChannel || !role) return kRoleGuest;
  std::int32_t top = roleIn(*role, topSid);
  if (top == 0) top = roleIn(*role, topAsid);
  if (top == 0) return kRoleGuest;
  if (top != kRoleMember) return top;
  if (sid == topSid) return kRoleMember;
  std::int32_t own = roleIn(*role, sid);
  const std::int32_t pid = context.parentOf ? context.parentOf(sid).value_or(0) : 0;
  std::int32_t parent = pid != topSid ? roleIn(*role, pid) : 0;
  if (pid == topSid && own == kRoleSubManager) own = kRoleFirstLevelSubManager;
  if (pid != topSid && parent == kRoleSubManager) parent = kRoleFirstLevelSubManager;
  return std::max({kRoleMember, own, parent});
}

std::int32_t MajiaType::getRealRoleNew(const ChannelRole* role, std::int32_t sid, std::int32_t topSid,
                                       std::int32_t topAsid) {
  Context context;
  context.inChannel = isInChannel(CurrentChannelInfo::sharePtr()->currentSid());
  context.parentOf = [](std::int32_t id) -> std::optional<std::int32_t> {
    const auto store = DBCenter::installed();
    if (!store) return std::nullopt;
    std::optional<std::int32_t> pid;
    store->subChannels().updateSubchannel(id, [&](DBTSubchannel& record) { pid = record.pid; });
    return pid;
  };
  return getRealRoleNew(role, sid, topSid, topAsid, context);
}

int MajiaType::getMajia24ImageCol(std::int32_t role, std::int32_t gender) {
  static constexpr std::int32_t kKnown[] = {1000, 300, 255, 230, 200, 175, 150, 100, 88, 66};
  int row = static_cast<int>(std::size(kKnown));  // any other value: the guest's row
  for (int i = 0; i < static_cast<int>(std::size(kKnown)); ++i)
    if (role == kKnown[i]) row = i;
  return 2 * row + (gender == 0 ? 2 : 1);
}

std::string MajiaType::getMajia24ImageName(std::int32_t role, std::int32_t gender) {
  return fmt::format("majia_image_{}.png", getMajia24ImageCol(role, gender));
}

}  // namespace zorva::channel
