// The account world with the messaging core signed in as the demo account: its own information,
// the IM numbers of the world's people, and the in-app password change that the world keeps.
#include "tools/servicepeer/AccountWorld.h"

#include <gtest/gtest.h>

#include <map>

#include "protocol/envelope/requests/AccountRequests.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tools/servicepeer/WorldUsers.h"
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
                                       pb::ZProto_TypeImUserImidAck, pb::ZProto_TypeUpdateMyInfoAck,
                                       pb::ZProto_TypeRegisterAck, pb::ZProto_TypeImPhoneVerifyAck,
                                       pb::ZProto_TypeFriendUpdateMyInfoAck});
    biz->login("10001", std::string("zorva123"));
    signedIn = runUntil([&] { return biz->state.loginedSuccess; });
  }
  ~AccountWorldTest() override { biz->removeListener(answers.get()); }

  bool answered(int uri) {
    return runUntil([&] { return answers->results.count(uri) != 0; });
  }
  // Sends the request and waits for its answer's result (-1 when none came).
  int resultOf(int uri, const std::string& request) {
    answers->results.erase(uri);
    biz->send(request);
    return answered(uri) ? answers->results[uri] : -1;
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

// Profile updates: a refused one (a refused word, a text over 20 characters) changes nothing the
// service gives; a kept one is the own information from then on.
TEST_F(AccountWorldTest, AProfileUpdateIsKeptOrRefusedByTheServicesRule) {
  ASSERT_TRUE(signedIn);
  struct Case {
    const char* name;
    std::string nickname, signature, birthday;
    int result;
    const char* nicknameAfter;
    const char* birthdayAfter;
  };
  std::string longSignature;
  for (int i = 0; i < 21; ++i) longSignature += "签";
  const Case cases[] = {
      {"kept", "风子", "新的签名", "19990101", 0, "风子", "19990101"},
      {"a refused word in the nickname", "管理员风子", "新的签名", "20000101", 1, "风子", "19990101"},
      {"a refused word in the signature", "风子", "我是管理员", "20000101", 1, "风子", "19990101"},
      {"a signature of 21 characters", "风子", longSignature, "20000101", 1, "风子", "19990101"},
      {"20 characters pass", "二十个字的昵称二十个字的昵称二十个字的昵", "签", "20010101", 0,
       "二十个字的昵称二十个字的昵称二十个字的昵", "20010101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OwnProfile profile;
    profile.uid = 10001;
    profile.nickname = c.nickname;
    profile.signature = c.signature;
    profile.birthday = c.birthday;
    EXPECT_EQ(resultOf(pb::ZProto_TypeUpdateMyInfoAck, toProtobuf::toImUpdateMyInfoReq(profile)), c.result);
    EXPECT_EQ(world->nicknameOf("10001"), c.nicknameAfter);
    answers->results.erase(pb::ZProto_TypeMyInfoAck);
    biz->getMyInfo();
    ASSERT_TRUE(answered(pb::ZProto_TypeMyInfoAck));
    settle();
    const auto own = store.store->GetUserByUid(10001);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->nickname, c.nicknameAfter);
    EXPECT_EQ(own->birthday, c.birthdayAfter);
  }
}

// A registered account gets a number no one holds: not a user of the world (30001 is 阿杰), not
// another account.
TEST_F(AccountWorldTest, ARegisteredAccountGetsANumberNoOneHolds) {
  ASSERT_TRUE(signedIn);
  std::vector<std::uint32_t> given;
  for (const auto* phone : {"13900000101", "13900000102"}) {
    ASSERT_EQ(resultOf(pb::ZProto_TypeRegisterAck, toProtobuf::toRegisterReq(phone, AccountWorld::kVerifyCode, "secret1")),
              0);
    const auto uid = world->uidOf(phone);
    EXPECT_NE(uid, 0u);
    EXPECT_EQ(findWorldUser(uid), nullptr) << uid << " is a user of the world";
    EXPECT_NE(uid, 10001u);
    given.push_back(uid);
  }
  EXPECT_NE(given[0], given[1]);
}

// What a person resetting a password or registering by phone meets, as the world records it: the
// code asked for, a wrong code refused, the reset kept under the account's number.
TEST_F(AccountWorldTest, CodesResetsAndRegistrationsAreRecorded) {
  ASSERT_TRUE(signedIn);
  EXPECT_EQ(resultOf(pb::ZProto_TypeImPhoneVerifyAck,
                     toProtobuf::toImPhoneVerifyReq("13800000000", toProtobuf::VerifyOp{pb::ImPhoneVerifyReqOpReset})),
            0);
  EXPECT_TRUE(peer.did("reset code for 13800000000 sent"));
  EXPECT_EQ(resultOf(pb::ZProto_TypeImPhoneVerifyAck,
                     toProtobuf::toImPhoneVerifyReq("13700000009", toProtobuf::VerifyOp{pb::ImPhoneVerifyReqOpReset})),
            pb::ImPhoneVerifyAckResultNotRegistered);
  EXPECT_TRUE(peer.did("reset code for 13700000009 refused: no account"));
  EXPECT_EQ(resultOf(pb::ZProto_TypeImPhoneVerifyAck,
                     toProtobuf::toImPhoneVerifyReq("13700000009", toProtobuf::VerifyOp{pb::ImPhoneVerifyReqOpReg})),
            0);
  EXPECT_TRUE(peer.did("registration code for 13700000009 sent"));

  EXPECT_EQ(resultOf(pb::ZProto_TypeChangePasswordAck, toProtobuf::toResetPasswordReq("n3wpass7", "13800000000", "9999", 0)),
            pb::ChangePasswordAckResultWrongVerifyCode);
  EXPECT_TRUE(peer.did("password reset of 13800000000 refused: wrong code"));
  EXPECT_TRUE(world->passwordIs("10001", "zorva123")) << "a refused reset changes nothing";
  EXPECT_EQ(resultOf(pb::ZProto_TypeChangePasswordAck,
                     toProtobuf::toResetPasswordReq("n3wpass7", "13800000000", AccountWorld::kVerifyCode, 0)),
            0);
  EXPECT_TRUE(peer.did("password of 10001 reset by 13800000000"));
  EXPECT_TRUE(world->passwordIs("10001", "n3wpass7"));

  EXPECT_EQ(resultOf(pb::ZProto_TypeRegisterAck, toProtobuf::toRegisterReq("13700000009", "9999", "secret1")),
            pb::RegisterAckResult1);
  EXPECT_TRUE(peer.did("registration of 13700000009 refused: wrong code"));
  EXPECT_FALSE(world->hasAccount("13700000009"));
}

// The record among friends that a new account sends with the name chosen on the registration page:
// answered, and its name is the account's from then on; a name the service refuses is not kept.
TEST_F(AccountWorldTest, TheRecordAmongFriendsGivesTheAccountItsName) {
  ASSERT_TRUE(signedIn);
  DBTUser row;
  row.uid = 10001;
  row.nickname = "Lily";
  answers->results.erase(pb::ZProto_TypeFriendUpdateMyInfoAck);
  biz->FriendUpdateMyInfoReq(row);
  ASSERT_TRUE(answered(pb::ZProto_TypeFriendUpdateMyInfoAck));
  EXPECT_EQ(answers->results[pb::ZProto_TypeFriendUpdateMyInfoAck], 0);
  EXPECT_TRUE(peer.did("friend record of 10001 kept: Lily"));
  EXPECT_EQ(world->nicknameOf("10001"), "Lily");

  row.nickname = std::string("我是") + AccountWorld::kRefusedWord;
  answers->results.erase(pb::ZProto_TypeFriendUpdateMyInfoAck);
  biz->FriendUpdateMyInfoReq(row);
  ASSERT_TRUE(answered(pb::ZProto_TypeFriendUpdateMyInfoAck));
  EXPECT_EQ(answers->results[pb::ZProto_TypeFriendUpdateMyInfoAck], 1);
  EXPECT_EQ(world->nicknameOf("10001"), "Lily");
}

}  // namespace
}  // namespace zorva::servicepeer
