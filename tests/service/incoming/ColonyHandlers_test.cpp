#include <gtest/gtest.h>
#include <algorithm>
#include <optional>

#include "service/incoming/IncomingResult.h"
#include "store/Database.h"
#include "tests/service/incoming/IncomingFixture.h"

namespace zorva {
namespace {

using testing::at;
using testing::IncomingTest;

constexpr int kReceivedAck = 262;
constexpr int kGetUnread = 273;
constexpr int kGetUnreadRes = 281;
constexpr int kGetDisplayMode = 257;

class ColonyHandlersTest : public IncomingTest {
 protected:
  void storeColony(std::int32_t id, const std::string& name, std::int32_t flag = 0) {
    DBColony colony;
    colony.colony_id = id;
    colony.colony_name = name;
    colony.receive_msg_flag = flag;
    ASSERT_TRUE(store->addColony(colony));
  }
  // A user's request to join the group.
  void storeInvite(std::int32_t uid, std::int32_t colonyId) {
    DBColonyInvite invite;
    invite.uid = uid;
    invite.colony_id = colonyId;
    ASSERT_TRUE(store->addColonyInvite(invite));
  }
  std::vector<std::int32_t> colonyIds() {
    std::vector<std::int32_t> ids;
    for (const auto& colony : store->GetColonyList()) ids.push_back(colony.colony_id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  static pb::ImForumReceivedMsg push(std::uint32_t sender, std::uint64_t unique, const std::string& text) {
    pb::ImForumReceivedMsg msg;
    msg.set_senderuid(sender);
    msg.set_nickname("n" + std::to_string(sender));
    msg.set_sendtime(1'700'000'000);
    msg.set_msgtext(text);
    msg.set_timestamp(unique);
    return msg;
  }
  std::vector<DBColonyMsg> messagesOf(std::int32_t colonyId) {
    return store->getMessagesForColony(colonyId, 0, 100).value_or(std::vector<DBColonyMsg>{});
  }
};

TEST_F(ColonyHandlersTest, GroupIdNoticeKeepsOnlyTheListedGroups) {
  for (int id : {3, 5, 7}) storeColony(id, "g" + std::to_string(id));
  pb::ImForumIdNotify notice;
  notice.add_forumidlist(3);
  notice.add_forumidlist(7);
  BizDataArray data;
  EXPECT_EQ(dispatch(265, notice, data), 0);
  EXPECT_EQ(colonyIds(), (std::vector<std::int32_t>{3, 7}));
  EXPECT_EQ(dispatch(265, pb::ImForumIdNotify{}, data), 0);
  EXPECT_TRUE(colonyIds().empty());
  EXPECT_TRUE(data.empty());
}

TEST_F(ColonyHandlersTest, GroupInfoNoticeAddsRenamesDeletesAndAsksForDisplayModes) {
  storeColony(1, "old");
  storeColony(2, "gone");
  pb::ForumInfoNotify notice;
  auto* one = notice.add_foruminfo();
  one->set_forumid(1);
  one->set_forumname("renamed");
  auto* fresh = notice.add_foruminfo();
  fresh->set_forumid(300);
  fresh->set_forumname("ab");
  BizDataArray data;
  EXPECT_EQ(dispatch(252, notice, data), 0);
  EXPECT_EQ(colonyIds(), (std::vector<std::int32_t>{1, 300}));
  EXPECT_EQ(store->GetColonyById(1)->colony_name, "renamed");
  EXPECT_EQ(net->sentOf(kGetDisplayMode).size(), 1u);

  pb::GetForumDisplayModeAck modes;
  modes.set_result(static_cast<pb::GetForumDisplayModeAck_Result>(0));
  modes.add_forumlist(1);
  modes.add_forumlist(300);
  modes.add_displaylist(true);  // 300 has no flag of its own
  EXPECT_EQ(dispatch(258, modes, data), 0);
  EXPECT_EQ(store->GetColonyById(1)->receive_msg_flag, 1);
  EXPECT_EQ(store->GetColonyById(300)->receive_msg_flag, 0);
  EXPECT_EQ(data.size(), 1u);
}

// A refused display-mode answer changes no flag (and still reaches the data); an id of 2^31 or more
// is the negative id of the same bits in the store, and matches its group there.
TEST_F(ColonyHandlersTest, DisplayModesChangeFlagsOnlyOnSuccessAndMatchHighGroupIds) {
  const std::uint32_t high = 0x80000005u;
  const auto highId = static_cast<std::int32_t>(high);
  storeColony(3, "low", 1);
  storeColony(highId, "high", 0);
  pb::GetForumDisplayModeAck modes;
  modes.add_forumlist(3);
  modes.add_displaylist(false);
  modes.add_forumlist(high);
  modes.add_displaylist(true);
  for (const int result : {1, 2}) {
    modes.set_result(static_cast<pb::GetForumDisplayModeAck_Result>(result));
    BizDataArray data;
    EXPECT_EQ(dispatch(258, modes, data), 0) << result;
    EXPECT_EQ(data.size(), 1u);
    EXPECT_EQ(store->GetColonyById(3)->receive_msg_flag, 1) << result;
    EXPECT_EQ(store->GetColonyById(highId)->receive_msg_flag, 0) << result;
  }
  modes.set_result(static_cast<pb::GetForumDisplayModeAck_Result>(0));
  BizDataArray data;
  EXPECT_EQ(dispatch(258, modes, data), 0);
  EXPECT_EQ(store->GetColonyById(3)->receive_msg_flag, 0);
  EXPECT_EQ(store->GetColonyById(highId)->receive_msg_flag, 1);

  pb::ImForumIdNotify notice;
  notice.add_forumidlist(high);
  EXPECT_EQ(dispatch(265, notice, data), 0);
  EXPECT_EQ(colonyIds(), std::vector<std::int32_t>{highId}) << "the high id keeps its group";
}

TEST_F(ColonyHandlersTest, PushesAreAcknowledgedEveryTimeAndStoredOnce) {
  storeColony(40, "g");
  biz->state.netMediaType = 1;
  pb::ImForumMsgReceivedReq request;
  request.set_forumid(40);
  request.set_seqid(0);
  *request.mutable_msg() = push(5, 123456789012ULL, "look [dyimg]http://pic/a.jpg[/dyimg]");
  for (int i = 0; i < 2; ++i) {
    BizDataArray data;
    EXPECT_EQ(dispatch(261, request, data), 0);
    EXPECT_EQ(data.size(), 1u);
  }
  EXPECT_EQ(net->sentOf(kReceivedAck).size(), 2u);
  EXPECT_EQ(net->sentOf(kReceivedAck)[0].imforummsgreceivedack().seqid(), 0u);
  const auto rows = messagesOf(40);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].msgId, 1'700'000'000);
  EXPECT_TRUE(store->isColonyMessageExisted(40, 5, 123456789012LL));
  ASSERT_EQ(transfer->downloads.size(), 1u);
  EXPECT_EQ(transfer->downloads[0].url, "http://pic/a.jpg");
  EXPECT_EQ(transfer->downloads[0].values["key_user_id"], 40);

  biz->state.netMediaType = 2;
  request.set_seqid(9);
  *request.mutable_msg() = push(5, 99, "[dyimg]http://pic/b.jpg[/dyimg]");
  BizDataArray data;
  dispatch(261, request, data);
  EXPECT_EQ(messagesOf(40).size(), 2u);
  EXPECT_EQ(transfer->downloads.size(), 1u);
}

// saveColonyMsg says whether it stored the message: a message without a body and one the group
// already has (same sender and unique stamp) store nothing.
TEST_F(ColonyHandlersTest, SavingAGroupMessageSaysWhetherItWasStored) {
  storeColony(40, "g");
  const auto first = push(5, 777, "你好");
  EXPECT_FALSE(handler->saveColonyMsg(nullptr, 40, 1));
  EXPECT_TRUE(handler->saveColonyMsg(&first, 40, 1));
  EXPECT_FALSE(handler->saveColonyMsg(&first, 40, 2)) << "the same message again";
  const auto other = push(6, 777, "同一时刻，另一个人");
  EXPECT_TRUE(handler->saveColonyMsg(&other, 40, 3));
  const auto rows = messagesOf(40);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(store->isColonyMessageExisted(40, 5, 777));
  EXPECT_TRUE(store->isColonyMessageExisted(40, 6, 777));
}

TEST_F(ColonyHandlersTest, UnreadMessagesOfTheUserAloneStoreAndAnswerNothing) {
  storeColony(40, "g", 1);
  pb::ImForumGetUnreadMsgAck ack;
  ack.set_result(static_cast<pb::ImForumGetUnreadMsgAck_Result>(0));
  ack.set_forumid(40);
  *ack.add_msglist() = push(kOwnUid, 1, "mine");
  BizDataArray data;
  EXPECT_EQ(dispatch(274, ack, data), 0);
  EXPECT_TRUE(data.empty());
  EXPECT_TRUE(messagesOf(40).empty());
  EXPECT_TRUE(net->sentOf(kGetUnreadRes).empty());

  *ack.add_msglist() = push(6, 2, "theirs");
  *ack.add_msglist() = push(7, 3, "last");
  EXPECT_EQ(dispatch(274, ack, data), 0);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(at<std::int32_t>(data, 0), 40);
  EXPECT_EQ(at<pb::ImForumReceivedMsg>(data, 1).msgtext(), "last");
  EXPECT_EQ(store->GetColonyById(40)->unread_msg_count, 2);
  const auto answers = net->sentOf(kGetUnreadRes);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].imforumgetunreadmsgackres().msgcount(), 3u);
}

// The store refuses a group message (a second connection makes it, as a full disk would): a push it
// refused is neither acknowledged nor shown, and the answer to a fetch of unread messages covers only
// those before the refused one, so that the service sends it and those after it again.
TEST_F(ColonyHandlersTest, AGroupMessageTheStoreRefusedIsNotAcknowledged) {
  storeColony(40, "g", 1);
  Database side;
  ASSERT_TRUE(side.open(dir.path() / "Documents" / DBCenter::AccountFileNameFor("alice").value(), false));
  ASSERT_EQ(side.exec("CREATE TRIGGER refuse_full BEFORE INSERT ON t_colony_msg WHEN NEW.text = 'refused' "
                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"),
            0);
  pb::ImForumMsgReceivedReq request;
  request.set_forumid(40);
  request.set_seqid(3);
  *request.mutable_msg() = push(5, 11, "refused");
  BizDataArray data;
  EXPECT_EQ(dispatch(261, request, data), -1);
  EXPECT_TRUE(data.empty());
  EXPECT_TRUE(net->sentOf(kReceivedAck).empty()) << "a push that was not stored was acknowledged";

  const auto message = [](std::uint32_t sender, std::uint64_t unique, const std::string& text, std::uint32_t sent) {
    auto msg = push(sender, unique, text);
    msg.set_sendtime(sent);
    return msg;
  };
  pb::ImForumGetUnreadMsgAck ack;
  ack.set_result(static_cast<pb::ImForumGetUnreadMsgAck_Result>(0));
  ack.set_forumid(40);
  *ack.add_msglist() = message(6, 21, "first", 1'700'000'001);
  *ack.add_msglist() = message(kOwnUid, 22, "mine", 1'700'000'002);
  *ack.add_msglist() = message(7, 23, "refused", 1'700'000'003);
  *ack.add_msglist() = message(8, 24, "after", 1'700'000'004);
  EXPECT_EQ(dispatch(274, ack, data), 0);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(at<pb::ImForumReceivedMsg>(data, 1).msgtext(), "first");
  auto answers = net->sentOf(kGetUnreadRes);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].imforumgetunreadmsgackres().sendtime(), 1'700'000'001u);
  EXPECT_EQ(answers[0].imforumgetunreadmsgackres().msgcount(), 2u);
  EXPECT_EQ(messagesOf(40).size(), 1u);

  // With room again, the messages sent again are stored and the answer covers them all.
  ASSERT_EQ(side.exec("DROP TRIGGER refuse_full;"), 0);
  data.clear();
  EXPECT_EQ(dispatch(274, ack, data), 0);
  answers = net->sentOf(kGetUnreadRes);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].imforumgetunreadmsgackres().sendtime(), 1'700'000'004u);
  EXPECT_EQ(answers[1].imforumgetunreadmsgackres().msgcount(), 4u);
  EXPECT_EQ(messagesOf(40).size(), 3u);
  data.clear();
  EXPECT_EQ(dispatch(261, request, data), 0);
  EXPECT_EQ(net->sentOf(kReceivedAck).size(), 1u);
}

TEST_F(ColonyHandlersTest, SendAnswersMoveTheOwnMessageByResult) {
  struct Row {
    std::optional<int> result;
    int state;
  };
  int seq = 100;
  for (const Row& row : {Row{0, 1}, Row{4, 1}, Row{2, -9}, Row{std::nullopt, -9}}) {
    DBColonyMsg own = DBColonyMsg::allocWithContent("hi", "me", kOwnUid, 40);
    own.msgId = ++seq;
    own.state = -9;
    ASSERT_TRUE(store->saveColonyMessage(own));
    pb::ImForumMsgSendAck ack;
    if (row.result) ack.set_result(static_cast<pb::ImForumMsgSendAck_Result>(*row.result));
    ack.set_seqid(static_cast<std::uint32_t>(seq));
    BizDataArray data;
    EXPECT_EQ(dispatch(260, ack, data), 0);
    EXPECT_EQ(data.size(), 1u);
    const auto rows = store->GetUnsentColonyMessagesForUser(kOwnUid).value_or(std::vector<DBColonyMsg>{});
    const bool unsent = std::any_of(rows.begin(), rows.end(), [&](const DBColonyMsg& m) { return m.msgId == seq; });
    EXPECT_EQ(unsent, row.state == -9) << seq;
  }
}

TEST_F(ColonyHandlersTest, TailNoticeSetsTheTailAndReachesNoListener) {
  EXPECT_TRUE(biz->colonyTailText.starts_with("\r\n( 来自iPhone版手机Zorva,")) << "the tail before any notice";
  EXPECT_TRUE(biz->colonyTailText.ends_with(" )"));
  biz->colonyTailText = "kept";
  BizDataArray data;
  EXPECT_EQ(dispatch(277, pb::ImForumTailNotify{}, data), incoming::kDrop);
  EXPECT_EQ(biz->colonyTailText, "kept");
  pb::ImForumTailNotify tail;
  tail.set_tail("");
  EXPECT_EQ(dispatch(277, tail, data), incoming::kDrop);
  EXPECT_EQ(biz->colonyTailText, "");
  tail.set_tail("from my phone");
  EXPECT_EQ(dispatch(277, tail, data), incoming::kDrop);
  EXPECT_EQ(biz->colonyTailText, "\r\nfrom my phone");

  pb::ImForumCardNickNotify cards;
  cards.add_forumlist(1);
  cards.add_forumlist(2);
  cards.add_nicklist("one");
  EXPECT_EQ(dispatch(278, cards, data), incoming::kDrop);
  EXPECT_EQ(biz->colonyCard.size(), 1u);
  EXPECT_EQ(biz->colonyCard[1], "one");
}

TEST_F(ColonyHandlersTest, RemovalNoticeOfAStoredGroupLeavesOneNoticeAndKeepsMessages) {
  storeColony(40, "chess");
  storeInvite(8, 40);
  pb::ImForumMsgReceivedReq request;
  request.set_forumid(40);
  request.set_seqid(1);
  *request.mutable_msg() = push(5, 1, "hello");
  BizDataArray data;
  dispatch(261, request, data);

  const auto before = store->GetCommunityMessageList().size();
  pb::ImForumKickoutNotify kick;
  kick.set_forumid(40);
  data.clear();
  EXPECT_EQ(dispatch(264, kick, data), 0);
  EXPECT_EQ(data.size(), 1u);
  EXPECT_FALSE(store->GetColonyById(40));
  EXPECT_FALSE(store->GetColonyInviteByUid(8, 40));
  EXPECT_EQ(messagesOf(40).size(), 1u);
  const auto notices = store->GetCommunityMessageByTitle("[群通知]chess").value_or(std::vector<DBCommunityMessage>{});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(store->GetCommunityMessageList().size(), before + 1);
  EXPECT_EQ(notices[0].content, "你已被请出该群");
  EXPECT_EQ(notices[0].reserve1, 40);
  EXPECT_EQ(app->refreshes, 1);

  kick.set_forumid(41);
  EXPECT_EQ(dispatch(264, kick, data), 0);
  EXPECT_EQ(store->GetCommunityMessageList().size(), before + 1);
}

// An approval names its group: the group is added once, receiving its messages, with the notice; the
// properties of the groups are asked for each time.
TEST_F(ColonyHandlersTest, AnApprovalAddsItsGroupOnceWithANoticeAndAsksForTheProperties) {
  pb::ImNewForumNotify approval;
  approval.set_forumid(50);
  approval.set_forumname("go");
  BizDataArray data;
  EXPECT_EQ(dispatch(270, approval, data), 0);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(at<pb::ImNewForumNotify>(data, 0).forumid(), 50u);
  const auto added = store->GetColonyById(50);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->colony_name, "go");
  EXPECT_EQ(added->receive_msg_flag & 1, 1);
  auto notices = store->GetCommunityMessageByTitle("[群通知]go").value_or(std::vector<DBCommunityMessage>{});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].content, "你已被批准加入群");
  EXPECT_EQ(notices[0].reserve1, 50);
  EXPECT_EQ(net->sentOf(275).size(), 1u);
  EXPECT_EQ(app->refreshes, 1);

  // Approved again under another name: the stored group stays as it is; the notice says the name given.
  approval.set_forumname("go club");
  EXPECT_EQ(dispatch(270, approval, data), 0);
  EXPECT_EQ(colonyIds(), std::vector<std::int32_t>{50});
  EXPECT_EQ(store->GetColonyById(50)->colony_name, "go");
  EXPECT_EQ(store->GetCommunityMessageByTitle("[群通知]go club").value_or(std::vector<DBCommunityMessage>{}).size(), 1u);
  EXPECT_EQ(net->sentOf(275).size(), 2u);
}

// A refusal deletes a stored group (its join requests stay) with the notice; about a group not stored
// it writes and refreshes nothing.
TEST_F(ColonyHandlersTest, ARefusalDeletesAStoredGroupWithANotice) {
  storeColony(51, "art");
  storeInvite(9, 51);
  const auto before = store->GetCommunityMessageList().size();
  pb::ImRejectAddForumNotify refusal;
  refusal.set_forumid(51);
  BizDataArray data;
  EXPECT_EQ(dispatch(271, refusal, data), 0);
  EXPECT_EQ(data.size(), 1u);
  EXPECT_FALSE(store->GetColonyById(51));
  EXPECT_TRUE(store->GetColonyInviteByUid(9, 51));
  const auto notices = store->GetCommunityMessageByTitle("[群通知]art").value_or(std::vector<DBCommunityMessage>{});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].content, "你被拒绝加入群");
  EXPECT_EQ(notices[0].reserve1, 51);
  EXPECT_EQ(app->refreshes, 1);

