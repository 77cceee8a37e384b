#include <gtest/gtest.h>

#include <any>
#include <string>

#include "protocol/envelope/MessageCodec.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "service/incoming/IncomingResult.h"
#include "tests/protocol/envelope/HexBytes.h"
#include "tests/service/incoming/IncomingFixture.h"
#include "tests/support/LogTrap.h"

namespace zorva {
namespace {

using testing::at;
using testing::IncomingTest;

constexpr int kImUserInfoReq = 54;
constexpr int kRemarkReq = 58;
constexpr int kPortraitReq = 184;
constexpr int kStatusReq = 171;
constexpr int kLoginEventAck = 46;

class LoginHandlersTest : public IncomingTest {
 protected:
  pb::LoginAck loginAck(int result) {
    pb::LoginAck ack;
    ack.set_result(static_cast<pb::LoginAckResult>(result));
    ack.set_uid(4242);
    ack.set_cookie(std::string("\x01\x00\x02", 3));
    ack.set_cookiekeyver(3);
    ack.set_clientisp(pb::IspType8);
    ack.add_imagedownloadurllist("http://img/a");
    ack.add_imagedownloadurllist("http://img/b");
    ack.set_servertime(777);
    ack.set_passport("alice_p");
    return ack;
  }
  std::vector<std::uint32_t> sentUids(int uri, std::size_t index) {
    const auto sent = net->sentOf(uri);
    if (index >= sent.size()) return {};
    const auto& envelope = sent[index];
    const auto& list = uri == kImUserInfoReq ? envelope.imuserinforeq().uidlist() : envelope.imuserportrait1x1req().uidlist();
    return {list.begin(), list.end()};
  }
  pb::ImBuddyList buddies(int count) {
    pb::ImBuddyList list;
    for (int i = 0; i < count; ++i) list.add_uidlist(2000 + i);
    auto* group = list.add_grouplist();
    group->set_fid(5);
    group->set_remark("family");
    group->add_uidlist(2000);
    return list;
  }
};

TEST_F(LoginHandlersTest, LoginAnswerByResult) {
  struct Row {
    int result;
    bool stored;
    bool autoRelogin;
    std::size_t alerts;
  };
  for (const Row& row : {Row{0, true, true, 0}, Row{4, false, false, 0}, Row{7, false, false, 0},
                         Row{10, false, true, 1}, Row{2, false, true, 0}}) {
    SCOPED_TRACE(row.result);
    myInfo->setUid(kOwnUid);
    biz->setAutoRelogin(true);
    app->alerts.clear();
    BizDataArray data;
    EXPECT_EQ(dispatch(8, loginAck(row.result), data), row.result);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(at<pb::LoginAck>(data, 0).passport(), "alice_p");
    EXPECT_EQ(biz->state.last_login_error, row.result);
    EXPECT_EQ(myInfo->uid(), row.stored ? 4242 : kOwnUid);
    EXPECT_EQ(biz->getAutoLogin(), row.autoRelogin);
    EXPECT_EQ(app->alerts.size(), row.alerts);
    EXPECT_TRUE(biz->state.proxy_login_over);
  }
  // The success row stored the login facts and asked for the own information.
  EXPECT_EQ(myInfo->cookie(), std::string("\x01\x00\x02", 3));
  EXPECT_EQ(myInfo->cookieKeyver(), 3);
  EXPECT_EQ(myInfo->clientIsp(), 8);
  EXPECT_EQ(myInfo->urlList("imageDownloadUrlList"), (std::vector<std::string>{"http://img/a", "http://img/b"}));
  EXPECT_EQ(myInfo->serverTime(), 777);
  EXPECT_TRUE(store->IsUserInDB(4242));
  EXPECT_EQ(biz->passportValue, "alice_p");
  EXPECT_EQ(sentUids(kImUserInfoReq, 0), std::vector<std::uint32_t>{4242});
}

// The buddy list is handled on the same thread right after the login answer, before the login
// screen hears of the success: a successful answer opens the account's own store first, so the list
// never lands in the store the client leaves (a guest's).
TEST_F(LoginHandlersTest, ASuccessfulAnswerOpensTheAccountsStoreBeforeWhatFollowsIt) {
  ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName, true));
  handler->resetFetchesAfterLogin("bob");
  BizDataArray data;
  EXPECT_EQ(dispatch(8, loginAck(3), data), 3);
  EXPECT_EQ(store->mDBFileDocName(), DBCenter::kGuestName) << "a refused login keeps the store it had";
  EXPECT_EQ(dispatch(8, loginAck(0), data), 0);
  EXPECT_EQ(store->mDBFileDocName(), "bob");
  EXPECT_TRUE(store->IsUserInDB(4242)) << "the own record went to the account's store";
  dispatch(52, buddies(3), data);
  ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName, true));
  EXPECT_TRUE(store->GetAllFriends().empty()) << "nothing of bob's in the guest's store";
  ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "bob", true));
  EXPECT_EQ(store->GetAllFriends().size(), 3u);
}

