// A channel entered by the short number people type: the grid's search field takes 8701, the
// service answers the join with the channel's numbers and tells them once more, and the room of
// 语音大厅 opens.
#include <algorithm>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::journeys {
namespace {

class ChannelByNumberJourney : public Journey {};

TEST_F(ChannelByNumberJourney, TheShortNumberOpensTheRoom) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(typeInto("输入频道号进入频道", "8701"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("channel 87001 joined by 10001"));
  const auto joins = world().peers().service().received();
  EXPECT_TRUE(std::any_of(joins.begin(), joins.end(), [](const pb::ZProto& envelope) {
    return envelope.uri() == pb::ZProto_TypeJoinSessionReq && envelope.joinsessionreq().topsid() == 8701;
  })) << "the join names the number typed";
  ASSERT_TRUE(waitFor("公屏"));
  ASSERT_TRUE(waitFor("语音大厅", kDefaultLimit, true));
}

}  // namespace
}  // namespace zorva::journeys