  refusal.set_forumid(52);
  refusal.set_forumname("unknown");
  EXPECT_EQ(dispatch(271, refusal, data), 0);
  EXPECT_EQ(store->GetCommunityMessageList().size(), before + 1);
  EXPECT_EQ(app->refreshes, 1);
}

// The properties answer sets the stored groups' icons, and only a successful one; it adds no group and
// gives the screens nothing.
TEST_F(ColonyHandlersTest, APropertiesAnswerSetsTheIconsOfStoredGroupsOnlyOnSuccess) {
  storeColony(60, "a");
  storeColony(61, "b");
  pb::ImGetForumPropertyAck ack;
  for (std::uint32_t id : {60u, 61u, 62u}) {
    auto* property = ack.add_propertylist();
    property->set_forumid(id);
    property->set_logourl("http://logo/" + std::to_string(id) + ".png");
  }
  ack.set_result(pb::ImGetForumPropertyAck_Result_Result2);
  BizDataArray data;
  EXPECT_EQ(dispatch(276, ack, data), 0) << "a refusal is not reported";
  EXPECT_EQ(store->GetColonyById(60)->colony_icon_url, "");
  ack.set_result(pb::ImGetForumPropertyAck_Result_Result0);
  EXPECT_EQ(dispatch(276, ack, data), 0);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(store->GetColonyById(60)->colony_icon_url, "http://logo/60.png");
  EXPECT_EQ(store->GetColonyById(61)->colony_icon_url, "http://logo/61.png");
  EXPECT_EQ(colonyIds(), (std::vector<std::int32_t>{60, 61}));
}