TEST_F(LoginHandlersTest, LoginAnswerOutsideItsResultSetIsAFailureThatStoresNothing) {
  // uri 8 with a LoginAck whose result is 13: 08 08 4A 02 08 0D.
  const auto parsed = ZProtoCodec::parse(std::string("\x08\x08\x4A\x02\x08\x0D", 6));
  ASSERT_TRUE(parsed.ok());
  BizDataArray data;
  EXPECT_EQ(dispatch(parsed.value(), data), incoming::kNoResult);
  EXPECT_EQ(myInfo->uid(), kOwnUid);
  EXPECT_FALSE(biz->state.loginedSuccess);
  EXPECT_EQ(net->sentCount(), 0u);
}

TEST_F(LoginHandlersTest, GuestLoginAnswerAlwaysGivesZero) {
  pb::GuestLoginAck ack;
  ack.set_result(pb::GuestLoginAckResult3);
  ack.set_uid(99);
  BizDataArray data;
  EXPECT_EQ(dispatch(229, ack, data), 0);
  EXPECT_EQ(data.size(), 1u);
  EXPECT_EQ(myInfo->uid(), kOwnUid);
  EXPECT_FALSE(biz->state.loginedSuccess);
  EXPECT_EQ(net->sentCount(), 0u);

  ack.set_result(pb::GuestLoginAckResultSuccess);
  EXPECT_EQ(dispatch(229, ack, data), 0);
  EXPECT_EQ(myInfo->uid(), 99);
  EXPECT_TRUE(biz->state.loginedSuccess);
  EXPECT_TRUE(store->IsUserInDB(99));
}

// A guest told the version is too old sees the update alert and stays signed out.
TEST_F(LoginHandlersTest, AGuestWithAnOldVersionIsToldToUpdate) {
  app->alerts.clear();
  pb::GuestLoginAck ack;
  ack.set_result(pb::GuestLoginAckResultVersionTooOld);
  ack.set_uid(99);
  BizDataArray data;
  EXPECT_EQ(dispatch(229, ack, data), 0);
  EXPECT_EQ(app->alerts, std::vector<std::string>{"手机Zorva|你的版本过低，请从App Store上更新最新版本"});
  EXPECT_FALSE(biz->state.loginedSuccess);
  EXPECT_EQ(myInfo->uid(), kOwnUid);
}

TEST_F(LoginHandlersTest, FailedImLoginLeavesErrorFifteen) {
  pb::ImLoginAck ack;
  ack.set_result(pb::ImLoginAck_Result_Result1);
  BizDataArray data;
  EXPECT_EQ(dispatch(51, ack, data), 1);
  EXPECT_EQ(biz->state.last_login_error, 15);
  EXPECT_TRUE(data.empty());

  int fetches = 0;
  handler->services().fetchMsgPicture = [&] { ++fetches; };
  ack.set_result(pb::ImLoginAck_Result_Result0);
  ack.set_imid(555);
  EXPECT_EQ(dispatch(51, ack, data), 0);
  EXPECT_EQ(myInfo->imid(), 555);
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(app->deviceReports, std::vector<std::int32_t>{kOwnUid});
}

TEST_F(LoginHandlersTest, SeventyBuddiesOnAFirstFetchGoOutAsSeventyThenOne) {
  BizDataArray data;
  EXPECT_EQ(dispatch(52, buddies(70), data), 0);
  ASSERT_EQ(sentUids(kImUserInfoReq, 0).size(), 70u);
  EXPECT_EQ(sentUids(kPortraitReq, 0).size(), 70u);
  EXPECT_EQ(net->sentOf(kRemarkReq).size(), 1u);
  EXPECT_EQ(net->sentOf(kStatusReq).size(), 1u);
  EXPECT_EQ(store->getFriendListByGroupId(5).value_or(std::vector<std::int32_t>{}), std::vector<std::int32_t>{2000});
  EXPECT_EQ(biz->buddyUIDs.size(), 70u);

  pb::ImUserInfoAck answer;
  answer.set_result(pb::ImUserInfoAck_Result_Result0);
  EXPECT_EQ(dispatch(55, answer, data), 0);
  drain();
  EXPECT_EQ(sentUids(kImUserInfoReq, 1), std::vector<std::uint32_t>{kOwnUid});
  EXPECT_FALSE(handler->fetchState().fetchAllBuddyUserInfoOver);
  EXPECT_EQ(dispatch(55, answer, data), 0);
  drain();
  EXPECT_TRUE(handler->fetchState().fetchAllBuddyUserInfoOver);
  EXPECT_EQ(net->sentOf(kImUserInfoReq).size(), 2u);
}

