#pragma once

#include <cstdint>
#include <string>

#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// The service's statistics collector on the link: every statistics pack a client uploads is noted
// in the peer's deeds, as "statistic <act> from <uid>" followed by " szl <text>" when the pack
// carries the channel media text.
class StatisticsWorld {
 public:
  explicit StatisticsWorld(ServicePeer& peer);

  static std::string deedOf(const pb::StatisticsPack& pack, std::uint32_t uid);

 private:
  PeerHandlers handlers_;
};

}  // namespace zorva::servicepeer
