#include <gtest/gtest.h>

#include <functional>

#include "service/biz/ImBiz.h"
#include "store/generateID.h"
#include "service/contacts/PhoneBook.h"
#include "service/contacts/VCardAddressBook.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/LogTrap.h"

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
      {"QuerySomeBuddyRemark", [&](ImBiz& b) { b.QuerySomeBuddyRemark(uids); }, pb::ZProto_TypeImBuddyRemarkReq, true},
      {"updateMyInfo", [](ImBiz& b) {
         OwnProfile me;
         me.uid = 5;
         me.nickname = "me";
         b.updateMyInfo(me);
       },
       pb::ZProto_TypeUpdateMyInfoReq, true},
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

// Requests the interface offers although no screen makes them: each goes out plain with its fields.
TEST_F(ImBizRequestsTest, TheRarelyUsedRequestsCarryTheirFields) {
  struct Case {
    const char* name;
    std::function<void(ImBiz&)> call;
    int uri;
    std::function<bool(const pb::ZProto&)> fields;
  };
  const Case cases[] = {
      {"phoneVerify", [](ImBiz& b) { b.phoneVerify("13800138000", 1); }, pb::ZProto_TypeImPhoneVerifyReq,
       [](const pb::ZProto& e) {
         const auto& r = e.imphoneverifyreq();
         return r.phonenumber() == "13800138000" && r.op() == 1 && r.verifytext() == "0";
       }},
      {"phoneUpdate", [](ImBiz& b) { b.phoneUpdate("d1g"); }, pb::ZProto_TypeImPhoneUpdateReq,
       [](const pb::ZProto& e) { return e.imphoneupdatereq().phonenumberdigest() == "d1g"; }},
      {"FriendUserInfoReq", [](ImBiz& b) { b.FriendUserInfoReq({5, 6}); }, pb::ZProto_TypeFriendUserInfoReq,
       [](const pb::ZProto& e) { return e.frienduserinforeq().uidlist_size() == 2; }},
      {"queryNeighbors", [](ImBiz& b) { b.queryNeighbors(3000, 20, "116.4", "39.9", 1, "bj"); },
       pb::ZProto_TypeImNeighborsReq,
       [](const pb::ZProto& e) {
         const auto& r = e.imneighborsreq();
         return r.location().longitude() == "116.4" && r.location().latitude() == "39.9" &&
                r.location().site() == "bj" && r.range() == 3000 && r.maxcount() == 20 && r.gender() == 1;
       }},
      {"queryUserLocation", [](ImBiz& b) { b.queryUserLocation({7}, "1.5", "2.5"); }, pb::ZProto_TypeImUsersLocationReq,
       [](const pb::ZProto& e) {
         const auto& r = e.imuserslocationreq();
         return r.uidlist_size() == 1 && r.uidlist(0) == 7 && r.location().longitude() == "1.5" &&
                r.location().latitude() == "2.5";
       }},
      {"queryBroadcastListTopic", [](ImBiz& b) { b.queryBroadcastListTopic(-1, 10); },
       pb::ZProto_TypeImBroadcastListTopicReq,
       [](const pb::ZProto& e) {
         return e.imbroadcastlisttopicreq().starttopicid() == ~0ull && e.imbroadcastlisttopicreq().msgcount() == 10;
       }},
      {"queryBroadcastListReply", [](ImBiz& b) { b.queryBroadcastListReply(4, 5, 6); },
       pb::ZProto_TypeImBroadcastListReplyReq,
       [](const pb::ZProto& e) {
         const auto& r = e.imbroadcastlistreplyreq();
         return r.parentmsgid() == 4 && r.startreplyid() == 5 && r.replycount() == 6;
       }},
      {"queryBroadcastBody", [](ImBiz& b) { b.queryBroadcastBody({0x100000002LL}); }, pb::ZProto_TypeImBroadcastBodyReq,
       [](const pb::ZProto& e) {
         return e.imbroadcastbodyreq().msgidlist_size() == 1 && e.imbroadcastbodyreq().msgidlist(0) == 0x100000002ull;
       }},
      {"joinChannelIspType", [](ImBiz& b) { b.joinChannelIspType(100, 2); }, pb::ZProto_TypeJoinSessionReq,
       [](const pb::ZProto& e) {
         const auto& r = e.joinsessionreq();
         return r.topsid() == 100 && r.has_clientisp() && !r.has_subsessionid();
       }},
      {"joinChannelIspTypeSubChannel", [](ImBiz& b) { b.joinChannelIspTypeSubChannel(100, 2, 101); },
       pb::ZProto_TypeJoinSessionReq,
       [](const pb::ZProto& e) {
         const auto& r = e.joinsessionreq();
         return r.topsid() == 100 && r.has_clientisp() && r.subsessionid() == 101 && !r.isrejoin();
       }},
      {"channelPwd", [](ImBiz& b) { b.channelPwd(); }, pb::ZProto_TypeSessionPwdReq,
       [](const pb::ZProto& e) { return e.has_sessionpwdreq(); }},
      {"querySubChannelIds", [](ImBiz& b) { b.querySubChannelIds(100); }, pb::ZProto_TypeSubsessionListReq,
       [](const pb::ZProto& e) { return e.subsessionlistreq().pid() == 100; }},
      {"queryOneChannelUserInfo", [](ImBiz& b) { b.queryOneChannelUserInfo(9); }, pb::ZProto_TypeSessionUserInfoReq,
       [](const pb::ZProto& e) {
         return e.sessionuserinforeq().uidlist_size() == 1 && e.sessionuserinforeq().uidlist(0) == 9;
       }},
      {"callReady", [](ImBiz& b) { b.callReady(77); }, pb::ZProto_TypeSession1On1CallReady,
       [](const pb::ZProto& e) { return e.session1on1callready().topsid() == 77; }},
      {"getColonyAutoReceiveModes", [](ImBiz& b) { b.getColonyAutoReceiveModes(123); },
       pb::ZProto_TypeGetForumDisplayModeReq, [](const pb::ZProto& e) { return e.has_getforumdisplaymodereq(); }},
  };
  for (const auto& c : cases) {
    const auto before = net->sentCount();
    c.call(*biz);
    ASSERT_EQ(net->sentCount(), before + 1) << c.name;
    EXPECT_EQ(net->sent.back().uri(), c.uri) << c.name;
    EXPECT_FALSE(net->watched.back()) << c.name;
    EXPECT_TRUE(c.fields(net->sent.back())) << c.name << ": " << net->sent.back().ShortDebugString();
  }
}