// The size of each batch of details asked for is a trace for the console, not the log file.
TEST_F(LoginHandlersTest, TheDetailBatchSizeIsTracedOnTheConsoleOnly) {
  BizDataArray data;
  std::string seen;
  {
    test::LogTrap trap(dir.path() / "log");
    EXPECT_EQ(dispatch(52, buddies(3), data), 0);
    seen = trap.everything();
  }
  ASSERT_EQ(sentUids(kImUserInfoReq, 0).size(), 4u) << "three buddies and the own id";
  EXPECT_NE(seen.find("QueryImUserByUid: uids num:4"), std::string::npos) << seen;
  EXPECT_EQ(test::readWholeFile(dir.path() / "log" / "logfile1.log").find("QueryImUserByUid"), std::string::npos);
}

// Portraits past the first 70: the 150 ids of a first fetch (149 buddies and the own id) go out as
// 70, 70 and 10, each batch after the answer to the one before; the answer to the last sets the flag.
TEST_F(LoginHandlersTest, OneHundredFiftyPortraitsGoOutAsSeventySeventyAndTenOneBatchPerAnswer) {
  BizDataArray data;
  EXPECT_EQ(dispatch(52, buddies(149), data), 0);
  pb::ImUserPortrait1x1Ack answer;
  answer.set_result(pb::ImUserPortrait1x1Ack_Result_Result0);
  std::vector<std::uint32_t> asked;
  const std::size_t sizes[] = {70, 70, 10};
  for (std::size_t batch = 0; batch < std::size(sizes); ++batch) {
    SCOPED_TRACE(batch);
    ASSERT_EQ(net->sentOf(kPortraitReq).size(), batch + 1) << "one batch per answer";
    const auto ids = sentUids(kPortraitReq, batch);
    EXPECT_EQ(ids.size(), sizes[batch]);
    asked.insert(asked.end(), ids.begin(), ids.end());
    EXPECT_FALSE(handler->fetchState().fetchAllPortraitsInfoOver);
    EXPECT_EQ(dispatch(185, answer, data), 0);
    drain();
  }
  EXPECT_EQ(net->sentOf(kPortraitReq).size(), 3u);
  EXPECT_TRUE(handler->fetchState().fetchAllPortraitsInfoOver);
  ASSERT_EQ(asked.size(), 150u);
  for (std::size_t i = 0; i < 149; ++i) EXPECT_EQ(asked[i], 2000 + i) << "in the buddy list's order";
  EXPECT_EQ(asked.back(), static_cast<std::uint32_t>(kOwnUid));
}

// A failed answer to one batch (a known failure, or a result outside the set, which is kept aside and
// read as no result) stores none of its portraits, yet the next batch still goes out; only a
// successful answer finishes the fetch.
TEST_F(LoginHandlersTest, AFailedPortraitAnswerStoresNothingAndTheNextBatchIsStillAsked) {
  BizDataArray data;
  EXPECT_EQ(dispatch(52, buddies(140), data), 0);
  struct Row {
    const char* answer;  // uid 300 with the address "a"
    std::int32_t heard;
    std::size_t nextBatch;  // 0: none left
  };
  const Row rows[] = {
      {"08 07 12 06 08 AC 02 12 01 61", incoming::kNoResult, 70},
      {"08 02 12 06 08 AC 02 12 01 61", 2, 1},
      {"08 07 12 06 08 AC 02 12 01 61", incoming::kNoResult, 0},
  };
  std::size_t batches = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    ASSERT_EQ(net->sentOf(kPortraitReq).size(), batches);
    auto failed = MessageCodec::parse<pb::ImUserPortrait1x1Ack>(testing::fromHex(row.answer));
    ASSERT_TRUE(failed.ok());
    data.clear();
    EXPECT_EQ(dispatch(185, failed.value(), data), row.heard);
    drain();
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(store->IsUserInDB(300));
    if (row.nextBatch != 0) {
      ASSERT_EQ(net->sentOf(kPortraitReq).size(), ++batches) << "the next batch after the failed one";
      EXPECT_EQ(sentUids(kPortraitReq, batches - 1).size(), row.nextBatch);
    } else {
      EXPECT_EQ(net->sentOf(kPortraitReq).size(), batches) << "no batch left";
    }
    EXPECT_FALSE(handler->fetchState().fetchAllPortraitsInfoOver);
  }
  EXPECT_EQ(sentUids(kPortraitReq, 2), std::vector<std::uint32_t>{kOwnUid}) << "every uid was asked for";
}

