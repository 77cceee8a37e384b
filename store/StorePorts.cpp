#include "store/StorePorts.h"

#include "foundation/files/MediaFiles.h"
#include "store/channel/ChannelRecords.h"

namespace zorva {

void StorePort::removeRelatedMediaFileForMsg(const std::string& text) { Utils::removeRelatedMediaFileForMsg(text); }

std::int32_t StorePort::getRealRoleNew(const ChannelRole& role, std::int32_t sid, std::int32_t topSid, std::int32_t) {
  if (const auto found = role.roleAndSidDic.find(sid); found != role.roleAndSidDic.end()) return found->second;
  if (const auto found = role.roleAndSidDic.find(topSid); found != role.roleAndSidDic.end()) return found->second;
  return 0;
}

}  // namespace zorva
