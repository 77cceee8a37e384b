// The numbers of the embedded world's people: a guest, each account and each user of the world are
// told apart by their uid wherever the world records what someone did, so no two of them share one
// (an account is the world user of its own number, as the demo account is 晓风).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/RunLoop.h"
#include "tests/support/TempDir.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/GuestWorld.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva {
namespace {

TEST(WorldUidsTest, TheGuestAccountsAndWorldUsersHoldDistinctNumbers) {
  test::TempDir dir;
  RunLoop loop;
  loop.bindToCurrentThread();
  RunLoop::setMain(&loop);
  // As the program starts it: with the other account the run command names.
  localpeers::EmbeddedWorld::Options options;
  options.account = "alice";
  options.password = "demo-password";
  options.caches = dir.path() / "caches";
  auto world = localpeers::EmbeddedWorld::start(options);
  ASSERT_TRUE(world);

  const auto accounts = world->accounts().accountUids();
  ASSERT_GE(accounts.size(), 3u) << "the demo account, alice and the one-key registration's";
  std::map<std::uint32_t, int> accountsByUid;
  for (const auto uid : accounts) ++accountsByUid[uid];
  for (const auto& [uid, count] : accountsByUid) EXPECT_EQ(count, 1) << "accounts sharing uid " << uid;
  EXPECT_EQ(world->accounts().uidOf("alice"), 20001u);

  std::set<std::uint32_t> users;
  for (const auto& user : servicepeer::worldUsers())
    EXPECT_TRUE(users.insert(user.uid).second) << "world users sharing uid " << user.uid;

  const auto guest = servicepeer::kGuestUid;
  EXPECT_EQ(std::count(accounts.begin(), accounts.end(), guest), 0) << "an account holds the guest's uid " << guest;
  EXPECT_EQ(users.count(guest), 0u) << "a world user holds the guest's uid " << guest;
  for (const auto& person : servicepeer::GuestWorld::people()) EXPECT_NE(person.uid, guest);
  // The made-up buddies of a long list (ZORVA_WORLD_BUDDIES) stay clear of it too.
  for (const auto& person : servicepeer::BuddyListWorld::peopleOf(2000)) {
    EXPECT_NE(person.uid, guest);
    EXPECT_EQ(std::count(accounts.begin(), accounts.end(), person.uid), 0) << "buddy " << person.uid << " is an account";
  }
}

}  // namespace
}  // namespace zorva