// A buddy list that comes once the login's records and portraits have all arrived asks for none of
// them again, yet its friend groups are stored and the buddies' presence asked for.
TEST_F(LoginHandlersTest, ABuddyListAfterTheFetchesKeepsItsGroupsAndAsksForPresence) {
  BizDataArray data;
  dispatch(52, buddies(2), data);
  pb::ImUserInfoAck infos;
  infos.set_result(pb::ImUserInfoAck_Result_Result0);
  pb::ImUserPortrait1x1Ack portraits;
  portraits.set_result(pb::ImUserPortrait1x1Ack_Result_Result0);
  dispatch(55, infos, data);
  dispatch(185, portraits, data);
  drain();
  ASSERT_TRUE(handler->fetchState().fetchAllBuddyUserInfoOver);
  ASSERT_TRUE(handler->fetchState().fetchAllPortraitsInfoOver);
  const auto infoAsks = net->sentOf(kImUserInfoReq).size();
  const auto portraitAsks = net->sentOf(kPortraitReq).size();
  const auto statusAsks = net->sentOf(kStatusReq).size();

  pb::ImBuddyList later = buddies(3);
  later.clear_grouplist();
  auto* friends = later.add_grouplist();
  friends->set_fid(1);
  friends->set_remark("friends");
  friends->add_uidlist(2001);
  friends->add_uidlist(2002);
  EXPECT_EQ(dispatch(52, later, data), 0);
  EXPECT_EQ(store->getFriendListByGroupId(1).value_or(std::vector<std::int32_t>{}), (std::vector<std::int32_t>{2001, 2002}));
  EXPECT_FALSE(store->getFriendListByGroupId(5).has_value() && !store->getFriendListByGroupId(5)->empty())
      << "the earlier groups are replaced";
  EXPECT_EQ(net->sentOf(kStatusReq).size(), statusAsks + 1);
  EXPECT_EQ(net->sentOf(kImUserInfoReq).size(), infoAsks);
  EXPECT_EQ(net->sentOf(kPortraitReq).size(), portraitAsks);
}

TEST_F(LoginHandlersTest, ASecondBuddyListWithinADayAsksForNeitherRemarksNorDetails) {
  BizDataArray data;
  dispatch(52, buddies(3), data);
  const auto remarks = net->sentOf(kRemarkReq).size();
  const auto infos = net->sentOf(kImUserInfoReq).size();
  advance(std::chrono::hours(23));
  dispatch(52, buddies(3), data);
  EXPECT_EQ(net->sentOf(kRemarkReq).size(), remarks);
  EXPECT_EQ(net->sentOf(kImUserInfoReq).size(), infos);
}

// The daily fetch after the first: the remarks of the users changed since, and with none changed
// the empty list that asks for every remark (a remark changed on another device comes this way);
// only a table that cannot be read asks for nothing.
TEST_F(LoginHandlersTest, ADayLaterTheRemarksOfTheChangedUsersOrOfAllAreAskedFor) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> changed;
    bool unreadable;
    std::size_t requests;
  };
  const Case cases[] = {
      {"no user changed", {}, false, 1},
      {"two users changed", {2001, 2002}, false, 1},
      {"the table unreadable", {}, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BizDataArray data;
    // A stored fetch time a day and a second old, and no remark answer in this login.
    const std::string key = std::to_string(kOwnUid) + "_loginSuccesed";
    std::int32_t now = 0;
    dispatch(52, buddies(3), data);
    ASSERT_TRUE(store->ReadParamToInt(key, now));
    ASSERT_TRUE(store->WriteParamInt(key, now - 86400));
    for (const auto uid : c.changed) ASSERT_TRUE(store->addDetailChangedUid(uid));
    if (c.unreadable) {
      ASSERT_TRUE(store->exeSql("alter table t_change_user rename to t_change_user_gone"));
    }
    const auto before = net->sentOf(kRemarkReq).size();
    dispatch(52, buddies(3), data);
    const auto sent = net->sentOf(kRemarkReq);
    ASSERT_EQ(sent.size(), before + c.requests);
    if (c.requests == 0) {
      if (c.unreadable) {
        ASSERT_TRUE(store->exeSql("alter table t_change_user_gone rename to t_change_user"));
      }
      continue;
    }
    const auto& asked = sent.back().imbuddyremarkreq().uidlist();
    EXPECT_EQ(std::vector<std::int32_t>(asked.begin(), asked.end()), c.changed);
    EXPECT_EQ(store->GetDetailChangedUidArray().value_or(std::vector<std::int32_t>{99}), std::vector<std::int32_t>{});
  }
}

