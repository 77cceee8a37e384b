// The own channels of an account on the local service: the demo account's lists name channels the
// directory lists under the same names, any other uid (a guest's) gets two empty lists, and the
// answers carry the guild role.
#include "tools/servicepeer/ChannelListsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tools/directorypeer/DirectoryPeer.h"

namespace zorva::servicepeer {
namespace {

TEST(ChannelListsWorld, AnswersByTheAskingAccountAndNamesDirectoryChannels) {
  auto clock = std::make_shared<ManualClock>();
  ServicePeer peer{clock};
  ChannelListsWorld world(peer, {{ChannelListsWorld::kDemoUid, ChannelListsWorld::demoAccountLists()}});
  pb::ZProto favourites;
  favourites.set_uri(pb::ZProto_TypeFavoriteReq);
  pb::ZProto guild;
  guild.set_uri(pb::ZProto_TypeGuildReq);

  const auto demo = world.answer(favourites, ChannelListsWorld::kDemoUid);
  ASSERT_EQ(demo.size(), 1u);
  ASSERT_EQ(demo[0].uri(), pb::ZProto_TypeFavoriteAck);
  ASSERT_EQ(demo[0].favoriteack().favoritelist_size(), 2);
  const auto demoGuild = world.answer(guild, ChannelListsWorld::kDemoUid);
  ASSERT_EQ(demoGuild.size(), 1u);
  const auto& guildList = demoGuild[0].guildack().guildlist();
  ASSERT_EQ(guildList.size(), 2);
  EXPECT_EQ(guildList[0].role(), pb::ChannelRole200);
  EXPECT_EQ(world.favouriteRequests(), 1);
  EXPECT_EQ(world.guildRequests(), 1);

  const auto& directory = directorypeer::DirectoryPeer::channels();
  const auto listed = [&](std::uint32_t sid, std::uint32_t asid, const std::string& name) {
    return std::any_of(directory.begin(), directory.end(), [&](const directorypeer::DirectoryPeer::Channel& c) {
      return c.sid == sid && c.asid == asid && c.nick == name;
    });
  };
  for (const auto& item : demo[0].favoriteack().favoritelist()) EXPECT_TRUE(listed(item.sid(), item.asid(), item.description())) << item.sid();
  for (const auto& item : guildList) EXPECT_TRUE(listed(item.sid(), item.asid(), item.description())) << item.sid();

  for (const std::uint32_t other : {20001u, 0u}) {
    SCOPED_TRACE(other);
    const auto none = world.answer(favourites, other);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].favoriteack().result(), pb::FavoriteAck_Result_ResultSuccess);
    EXPECT_EQ(none[0].favoriteack().favoritelist_size(), 0);
    EXPECT_EQ(world.answer(guild, other)[0].guildack().guildlist_size(), 0);
    EXPECT_EQ(world.lastAskedBy(), other);
  }
  pb::ZProto join;
  join.set_uri(pb::ZProto_TypeJoinSessionReq);
  EXPECT_TRUE(world.answer(join, ChannelListsWorld::kDemoUid).empty());
}

}  // namespace
}  // namespace zorva::servicepeer