// Muted and unmuted in a stored group: one notice each, for the user to read; nothing about a group
// that is not stored.
TEST_F(ColonyHandlersTest, MutedAndUnmutedNoticesOfAStoredGroup) {
  storeColony(70, "chess");
  struct Case {
    pb::ImForumBannedNotify_Result result;
    const char* content;
  };
  const std::string title = "社区消息-群通知chess";
  int refreshes = 0;
  for (const Case& c : {Case{pb::ImForumBannedNotify_Result_Result0, "你在该群被管理员禁言，请向管理员申请解封"},
                        Case{pb::ImForumBannedNotify_Result_Result1, "你在该群被管理员解除禁言"}}) {
    SCOPED_TRACE(c.content);
    pb::ImForumBannedNotify notice;
    notice.set_forumid(70);
    notice.set_requesteruid(5);
    notice.set_result(c.result);
    BizDataArray data;
    EXPECT_EQ(dispatch(208, notice, data), 0);
    EXPECT_TRUE(data.empty());
    const auto notices = store->GetCommunityMessageByTitle(title).value_or(std::vector<DBCommunityMessage>{});
    ASSERT_FALSE(notices.empty());
    EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [&](const DBCommunityMessage& n) {
      return n.content == c.content && n.reserve1 == 70;
    }));
    EXPECT_EQ(app->refreshes, ++refreshes);
  }
  const auto before = store->GetCommunityMessageList().size();
  pb::ImForumBannedNotify elsewhere;
  elsewhere.set_forumid(71);
  elsewhere.set_result(pb::ImForumBannedNotify_Result_Result1);
  BizDataArray data;
  EXPECT_EQ(dispatch(208, elsewhere, data), 0);
  EXPECT_EQ(store->GetCommunityMessageList().size(), before);
  EXPECT_EQ(app->refreshes, refreshes);
}