// Neither a kicked guest nor a kicked account is acknowledged: the guest logs in again, and the
// account's link was closed by its logout. Another event is acknowledged by its handler.
TEST_F(LoginHandlersTest, KickOfAGuestReloginsAndOfAnAccountIsNotAcknowledgedAgain) {
  pb::LoginEvent event;
  event.set_event(pb::LoginEventEventKick);
  biz->state.is_guest = true;
  BizDataArray data;
  EXPECT_EQ(dispatch(15, event, data), incoming::kDrop);
  EXPECT_TRUE(net->sentOf(kLoginEventAck).empty());

  biz->state.is_guest = false;
  biz->setAutoRelogin(true);
  EXPECT_EQ(dispatch(15, event, data), 4);
  EXPECT_TRUE(net->sentOf(kLoginEventAck).empty());
  EXPECT_FALSE(biz->getAutoLogin());
  EXPECT_EQ(data.size(), 1u);

  pb::LoginEvent other;
  other.set_event(pb::LoginEventEvent1);
  biz->setAutoRelogin(true);
  EXPECT_EQ(dispatch(15, other, data), 1);
  EXPECT_EQ(net->sentOf(kLoginEventAck).size(), 1u);
  EXPECT_TRUE(biz->getAutoLogin());
  EXPECT_EQ(data.size(), 2u);
}

// A login event without a valid `event` (none, or a value outside 1 to 5, kept aside as an unknown
// field) reads event 1: the envelope still decodes, and the event is acknowledged and handed on as
// event 1, leaving the login alone.
TEST_F(LoginHandlersTest, ALoginEventWithoutAValidEventIsHandledAsEventOne) {
  struct Case {
    const char* what;
    const char* envelope;  // uri 15, the event in field 16
  };
  const Case cases[] = {
      {"no event", "08 0F 82 01 00"},
      {"event 6", "08 0F 82 01 02 08 06"},
      {"event 0", "08 0F 82 01 02 08 00"},
      {"a kick note alone", "08 0F 82 01 04 12 02 68 69"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = ZProtoCodec::parse(testing::fromHex(c.envelope));
    ASSERT_TRUE(parsed.ok());
    ASSERT_TRUE(parsed.value().has_loginevent());
    ASSERT_FALSE(parsed.value().loginevent().has_event());
    const auto acks = net->sentOf(kLoginEventAck).size();
    biz->state.is_guest = false;
    biz->setAutoRelogin(true);
    BizDataArray data;
    EXPECT_EQ(dispatch(parsed.value(), data), 1);
    EXPECT_EQ(net->sentOf(kLoginEventAck).size(), acks + 1);
    EXPECT_TRUE(biz->getAutoLogin());
    ASSERT_EQ(data.size(), 1u);
    EXPECT_NE(std::any_cast<pb::LoginEvent>(&data[0]), nullptr);
  }
}

TEST_F(LoginHandlersTest, AGuestKickedFrozenOrBannedAfterANormalLoginLogsInAgain) {
  for (auto code : {pb::LoginEventEventKick, pb::LoginEventEventFreeze, pb::LoginEventEventBan}) {
    net->logins.clear();
    // Past start-up: the guest login has been answered and the first relogin request swallowed.
    biz->isBooting = false;
    biz->state.is_guest = true;
    biz->state.loginedSuccess = true;
    biz->setAutoRelogin(true);
    pb::LoginEvent event;
    event.set_event(code);
    BizDataArray data;
    EXPECT_EQ(dispatch(15, event, data), incoming::kDrop);
    loop.runUntilIdle();
    ASSERT_EQ(net->logins.size(), 1u) << "event " << code;
    EXPECT_FALSE(net->logins[0].second.has_value()) << "a guest login has no password";
    EXPECT_TRUE(biz->getAutoLogin());
  }
}

}  // namespace
}  // namespace zorva