TEST_F(ImBizRequestsTest, ABroadcastRequestIdCarriesTheOwnUidAndTheTime) {
  const auto before = generateID::secondsSinceReferenceDate();
  const std::int64_t id = biz->GetBroadcastReqId();
  const auto after = generateID::secondsSinceReferenceDate();
  EXPECT_EQ(static_cast<std::uint64_t>(id) >> 32, static_cast<std::uint64_t>(TestStore::kOwnUid));
  const auto seconds = static_cast<std::int64_t>(static_cast<std::uint64_t>(id) & 0xFFFFFFFFull);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
}

// A group message and the receipt of another both take their send time from the core's clock, in
// whole seconds: a receipt read from another clock than its message would not line up with it.
TEST_F(ImBizRequestsTest, AGroupMessageAndAReceiptReadTheCoresClock) {
  clock->setWallTime(WallTime(std::chrono::seconds(1'234'567'890) + std::chrono::milliseconds(900)));
  biz->sendColonyMessage(7, 300, "hi", "n", 0);
  biz->sendColonyMsgReceivedAck(300, 9);
  const auto messages = net->sentOf(pb::ZProto_TypeImForumMsgSendReq);
  const auto receipts = net->sentOf(pb::ZProto_TypeImForumMsgReceivedAck);
  ASSERT_EQ(messages.size(), 1u);
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(messages[0].imforummsgsendreq().sendtime(), 1'234'567'890);
  EXPECT_EQ(receipts[0].imforummsgreceivedack().sendtime(), 1'234'567'890);
}

TEST_F(ImBizRequestsTest, ARemovalFromAGroupReadsItsNoticesAndDropsOnlyThatGroup) {
  struct CountingShell : DetachedShell {
    void refreshUnreadMsg() override { ++refreshes; }
    int refreshes = 0;
  };
  auto shell = std::make_shared<CountingShell>();
  biz->setShell(shell);
  for (const std::int32_t id : {7, 8}) {
    DBColony colony;
    colony.colony_id = id;
    colony.colony_name = "same name";
    store.store->addColony(colony);
    DBCommunityMessage notice;
    notice.messageid = id;
    notice.title = "same name";
    notice.reserve1 = id;
    store.store->addCommunityMessage(notice);
  }
  biz->setKickoutMessageReaded(7);
  EXPECT_FALSE(store.store->GetColonyById(7));
  EXPECT_TRUE(store.store->GetColonyById(8)) << "a group of the same name stays";
  for (const auto& notice : store.store->GetCommunityMessageList())
    EXPECT_EQ(notice.read_status, notice.reserve1 == 7 ? 1 : 0) << notice.messageid;
  EXPECT_EQ(shell->refreshes, 1);
  biz->setKickoutMessageReaded(7);
  EXPECT_EQ(shell->refreshes, 1) << "nothing left unread: the counts stay";
}

TEST_F(ImBizRequestsTest, TheMemberListQueryIsTracedOnTheConsoleOnly) {
  {
    test::LogTrap trap(store.dir.path() / "log");
    biz->querySubChannelUserList(31);
    EXPECT_NE(trap.everything().find("querySubChannelUserList = 31"), std::string::npos);
  }
  EXPECT_EQ(test::readWholeFile(store.dir.path() / "log" / "logfile1.log").find("querySubChannelUserList"),
            std::string::npos)
      << "a line for the console, not the log file";
  EXPECT_EQ(net->sentCount(), 1u) << "the member list is still asked for";
}

// Black-listing a stranger only asks: the service may refuse, and until it answers the stranger keeps
// its place in the stranger list.
TEST_F(ImBizRequestsTest, BlackListingAStrangerKeepsItInTheStrangerListUntilTheAnswer) {
  store.store->AddStrangerIfNeeded(41);
  ASSERT_TRUE(store.store->IsInStrangerTable(41));
  biz->MoveToBlacklist(41);
  const auto sent = net->sentOf(pb::ZProto_TypeImMoveToBlackReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].immovetoblackreq().uid(), 41u);
  EXPECT_TRUE(store.store->IsInStrangerTable(41));
}

TEST_F(ImBizRequestsTest, LocalRulesOfSomeRequests) {
  {
    test::LogTrap trap(store.dir.path() / "log");
    biz->QueryUserDetail(TestStore::kOwnUid);
    EXPECT_NE(trap.everything().find("query your own info"), std::string::npos);
  }
  EXPECT_EQ(test::readWholeFile(store.dir.path() / "log" / "logfile1.log").find("query your own info"), std::string::npos)
      << "a line for the console, not the log file";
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

// The phone book of the two entries, both matched to the uid (the last matched goes to the front).
class ImBizPhoneBookTest : public ImBizRequestsTest {
 protected:
  void matchBothContactsTo(std::int32_t uid) {
    biz->phoneBook().setDocumentsFolder(store.dir.path());
    biz->phoneBook().setAddressBook(std::make_shared<TwoEntries>());
    biz->phoneBook().doReadAllContacts();
    pb::SearchContactAck ack;
    ack.set_result(pb::SearchContactAck_Result_Result0);
    for (const char* phone : {"13900000001", "13900000002"}) {
      auto* relationship = ack.add_relationship();
      relationship->set_tag(phoneTag(phone));
      relationship->set_uid(static_cast<std::uint32_t>(uid));
    }
    biz->phoneBook().searchContactDone(ack);
  }
};

// Each phone-book contact that carries the uid gets its own answer, named after it; the new user's
// remark is the first contact's name.
TEST_F(ImBizPhoneBookTest, AUidOfTwoPhoneBookContactsIsAnsweredOncePerContact) {
  matchBothContactsTo(77);
  std::vector<std::string> order;
  for (const auto& contact : biz->phoneBook().contactsCopy()) order.push_back(contact.name);
  ASSERT_EQ(order, (std::vector<std::string>{"Work", "Wang"})) << "the last matched goes to the front";
  biz->acceptAddBuddyRequest(77, true);
  auto answers = net->sentOf(pb::ZProto_TypeImAddBuddyResponseAck);
  ASSERT_EQ(answers.size(), 2u);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].imaddbuddyresponseack().requesteruid(), 77u);
    EXPECT_EQ(answers[i].imaddbuddyresponseack().remark(), order[i]);
    EXPECT_TRUE(answers[i].imaddbuddyresponseack().isaccepted());
    EXPECT_EQ(answers[i].imaddbuddyresponseack().folderid(), 2147483647u);
  }
  ASSERT_TRUE(store.store->GetUserByUid(77));
  EXPECT_EQ(store.store->GetUserByUid(77)->remark, "Work");
}


// The local work around three requests, each in its place beside the send: a buddy removed has his
// phone-book contact marked and saved and his invitation history deleted before the request leaves;
// a buddy asked for is a stranger with the given remark, and the adding is counted as type 0, after
// the request; leaving a channel empties the cards and resets the channel before the request and
// releases the high-quality player after it.
struct LocalWorkShell : DetachedShell {
  void addFriend(std::int32_t uid, std::int32_t type) override { steps.push_back("addFriend " + std::to_string(uid) + " " + std::to_string(type)); }
  void resetCurrentChannel() override { steps.push_back("reset"); }
  void keepPlayerUsingHighQuality(bool on) override { steps.push_back(on ? "high quality" : "normal quality"); }
  std::vector<std::string> steps;
};

TEST_F(ImBizPhoneBookTest, RemovingABuddyMarksHisFirstContactAndDropsHisHistoryBeforeTheRequest) {
  matchBothContactsTo(77);
  // Both contacts read as buddies, so that the removal's mark shows.
  for (const char* phone : {"13900000001", "13900000002"}) biz->phoneBook().setContactStatus(phoneTag(phone), 3);
  biz->phoneBook().savePhoneBookContacts();
  const auto before = biz->phoneBook().contactsCopy();
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(before[0].userStatus, 3);
  ASSERT_EQ(before[1].userStatus, 3);
  ASSERT_TRUE(store.store->AddFriendHistory(77, "hello", 100, 1));
  ASSERT_TRUE(store.store->AddFriendHistory(78, "hi", 100, 1));

  bool historyGoneAtSend = false;
  net->onSend = [&](const pb::ZProto& envelope) {
    if (envelope.uri() != pb::ZProto_TypeImRemoveBuddyReq) return;
    const auto history = store.store->GetFriendHistoryByMe();
    historyGoneAtSend = history && history->size() == 1 && (*history)[0].uid == 78;
  };
  biz->removeBuddy(77);
  const auto requests = net->sentOf(pb::ZProto_TypeImRemoveBuddyReq);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].imremovebuddyreq().uid(), 77u);
  EXPECT_TRUE(historyGoneAtSend) << "only 77's history, deleted before the request";

  // What the saved list holds: the first contact of 77 marked, the other as it was.
  biz->phoneBook().dropContacts();
  biz->phoneBook().readPhoneBookContacts();
  const auto saved = biz->phoneBook().contactsCopy();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].name, before[0].name);
  EXPECT_EQ(saved[0].userStatus, 1);
  EXPECT_EQ(saved[1].userStatus, before[1].userStatus);
}

