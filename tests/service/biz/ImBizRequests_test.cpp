#include <gtest/gtest.h>

#include <functional>

#include "service/biz/ImBiz.h"
#include "service/contacts/PhoneBook.h"
#include "service/contacts/VCardAddressBook.h"
#include "tests/service/support/BizTestSupport.h"

namespace zorva {
namespace {

using testing::BizLoopTest;
using testing::TestStore;

class ImBizRequestsTest : public BizLoopTest {
 protected:
  ImBizRequestsTest() { biz->state.loginedSuccess = true; }
  TestStore store;
};

TEST_F(ImBizRequestsTest, EachOperationSendsItsRequestPlainOrWatched) {
  struct Case {
    const char* name;
    std::function<void(ImBiz&)> call;
    int uri;
    bool watched;
  };
  const std::vector<std::int32_t> uids = {5, 6};
  const Case cases[] = {
      {"QueryImUserByUid", [&](ImBiz& b) { b.QueryImUserByUid(uids); }, pb::ZProto_TypeImUserInfoReq, true},
      {"QueryImUserStatus", [&](ImBiz& b) { b.QueryImUserStatus(uids); }, pb::ZProto_TypeImUserStatusReq, false},
      {"QueryBuddyRemark", [](ImBiz& b) { b.QueryBuddyRemark(); }, pb::ZProto_TypeImBuddyRemarkReq, true},
      {"QueryUserDetail", [](ImBiz& b) { b.QueryUserDetail(7); }, pb::ZProto_TypeImUserDetailReq, false},
      {"queryImUserByImid", [](ImBiz& b) { b.queryImUserByImid(88); }, pb::ZProto_TypeImUserInfoFromImidReq, true},
      {"updateRemark", [](ImBiz& b) { b.updateRemark(5, "r"); }, pb::ZProto_TypeImUpdateRemarkReq, true},
      {"queryUserPortrait", [&](ImBiz& b) { b.queryUserPortrait(uids); }, pb::ZProto_TypeImUserPortrait1X1Req, true},
      {"getMyInfo", [](ImBiz& b) { b.getMyInfo(); }, pb::ZProto_TypeMyInfoReq, false},
      {"moveToGroup", [](ImBiz& b) { b.moveToGroup(5, 1, 2); }, pb::ZProto_TypeMoveToGroupReq, false},
      {"joinChannel", [](ImBiz& b) { b.joinChannel(100); }, pb::ZProto_TypeJoinSessionReq, false},
      {"queryChannelOnlineCount", [](ImBiz& b) { b.queryChannelOnlineCount(100); }, pb::ZProto_TypeSessionOnlineCountReq, false},
      {"sendImPhoneVerifyReq", [](ImBiz& b) { b.sendImPhoneVerifyReq("13800138000", 1); }, pb::ZProto_TypeImPhoneVerifyReq, true},
      {"queryClientConfig", [](ImBiz& b) { b.queryClientConfig(); }, pb::ZProto_TypeClientConfigReq, false},
      {"sendColonyMsgReceivedAck", [](ImBiz& b) { b.sendColonyMsgReceivedAck(3, 4); }, pb::ZProto_TypeImForumMsgReceivedAck, false},
  };
  for (const auto& c : cases) {
    const auto before = net->sentCount();
    c.call(*biz);
    ASSERT_EQ(net->sentCount(), before + 1) << c.name;
    EXPECT_EQ(net->sent.back().uri(), c.uri) << c.name;
    EXPECT_EQ(net->watched.back(), c.watched) << c.name;
  }
}

TEST_F(ImBizRequestsTest, LocalRulesOfSomeRequests) {
  biz->QueryUserDetail(TestStore::kOwnUid);
  EXPECT_EQ(net->sentCount(), 0u) << "no detail request for the own uid";

  biz->queryChannelUserInfo({});
  biz->state.loginedSuccess = false;
  biz->queryChannelUserInfo({1});
  EXPECT_EQ(net->sentCount(), 0u);

  biz->changeSubChannel(9, std::nullopt);
  biz->changeSubChannel(9, std::string("pw"));
  auto visits = net->sentOf(pb::ZProto_TypeVisitSubsession);
  ASSERT_EQ(visits.size(), 2u);
  EXPECT_EQ(visits[0].visitsubsessionreq().password(), "");
  EXPECT_EQ(visits[1].visitsubsessionreq().password().size(), 32u);

  for (const bool accept : {true, false}) {
    biz->acceptIncomingCall(accept, 7);
    const auto answer = net->sentOf(pb::ZProto_TypeSession1On1IncomingCallAck).back().session1on1incomingcallack();
    EXPECT_TRUE(answer.has_response());
    EXPECT_EQ(answer.response(), accept ? pb::Session1On1IncomingCallAck_Response_Response0
                                        : pb::Session1On1IncomingCallAck_Response_Response1);
  }
  biz->joinMicQueu(12);
  const auto join = net->sentOf(pb::ZProto_TypeSessionMicqueueJoin).back().sessionmicqueuejoin();
  ASSERT_EQ(join.uids_size(), 1);
  EXPECT_EQ(join.uids(0), static_cast<std::uint32_t>(TestStore::kOwnUid));
}

TEST_F(ImBizRequestsTest, ABuddyRequestCarriesTheVerificationAndPhoneNumberOnlyWhenGiven) {
  struct Case {
    std::optional<std::string> memo, phone;
  };
  const Case cases[] = {{std::nullopt, std::nullopt}, {"hi", std::nullopt}, {"", "13800138000"}, {"hi\x01", "13800138000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.memo.value_or("<none>") + " / " + c.phone.value_or("<none>"));
    biz->addBuddy(5, c.memo, "", c.phone);
    const auto request = net->sentOf(pb::ZProto_TypeImAddBuddyReq).back().imaddbuddyreq();
    EXPECT_EQ(request.has_verify(), c.memo.has_value());
    EXPECT_EQ(request.verify(), c.memo.value_or(""));
    EXPECT_EQ(request.has_phonenumber(), c.phone.has_value());
    EXPECT_EQ(request.phonenumber(), c.phone.value_or(""));
    EXPECT_TRUE(request.has_remark());
    EXPECT_EQ(request.inviteduid(), 5u);
    EXPECT_EQ(request.version(), 2u);
  }
}

TEST_F(ImBizRequestsTest, AccountRequestsCarryDigestsAndOperations) {
  biz->BindMobile("13800138000", "4321", 2);
  auto bind = net->sentOf(pb::ZProto_TypeRegisterReq);
  ASSERT_EQ(bind.size(), 1u);
  EXPECT_EQ(bind[0].registerreq().op(), pb::RegisterReqOpBind);
  EXPECT_EQ(bind[0].registerreq().verifytext(), "4321");
  EXPECT_FALSE(bind[0].registerreq().has_password());
  EXPECT_TRUE(net->watched.back());

  biz->ChangePasswordReq("new secret", "13800138000");
  auto change = net->sentOf(pb::ZProto_TypeChangePasswordReq);
  ASSERT_EQ(change.size(), 1u);
  EXPECT_EQ(change[0].changepasswordreq().newpassword().size(), 40u);
  EXPECT_NE(change[0].changepasswordreq().newpassword(), "new secret");
  EXPECT_EQ(change[0].changepasswordreq().verify(), "verify");
}

TEST_F(ImBizRequestsTest, AnsweringABuddyRequestUsesTheInviteCodeAndThePhoneBook) {
  ASSERT_TRUE(store.store->AddInvite(31, "1234:hello", 1));
  ASSERT_TRUE(store.store->AddInvite(32, "no colon", 1));
  biz->acceptAddBuddyRequest(31, true);
  biz->acceptAddBuddyRequest(32, false);
  auto answers = net->sentOf(pb::ZProto_TypeImAddBuddyResponseAck);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].imaddbuddyresponseack().invitecode(), "1234");
  EXPECT_TRUE(answers[1].imaddbuddyresponseack().invitecode().empty());
}

class TwoEntries : public AddressBookSource {
 public:
  std::optional<std::vector<AddressBookPerson>> copyAllPeople() override {
    return std::vector<AddressBookPerson>{{std::nullopt, "Wang", {"13900000001"}}, {std::nullopt, "Work", {"13900000002"}}};
  }
};

// A request gets one answer, named after the last of the uid's contacts in the list.
TEST_F(ImBizRequestsTest, AUidOfTwoPhoneBookContactsIsAnsweredOnce) {
  biz->phoneBook().setDocumentsFolder(store.dir.path());
  biz->phoneBook().setAddressBook(std::make_shared<TwoEntries>());
  biz->phoneBook().doReadAllContacts();
  pb::SearchContactAck ack;
  ack.set_result(pb::SearchContactAck_Result_Result0);
  for (const char* phone : {"13900000001", "13900000002"}) {
    auto* relationship = ack.add_relationship();
    relationship->set_tag(phoneTag(phone));
    relationship->set_uid(77);
  }
  biz->phoneBook().searchContactDone(ack);
  biz->acceptAddBuddyRequest(77, true);
  auto answers = net->sentOf(pb::ZProto_TypeImAddBuddyResponseAck);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(biz->phoneBook().contactsCopy().back().name, "Wang");
  EXPECT_EQ(answers[0].imaddbuddyresponseack().remark(), "Wang");
  EXPECT_EQ(answers[0].imaddbuddyresponseack().folderid(), 2147483647u);
  ASSERT_TRUE(store.store->GetUserByUid(77));
  EXPECT_FALSE(store.store->GetUserByUid(77)->remark.empty());
}

}  // namespace
}  // namespace zorva
