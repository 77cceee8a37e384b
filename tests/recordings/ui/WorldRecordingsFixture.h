#pragma once
// The recording screens with the embedded world's recordings service behind them: what the screens
// ask is answered by the world, and its replies go through the client's dispatch into the cache.
#include <vector>

#include "recordings/SocReceivedPakHandler.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/recordings/ui/RecordingScreensFixture.h"
#include "tools/servicepeer/RecordingsWorld.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::test {

class WorldRecordingsFixture : public RecordingScreensFixture {
 protected:
  WorldRecordingsFixture() {
    worldSoc = SocBiz::create(sender, *loop, files);
    handler = std::make_shared<SocReceivedPakHandler>(worldSoc, files, *loop, SocReceivedPakHandler::ReportToast{});
    RecordingScreensHost::shared().soc = worldSoc;
    loop->runUntilIdle();
  }
  ~WorldRecordingsFixture() override { RecordingScreensHost::shared().soc.reset(); }

  // Hands every request sent so far to the world and its answers to the dispatch, until quiet.
  void exchange() {
    for (int round = 0; round < 20 && !sender->sent.empty(); ++round) {
      std::vector<pb::ZSoc> requests;
      requests.swap(sender->sent);
      for (const pb::ZSoc& request : requests) {
        asked.push_back(request);
        if (request.uri() == 33) ++followListQueries;
        if (auto reply = world.answer(request, kMe)) handler->processPack(*reply);
        loop->runUntilIdle();
      }
    }
    seconds(0.2);
  }

  std::shared_ptr<RecordingHost> sender = std::make_shared<RecordingHost>();
  std::shared_ptr<SocBiz> worldSoc;
  std::shared_ptr<SocReceivedPakHandler> handler;
  servicepeer::ServicePeer peer{clock};
  servicepeer::RecordingsWorld world{peer};
  int followListQueries = 0;
  // Every request the world was handed, in order.
  std::vector<pb::ZSoc> asked;
  std::vector<pb::ZSoc> askedOf(std::int32_t uri) const {
    std::vector<pb::ZSoc> out;
    for (const auto& request : asked)
      if (request.uri() == uri) out.push_back(request);
    return out;
  }
};

}  // namespace zorva::test
