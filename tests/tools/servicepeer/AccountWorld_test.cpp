// The account world with the messaging core signed in as the demo account: its own information,
// the IM numbers of the world's people, and the in-app password change that the world keeps.
#include "tools/servicepeer/AccountWorld.h"

#include <gtest/gtest.h>

#include <map>

#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/service/support/PeerBizFixture.h"

namespace zorva::servicepeer {
namespace {

struct Answers : ImBizNotificationToUIDelegate {
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray&) override {
    results[uri] = result;
  }
  std::map<std::int32_t, std::int32_t> results;
};

class AccountWorldTest : public testing::PeerBizTest {
 protected:
  AccountWorldTest() {
    peer.setBehaviour(AccountWorld::behaviour());
    world = AccountWorld::withDemoAccount(peer);
    world->setLeaveBindingRequests(true);
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, IncomingServices{}));
    biz->addProtocolListener(answers, {pb::ZProto_TypeChangePasswordAck, pb::ZProto_TypeMyInfoAck,
                                       pb::ZProto_TypeImUserImidAck});
    biz->login("10001", std::string("zorva123"));
    signedIn = runUntil([&] { return biz->state.loginedSuccess; });
  }
  ~AccountWorldTest() override { biz->removeListener(answers.get()); }

  bool answered(int uri) {
    return runUntil([&] { return answers->results.count(uri) != 0; });
  }

  std::unique_ptr<AccountWorld> world;
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();
  bool signedIn = false;
};

TEST_F(AccountWorldTest, TheSignedInAccountsNewPasswordIsKeptForItsNextLogin) {
  ASSERT_TRUE(signedIn);
  biz->ChangePasswordReq("k8song99", std::nullopt);
  ASSERT_TRUE(answered(pb::ZProto_TypeChangePasswordAck));
  EXPECT_EQ(answers->results[pb::ZProto_TypeChangePasswordAck], 0);
  EXPECT_TRUE(world->passwordIs("10001", "k8song99"));
  EXPECT_TRUE(world->passwordIs("13800000000", "k8song99")) << "the bound number signs in with it too";
  EXPECT_FALSE(world->passwordIs("10001", "zorva123"));
}

TEST_F(AccountWorldTest, TheOwnInformationAndEveryonesIMNumber) {
  ASSERT_TRUE(signedIn);
  biz->getMyInfo();
  ASSERT_TRUE(answered(pb::ZProto_TypeMyInfoAck));
  EXPECT_EQ(answers->results[pb::ZProto_TypeMyInfoAck], 0);
  const auto own = store.store->GetUserByUid(10001);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->nickname, "晓风");

  biz->queryUserImid({1001, 87101});
  ASSERT_TRUE(answered(pb::ZProto_TypeImUserImidAck));
  settle();
  for (const std::int32_t uid : {1001, 87101}) {
    const auto row = store.store->GetUserByUid(uid);
    ASSERT_TRUE(row.has_value()) << uid;
    EXPECT_EQ(row->imid, uid) << "the world's IM number is the uid";
  }
}

}  // namespace
}  // namespace zorva::servicepeer