TEST_F(ImBizRequestsTest, AskingForABuddyKeepsHimAsAStrangerWithTheRemarkAfterTheRequest) {
  auto shell = std::make_shared<LocalWorkShell>();
  biz->setShell(shell);
  DBTUser known;
  known.uid = 61;
  known.nickname = "known";
  store.store->AddUser(known);
  struct Case {
    std::int32_t uid;
    std::string remark;
    std::string nickname;
  };
  for (const Case& c : {Case{61, "old friend", "known"}, Case{62, "new one", ""}}) {
    SCOPED_TRACE(c.uid);
    shell->steps.clear();
    bool storedAtSend = true;
    net->onSend = [&](const pb::ZProto&) { storedAtSend = store.store->IsInStrangerTable(c.uid); };
    biz->addBuddy(c.uid, std::nullopt, c.remark, std::nullopt);
    EXPECT_FALSE(storedAtSend) << "the request leaves first";
    EXPECT_TRUE(store.store->IsInStrangerTable(c.uid));
    const auto user = store.store->GetUserByUid(c.uid);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->remark, c.remark);
    EXPECT_EQ(user->nickname, c.nickname) << "the rest of a stored user stays";
    EXPECT_EQ(shell->steps, std::vector<std::string>{"addFriend " + std::to_string(TestStore::kOwnUid) + " 0"});
  }
}

TEST_F(ImBizRequestsTest, LeavingAChannelEmptiesTheCardsAndResetsItBeforeTheRequest) {
  auto shell = std::make_shared<LocalWorkShell>();
  biz->setShell(shell);
  store.info->setChannelCard(9, {"http://card/9"});
  net->onSend = [&](const pb::ZProto& envelope) {
    shell->steps.push_back("send " + std::to_string(envelope.uri()) + (store.info->currentChannelCardUrl().empty() ? " without cards" : " with cards"));
  };
  biz->leaveChannel(100);
  const auto sends = net->sentOf(pb::ZProto_TypeQuitSessionReq);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].quitsessionreq().topsid(), 100u);
  EXPECT_EQ(shell->steps, (std::vector<std::string>{"reset", "send " + std::to_string(pb::ZProto_TypeQuitSessionReq) + " without cards", "normal quality"}));
}

}  // namespace
}  // namespace zorva