TEST_F(ColonyHandlersTest, UnreadCountAsksOnlyForGroupsInAutomaticMode) {
  storeColony(1, "auto", 1);
  storeColony(2, "closed", 0);
  struct Row {
    std::uint32_t colony;
    std::uint32_t count;
    std::size_t requests;
  };
  for (const Row& row : {Row{1, 0, 0}, Row{2, 5, 0}, Row{9, 5, 0}, Row{1, 2147483648u, 0}, Row{1, 3, 1}}) {
    pb::ImForumUnreadMsgCountNotify notice;
    notice.set_forumid(row.colony);
    notice.set_msgcount(row.count);
    BizDataArray data;
    EXPECT_EQ(dispatch(263, notice, data), 0);
    EXPECT_EQ(data.size(), 1u);
    EXPECT_EQ(net->sentOf(kGetUnread).size(), row.requests) << row.colony << "/" << row.count;
  }
}

TEST_F(ColonyHandlersTest, ASecondJoinRequestRenewsTheStoredOne) {
  pb::ImForumAddForumReq request;
  request.set_forumid(40);
  request.set_requestoruid(8);
  request.set_authmsg("let me in");
  BizDataArray data;
  dispatch(266, request, data);
  request.set_authmsg("please");
  advance(std::chrono::seconds(30));
  dispatch(266, request, data);
  const auto invites = store->GetColonyInviteList();
  ASSERT_EQ(invites.size(), 1u);
  EXPECT_EQ(invites[0].inviteMsg, "please");

  pb::ImForumAddForumAckRes answer;
  answer.set_result(static_cast<pb::ImForumAddForumAckRes_Result>(0));
  answer.set_forumid(40);
  answer.set_requestoruid(8);
  dispatch(268, answer, data);
  EXPECT_TRUE(store->GetColonyInviteList().empty());
}

}  // namespace
}  // namespace zorva
