// The link state's gateway flag: the network centre writes it on the main thread when the service
// link connects, while a call's media thread reads it to open the media link through the same
// gateway. Built with ThreadSanitizer (scripts/test.sh): a flag that is not atomic fails here.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "service/link/ImBizLink.h"

namespace zorva {
namespace {

TEST(LinkStateRace, TheGatewayFlagIsReadByTheMediaThreadWhileTheLinkConnects) {
  ImBizLinkState state;
  std::atomic<bool> done{false};
  std::atomic<int> viaGateway{0};
  std::thread media([&] {
    while (!done) {
      if (state.isConnectedByCMWAP) ++viaGateway;
    }
  });
  for (int i = 0; i < 400; ++i) state.isConnectedByCMWAP = i % 2 == 0;
  done = true;
  media.join();
  EXPECT_FALSE(state.isConnectedByCMWAP) << "the last connect was direct";
}

}  // namespace
}  // namespace zorva
