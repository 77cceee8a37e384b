#pragma once

// Helpers of the application shell's tests.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/net/ReachabilitySource.h"
#include "platform/RunLoop.h"
#include "platform/ui/Toaster.h"
#include "service/biz/ImBiz.h"
#include "tests/support/FixedRoute.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::app::test {

// Records every toast instead of showing it.
class RecordingToaster : public ui::Toaster {
 public:
  void showToast(ui::ToastKind kind, const std::string& text) override { shown.push_back({kind, text}); }
  std::vector<std::pair<ui::ToastKind, std::string>> shown;
};

using zorva::test::FixedRoute;

// Runs the loop until the client has handled everything the peer sent it before this call, on a
// signed-in link. The peer's heartbeat request goes out behind it on the same link, and the client
// answers it only after it has handed every envelope read before it to its queue; the queue then
// runs dry, each listener having heard its envelope. What a world sends after a login answer (the
// guest world's users, messages and group) is queued on the link as the answer goes out, so after
// the client's own login is done this waits for all of it: a pause after the answer (as
// ClientStart::waitForLogin makes) is no proof on a busy machine.
inline ::testing::AssertionResult receivePeerSends(RunLoop& loop, servicepeer::ServicePeer& peer, ImBiz& biz,
                                                   std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  const int before = peer.verifiedAnswers();
  peer.sendHeartbeatRequest(std::string("marker"));
  if (!loop.runUntil([&] { return peer.verifiedAnswers() > before; }, bound))
    return ::testing::AssertionFailure() << "the client answered no heartbeat";
  if (!loop.runUntil([&] { return biz.taskQueue().operationCount() == 0; }, bound))
    return ::testing::AssertionFailure() << "the client's queue never ran dry";
  loop.runUntilIdle();
  return ::testing::AssertionSuccess();
}

}  // namespace zorva::app::test
