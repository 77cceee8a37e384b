// The group world's scripted events as the program reads them from its environment, and what it
// sends after a login.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/servicepeer/GroupWorld.h"

namespace zorva::servicepeer {
namespace {

TEST(GroupWorldEvents, ReadsKindAtSecondsAndLeavesOutWhatDoesNotParse) {
  using K = GroupWorld::EventKind;
  struct Case {
    std::string text;
    std::vector<std::pair<K, int>> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"bar@20", {{K::Bar, 20}}},
      {"bar@5,kick@60,dissolve@90", {{K::Bar, 5}, {K::Kick, 60}, {K::Dissolve, 90}}},
      {"kick@0", {{K::Kick, 0}}},
      {"mute@5,bar@,bar@x,bar@-3,bar@7s,kick@99999999", {}},
      {"bar@5,,kick@6", {{K::Bar, 5}, {K::Kick, 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::pair<K, int>> got;
    for (const auto& event : GroupWorld::eventsFromText(c.text))
      got.emplace_back(event.kind, static_cast<int>(event.after.count()));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(GroupWorldLogin, GroupTailAndJoinRequestEveryLoginTheNoticeOnce) {
  ServicePeer peer;
  GroupWorld world(peer);
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first);
    std::vector<int> uris;
    for (const auto& envelope : world.afterLogin(first)) uris.push_back(envelope.uri());
    std::vector<int> expected{pb::ZProto_TypeForumInfoNotify, pb::ZProto_TypeImForumTailNotify,
                              pb::ZProto_TypeImForumAddForumReq};
    if (first) expected.push_back(pb::ZProto_TypeSystemMessageInfo2Notify);
    EXPECT_EQ(uris, expected);
  }
  const auto request = world.afterLogin(false)[2].imforumaddforumreq();
  EXPECT_EQ(request.forumid(), GroupWorld::kGroupId);
  EXPECT_EQ(request.requestoruid(), GroupWorld::kApplicant);
}

}  // namespace
}  // namespace zorva::servicepeer
