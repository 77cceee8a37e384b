#include "store/StorePorts.h"

#include "foundation/files/MediaFiles.h"
#include "store/channel/ChannelRecords.h"

namespace zorva {

void StorePort::removeRelatedMediaFileForMsg(const std::string& text) { Utils::removeRelatedMediaFileForMsg(text); }

std::int32_t StorePort::getRealRoleNew(const ChannelRole& role, std::int32_t sid, std::int32_t topSid, std::int32_t) {
  if (const auto found = role.roles.find(sid); found != role.roles.end()) return found->second;
  if (const auto found = role.roles.find(topSid); found != role.roles.end()) return found->second;
  return 0;
}

}  // namespace zorva
