// A chat with a buddy who is offline: the client asks the service when he was last online and the
// chat's header says so.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class LastSeenJourney : public Journey {};

TEST_F(LastSeenJourney, AnOfflineBuddysChatTellsWhenHeWasLastOnline) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  // 老王 is offline from the start (the world's presence turns reach him last).
  ASSERT_TRUE(scrollUntil("老王"));
  ASSERT_TRUE(tap("老王"));
  ASSERT_TRUE(waitForWorld("last logout of 1 told 10001"));
  ASSERT_TRUE(waitFor("上次在线:", kDefaultLimit, true));
}

}  // namespace
}  // namespace zorva::journeys
