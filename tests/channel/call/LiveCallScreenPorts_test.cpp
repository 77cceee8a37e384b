// The call screen's live ports: the peer it draws comes from the account's store (name, gender)
// and from the shell's record of the user (the presence the network line and the call's quality
// read).
#include <gtest/gtest.h>

#include <memory>

#include "channel/call/CallScreenPorts.h"
#include "store/DBCenter.h"
#include "tests/store/StoreFixture.h"

namespace zorva::channel {
namespace {

class LiveCallScreenPortsTest : public zorva::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    DBTUser bob;
    bob.uid = 7;
    bob.nickname = "Bob";
    bob.gender = 1;
    ASSERT_TRUE(store->AddUser(bob));
    DBCenter::setShared(std::shared_ptr<DBCenter>(std::move(store)));
  }
  void TearDown() override { DBCenter::setShared(nullptr); }
};

TEST_F(LiveCallScreenPortsTest, ThePeerCarriesThePresenceTheShellHoldsForHim) {
  pb::UserStatus wifi;
  wifi.set_uid(7);
  wifi.set_net(pb::UserStatus_Net_Net1);
  std::int32_t askedFor = 0;
  auto ports = liveCallScreenPorts(nullptr, [&](std::int32_t uid) -> std::optional<pb::UserStatus> {
    askedFor = uid;
    if (uid == 7) return wifi;
    return std::nullopt;
  });

  const auto bob = ports->peer(7);
  EXPECT_EQ(bob.name, "Bob");
  EXPECT_EQ(bob.gender, 1);
  EXPECT_EQ(askedFor, 7);
  ASSERT_TRUE(bob.status);
  EXPECT_TRUE(bob.status->has_net());
  EXPECT_EQ(bob.status->net(), pb::UserStatus_Net_Net1);

  // A user the shell holds no record of: no presence, nothing made up.
  const auto stranger = ports->peer(9);
  EXPECT_EQ(askedFor, 9);
  EXPECT_FALSE(stranger.status);
}

}  // namespace
}  // namespace zorva::channel
