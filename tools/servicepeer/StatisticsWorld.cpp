#include "tools/servicepeer/StatisticsWorld.h"

namespace zorva::servicepeer {

StatisticsWorld::StatisticsWorld(ServicePeer& peer) : handlers_(peer) {
  handlers_.on(pb::ZProto_TypeUploadStatistics, [this](const pb::ZProto& envelope, SessionId session) {
    const auto uid = handlers_.peer().uidOf(session);
    for (const auto& pack : envelope.uploadstatistics().infos()) handlers_.record(deedOf(pack, uid));
  });
}

std::string StatisticsWorld::deedOf(const pb::StatisticsPack& pack, std::uint32_t uid) {
  std::string deed = "statistic " + pack.act() + " from " + std::to_string(uid);
  if (pack.has_szl()) deed += " szl " + pack.szl();
  return deed;
}

}  // namespace zorva::servicepeer
