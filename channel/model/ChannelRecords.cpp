#include "channel/model/ChannelRecords.h"

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "protocol/messages/channel/ChannelRoom.pb.h"

namespace zorva::channel {

void MyMicqueueInfo::copyFromMicqueue(const pb::SessionMicqueueInfo& queue) {
  isMute = queue.ismute();
  if (queue.has_isdisable()) isDisable = queue.isdisable();
  spendTime = static_cast<std::int32_t>(queue.spendtime());
  totalTime = static_cast<std::int32_t>(queue.totaltime());
  Utils::logf(LogModule::kChannel, LogLevel::kDebug, "maixu totalTime = {}", totalTime);
  mutableUidsList.clear();
  for (const auto uid : queue.uids()) mutableUidsList.push_back(static_cast<std::int32_t>(uid));
}

}  // namespace zorva::channel
