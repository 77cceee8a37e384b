// A voice channel whose codec is AMR-WB: the person enters the demonstration channel, whose members
// speak AMR-WB through the world's media peer; the speaker's turn shows with his seconds left, his
// voice is decoded and handed to the sound device, and the person then takes the microphone in
// his own turn and speaks, which the world's media peer receives.
#include <cstdlib>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/RoomWorld.h"

namespace zorva::journeys {
namespace {

class WideBandChannelJourney : public Journey {
 protected:
  WideBandChannelJourney() { ::setenv("ZORVA_WORLD_ROOM_CODEC", "amrwb", 1); }
  ~WideBandChannelJourney() override {
    endProgram();
    ::unsetenv("ZORVA_WORLD_ROOM_CODEC");
  }
};

TEST_F(WideBandChannelJourney, AMemberIsHeardInAmrWbAndThePersonSpeaksInHisTurn) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheHallSignedIn());
  auto* room = world().peers().room();
  ASSERT_NE(room, nullptr);

  // A member holds the microphone: his name and his seconds left show, and his AMR-WB voice is
  // decoded and reaches the sound device.
  ASSERT_TRUE(waitFor("小雨"));
  ASSERT_TRUE(waitUntil([&] { return shows("11s") || shows("10s") || shows("9s"); }, "the speaker's seconds left"));
  ASSERT_TRUE(waitUntil([&] { return voicesHeard() > 0; }, "the speaker's voice decoded for the sound device"));

  // Into the queue; in his own turn the person takes the microphone and speaks.
  ASSERT_TRUE(tapImage("icon_channel_maixu_r.png"));
  ASSERT_TRUE(tap("排 麦"));
  ASSERT_TRUE(waitForWorld("queue joined by 10001"));
  ASSERT_TRUE(waitFor("是时候上麦了，点击右侧按钮说话", std::chrono::seconds(60)));
  ASSERT_TRUE(tapImage("icon_channel_talk.png"));
  ASSERT_TRUE(waitUntil([&] { return showsImage("icon_channel_talking.png"); }, "the microphone held"));
  ASSERT_TRUE(waitUntil([&] { return world().peers().voicePacketsFrom(10001) > 0; },
                        "the person's voice at the world's media peer"));
  ASSERT_TRUE(tap("下 麦"));
  ASSERT_TRUE(waitForWorld("queue left by 10001"));
  ASSERT_TRUE(waitFor("排 麦"));
}

}  // namespace
}  // namespace zorva::journeys
