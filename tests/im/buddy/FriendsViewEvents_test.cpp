// The buddy list's service events: each uri kind fed with the data its handler puts in the array,
// the link events, and the built-in contacts.
#include <gtest/gtest.h>

#include "platform/ui/qt/Renderer.h"
#include "platform/ui/Style.h"

#include <algorithm>
#include <functional>
#include <tuple>

#include "foundation/files/MediaFiles.h"
#include "foundation/transfer/UpdateHost.h"
#include "im/buddy/FriendsViewController.h"
#include "im/buddy/Secretary.h"
#include "platform/KeyedArchive.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "protocol/messages/forum/Forum.pb.h"
#include "protocol/messages/profile/Profile.pb.h"
#include "service/contacts/PhoneBook.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/im/buddy/BuddyListFixture.h"

namespace zorva::im::test {
namespace {

pb::UserStatus statusOf(std::int32_t uid, int state) {
  pb::UserStatus status;
  status.set_uid(static_cast<std::uint32_t>(uid));
  status.set_imstate(static_cast<pb::ImState>(state));
  return status;
}

// The service's answer to where the buddies are: one channel, for one buddy.
pb::ImQueryUserChannelAck channelAnswer(std::int32_t uid, std::int32_t sid, const std::string& name) {
  pb::ImQueryUserChannelAck answer;
  answer.set_result(pb::ImQueryUserChannelAck_Result_Result0);
  auto* where = answer.add_channeldata();
  where->set_uid(static_cast<std::uint32_t>(uid));
  where->set_sid(sid);
  where->set_description(name);
  return answer;
}

class EventsTest : public BuddyListTest {
 protected:
  void SetUp() override {
    buddy(101, "alice");
    buddy(102, "bob");
    buddy(103, "carol", 5);
    writeGroups({{kCommonGroup, "我的好友"}, {5, "同学"}});
    colony(3001, "K歌群", 1);
    colony(3002, "球迷群", 0);
    show();
  }
  void deliver(std::int32_t uri, BizDataArray data = {}, std::int32_t result = 0) {
    screen->BizNotificationToUI(result, uri, data);
  }
  std::vector<std::int32_t> recent() { return ids(*screen->model().recentSection()); }
};

TEST_F(EventsTest, LoginAnswers) {
  struct Case {
    std::int32_t uri, result;
    bool loginOnTop;
    std::string status;
    int saves;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {8, 0, false, "iPhone在线", 1, {}},
      {8, 5, false, "", 0, {"login"}},
      {8, 5, true, "", 0, {}},
      {8, 1, false, "", 0, {}},
      {229, 0, false, "iPhone在线", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.uri) + "/" + std::to_string(c.result));
    host.status.clear();
    host.saves = 0;
    host.facade->opened.clear();
    host.facade->loginOnTop = c.loginOnTop;
    deliver(c.uri, {}, c.result);
    EXPECT_EQ(host.status, c.status);
    EXPECT_EQ(host.saves, c.saves);
    EXPECT_EQ(host.facade->opened, c.opened);
    if (!c.status.empty()) {
      EXPECT_EQ(screen->loginProgressStatusLabel().text(), c.status);
    }
  }
  EXPECT_TRUE(screen->refreshPending());  // the guest's login rebuilds the list
}

TEST_F(EventsTest, BuddyListAndProfileAnswersRefresh) {
  deliver(52);
  EXPECT_TRUE(screen->refreshPending());
  advance(std::chrono::milliseconds(150));
  EXPECT_FALSE(screen->refreshPending());

  DBTUser renamed = *db().GetUserByUid(101);
  renamed.nickname = "alice2";
  DBTUser mine;
  mine.uid = db().ownUid();
  mine.nickname = "me";
  host.me = DBTUser_UI::getDBTUser_UI(mine, std::nullopt, *biz);
  mine.nickname = "myself";
  deliver(55, {renamed, mine});
  EXPECT_EQ(cached(101)->userInfo.nickname, "alice2");
  EXPECT_EQ(screen->userNameLabel().text(), "myself");
  deliver(55, {userRow(102, "ignored")}, 1);
  EXPECT_EQ(cached(102)->userInfo.nickname, "bob");

  // One buddy's changed record, told unasked: his row takes the new signature.
  DBTUser signed_ = *db().GetUserByUid(102);
  signed_.signature = "今晚不见不散";
  deliver(98, {signed_});
  EXPECT_EQ(cached(102)->userInfo.signature, "今晚不见不散");
  EXPECT_EQ(cached(102)->userInfo.nickname, "bob");
}

TEST_F(EventsTest, MessagesMoveTheirSendersUpTheRecentContacts) {
  const ImMsgNotification fromBob{102, 0, 1, 0};
  const ImMsgNotification fromStranger{999, 0, 2, 0};
  for (const std::int32_t uri : {62, 66}) {
    SCOPED_TRACE(uri);
    screen->model().recentSection()->userList.clear();
    deliver(uri, {fromBob, fromBob, fromStranger});
    EXPECT_EQ(recent(), std::vector<std::int32_t>{102});
  }
}

TEST_F(EventsTest, GroupMessagesJoinTheRecentContactsUnlessMuted) {
  pb::ImForumMsgReceivedReq muted;
  muted.set_forumid(3002);
  muted.mutable_msg()->set_sendtime(50);
  deliver(261, {muted});
  EXPECT_TRUE(recent().empty());
  pb::ImForumMsgReceivedReq open = muted;
  open.set_forumid(3001);
  deliver(261, {open});
  EXPECT_EQ(recent(), std::vector<std::int32_t>{3001});

  pb::ImForumReceivedMsg last;
  last.set_sendtime(60);
  screen->model().recentSection()->userList.clear();
  deliver(274, {std::int32_t{3001}});
  EXPECT_TRUE(recent().empty());
  deliver(274, {std::int32_t{3002}, last});
  EXPECT_TRUE(recent().empty());
  deliver(274, {std::int32_t{3001}, last});
  EXPECT_EQ(recent(), std::vector<std::int32_t>{3001});
  EXPECT_EQ(std::get<DBRecent>(screen->model().recentSection()->userList.front()).timestamp, 60);
}

TEST_F(EventsTest, PresenceAnswersSortAndStampTheBuddies) {
  setOnline(101, true);
  auto& common = *screen->model().commonSection();
  common.userList = {101, 102};
  deliver(172, {statusOf(101, 1), statusOf(102, 0)});
  EXPECT_EQ(ids(common), (std::vector<std::int32_t>{102, 101}));
  EXPECT_EQ(cached(101)->lastLoginTime, 0);  // an answer is no change: no stamp

  // From -1: no status heard yet; a buddy first heard of as offline went offline now.
  struct Case {
    int from, to;
    std::int32_t stamp;
  };
  const Case cases[] = {{0, 1, 1'700'000'000}, {1, 2, 42}, {2, 0, 0}, {-1, 1, 1'700'000'000}, {-1, 2, 1'700'000'000},
                        {-1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    cached(101)->status = c.from < 0 ? std::nullopt : std::optional(statusOf(101, c.from));
    cached(101)->lastLoginTime = 42;
    deliver(173, {statusOf(101, c.to)});
    EXPECT_EQ(cached(101)->lastLoginTime, c.stamp);
    EXPECT_EQ(cached(101)->status->imstate(), c.to);
  }
  EXPECT_EQ(ids(common), (std::vector<std::int32_t>{101, 102}));  // 101 online again, by name first
}

TEST_F(EventsTest, ChannelNoticesAndAnswers) {
  setOnline(101, true);
  pb::ImUserChannelChanged moved;
  moved.set_uid(101);
  moved.set_sid(1234);
  moved.set_description("欢乐频道");
  deliver(243, {moved});
  EXPECT_EQ(cached(101)->curChannelId.load(), 1234);
  EXPECT_EQ(cached(101)->curChannelName, "欢乐频道");

  deliver(245, {channelAnswer(102, 77, "夜聊")});
  EXPECT_EQ(cached(101)->curChannelId.load(), -1);
  EXPECT_EQ(cached(101)->curChannelName, "");
  EXPECT_EQ(cached(102)->curChannelName, "夜聊");

  // An empty answer clears every channel, and the rows show it at once.
  screen->model().commonSection()->open = true;
  screen->redraw();
  deliver(245, {pb::ImQueryUserChannelAck{}});
  EXPECT_EQ(cached(102)->curChannelName, "");
  const auto rows = screen->tableViewInController().visibleCells();
  ASSERT_FALSE(rows.empty());
  for (auto* cell : rows) {
    if (auto* row = dynamic_cast<CustomCell*>(cell)) {
      EXPECT_EQ(row->detailLabel().text().find("夜聊"), std::string::npos);
    }
  }
}

// The login's channel answer (or a notice) can come before the list has cached the buddy it names:
// the channel is kept and shown once the list builds; a later answer that names none forgets it.
TEST_F(EventsTest, ChannelsOfBuddiesNotCachedYetAreKeptForTheBuild) {
  buddy(104, "dave");
  buddy(105, "erin");
  buddy(106, "fay");
  ASSERT_EQ(cached(104), nullptr);
  deliver(245, {channelAnswer(104, 77, "夜聊")});
  pb::ImUserChannelChanged moved;
  moved.set_uid(105);
  moved.set_sid(1234);
  moved.set_description("欢乐频道");
  deliver(243, {moved});
  screen->model().refreshFriendListFromDB();
  ASSERT_NE(cached(104), nullptr);
  EXPECT_EQ(cached(104)->curChannelId.load(), 77);
  EXPECT_EQ(cached(104)->curChannelName, "夜聊");
  EXPECT_EQ(cached(105)->curChannelName, "欢乐频道");

  deliver(245, {channelAnswer(106, 77, "夜聊")});
  deliver(245, {pb::ImQueryUserChannelAck{}});
  screen->model().refreshFriendListFromDB();
  EXPECT_EQ(cached(106)->curChannelName, "");
}

// A presence answer that comes before the list has cached the buddy is kept for the build, so the
// buddy shows online at once rather than offline until his next change.
TEST_F(EventsTest, StatusesOfBuddiesNotCachedYetAreKeptForTheBuild) {
  buddy(104, "dave");
  ASSERT_EQ(cached(104), nullptr);
  deliver(172, {statusOf(104, 0)});
  screen->model().refreshFriendListFromDB();
  ASSERT_NE(cached(104), nullptr);
  ASSERT_TRUE(cached(104)->status.has_value());
  EXPECT_TRUE(cached(104)->isOnline());
}

TEST_F(EventsTest, BuddiesAddedRenamedAndRemoved) {
  DBTUser newcomer = userRow(104, "dave");
  db().AddFriend(newcomer);
  deliver(79, {ImUserNotification{104, 9, "dave", {}}});
  EXPECT_EQ(ids(*screen->model().commonSection()).front(), 104);
  EXPECT_NE(cached(104), nullptr);

  auto renamed = *db().GetUserByUid(101);
  renamed.remark = "老同学";
  db().UpdateUser(renamed);
  deliver(88, {ImUserNotification{101, 0, {}, {}}}, 1);
  EXPECT_EQ(cached(101)->userInfo.remark, "");
  deliver(88, {ImUserNotification{101, 0, {}, {}}});
  EXPECT_EQ(cached(101)->userInfo.remark, "老同学");

  deliver(92, {ImUserNotification{102, 0, {}, {}}}, 2);
  EXPECT_NE(cached(102), nullptr);
  deliver(92, {ImUserNotification{102, 0, {}, {}}});
  EXPECT_EQ(cached(102), nullptr);
  EXPECT_FALSE(screen->model().commonSection()->holdsNumber(102));
}

// A buddy renamed by a user-detail answer is found by his new name at once, not by his old one,
// whether his cached record took the answer before the list heard it or not.
TEST_F(EventsTest, ABuddyRenamedByHisDetailsIsFoundByHisNewName) {
  const auto found = [&](const std::string& text) {
    screen->doSearch(text);
    std::vector<std::int32_t> uids;
    for (const auto& user : *screen->friendArrayForSearch()) uids.push_back(user->userInfo.uid);
    return uids;
  };
  struct Case {
    const char* name;
    bool recordTakesItFirst;
    const char* newName;
  };
  const Case cases[] = {{"his record took it first", true, "ziggy"}, {"the list hears it first", false, "yvonne"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = cached(101)->userInfo.nickname;
    const std::string after = c.newName;
    ASSERT_EQ(found(before), std::vector<std::int32_t>{101});
    auto renamed = *db().GetUserByUid(101);
    renamed.nickname = after;
    db().UpdateUser(renamed);
    if (c.recordTakesItFirst) cached(101)->userInfo = renamed;
    deliver(94, {renamed});
    EXPECT_EQ(found(after), std::vector<std::int32_t>{101});
    EXPECT_TRUE(found(before).empty());
    EXPECT_EQ(cached(101)->userInfo.nickname, after);
  }
}

// The service's answer to a removal: the search field counts the buddies left (the store dropped the
// buddy when the answer came), not those there were when the removal was asked for.
TEST_F(EventsTest, TheSearchFieldCountsTheBuddiesLeftOnceARemovalIsAnswered) {
  EXPECT_EQ(screen->searchBarInTable().placeholder(), "在3个好友中查找");
  db().DelFriend(102);
  deliver(92, {ImUserNotification{102, 0, {}, {}}});
  EXPECT_EQ(screen->searchBarInTable().placeholder(), "在2个好友中查找");
}

// A buddy the service removed or put on the black list (the store let him go with the answer) leaves
// the list everywhere a person looks: his group, its title count, the search field's count and the
// cache; a refused answer leaves him where he was.
TEST_F(EventsTest, ABuddyRemovedOrBlackListedLeavesHisGroupAndTheCounts) {
  struct Case {
    const char* name;
    std::int32_t uri;
    std::int32_t uid;
    const char* group;
    const char* titleAfter;
    const char* placeholderAfter;
  };
  const Case cases[] = {
      {"put on the black list", 109, 103, "同学", "同学 (0/0)", "在2个好友中查找"},
      {"removed", 92, 101, "我的Z友", "我的Z友 (0/1)", "在1个好友中查找"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // His friend group: the groups follow the recent contacts and the group chats.
    SectionInfo* group = nullptr;
    const auto& sections = screen->model().groupInfo();
    for (std::size_t i = 2; i < sections.size(); ++i)
      if (sections[i]->holdsNumber(c.uid) && sections[i]->headerView &&
          sections[i]->headerView->titleLabel().text().rfind(c.group, 0) == 0)
        group = sections[i].get();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->holdsNumber(c.uid));
    const std::string placeholderBefore = screen->searchBarInTable().placeholder();
    deliver(c.uri, {ImUserNotification{c.uid, 0, {}, {}}}, 1);
    EXPECT_NE(cached(c.uid), nullptr) << "a refused answer keeps him";
    EXPECT_TRUE(group->holdsNumber(c.uid));
    EXPECT_EQ(screen->searchBarInTable().placeholder(), placeholderBefore);

    db().DelFriend(c.uid);
    deliver(c.uri, {ImUserNotification{c.uid, 0, {}, {}}});
    EXPECT_EQ(cached(c.uid), nullptr);
    EXPECT_FALSE(group->holdsNumber(c.uid)) << "his group lets him go";
    EXPECT_EQ(group->headerView->titleLabel().text(), c.titleAfter);
    EXPECT_EQ(screen->searchBarInTable().placeholder(), c.placeholderAfter);
  }
}

// A search standing while the service accepts a black-listing or a removal (the user opened the
// buddy's profile from its results): the results agree with the list at once, with no row left for
// the user who is no buddy any more (drawn as a pending request, his record gone from the cache); a
// refused answer leaves him found.
TEST_F(EventsTest, AStandingSearchLetsGoOfABuddyRemovedOrBlackListed) {
  struct Case {
    const char* name;
    std::int32_t uri;
    std::int32_t uid;
    const char* typed;
  };
  const Case cases[] = {{"put on the black list", 109, 103, "carol"}, {"removed", 92, 101, "alice"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto results = [&] {
      std::vector<std::int32_t> uids;
      if (const auto* found = screen->friendArrayForSearch())
        for (const auto& user : *found) uids.push_back(user->userInfo.uid);
      return uids;
    };
    screen->searchBarInTable().setText(c.typed);
    screen->doSearch(c.typed);
    ASSERT_EQ(results(), std::vector<std::int32_t>{c.uid});
    deliver(c.uri, {ImUserNotification{c.uid, 0, {}, {}}}, 1);
    EXPECT_EQ(results(), std::vector<std::int32_t>{c.uid}) << "a refused answer keeps him";
    db().DelFriend(c.uid);
    deliver(c.uri, {ImUserNotification{c.uid, 0, {}, {}}});
    EXPECT_TRUE(results().empty()) << "the standing search still lists him";
    EXPECT_EQ(screen->tableViewInController().numberOfRowsInSection(0), 0);
    EXPECT_EQ(screen->searchBarInTable().text(), c.typed) << "the search stands";
  }
}

// Remarks fetched from the service: the buddies the list holds take the changed remarks (a cleared
// one too); a failed fetch changes none.
TEST_F(EventsTest, FetchedRemarksReachTheListedBuddies) {
  auto alice = *db().GetUserByUid(101);
  alice.remark = "老班长";
  auto bob = *db().GetUserByUid(102);
  bob.remark = "";
  cached(102)->userInfo.remark = "旧备注";
  deliver(59, {alice}, 1);
  EXPECT_EQ(cached(101)->userInfo.remark, "");
  deliver(59, {alice, bob});
  EXPECT_EQ(cached(101)->userInfo.remark, "老班长");
  EXPECT_EQ(cached(102)->userInfo.remark, "");
  EXPECT_EQ(cached(103)->userInfo.nickname, "carol");
}

TEST_F(EventsTest, GroupChatsComeAndGo) {
  auto& model = screen->model();
  ASSERT_NE(model.colonySection(), nullptr);
  colony(3003, "新群");
  deliver(270);
  EXPECT_EQ(ids(*model.colonySection()), (std::vector<std::int32_t>{3001, 3002, 3003}));
  pb::ImForumKickoutNotify kicked;
  kicked.set_forumid(3001);
  deliver(264, {kicked});
  pb::ImForumDeleteNotify gone;
  gone.set_forumid(3003);
  deliver(272, {gone});
  EXPECT_EQ(ids(*model.colonySection()), std::vector<std::int32_t>{3002});
}

TEST_F(EventsTest, LinkEventsWriteTheStatusLine) {
  struct Case {
    std::int32_t code;
    std::string status;
    std::vector<std::string> warnings;
    bool indicator;
  };
  const Case cases[] = {
      {10001, "正在登录....", {}, true},
      {10002, "无可用网络", {"没有找到可用网络，请检查网络连接"}, false},
      {10003, "连接服务器失败", {"网络连接失败，请稍后再试"}, false},
      {10008, "unchanged", {}, false},
  };
  for (const auto& c : cases) {
    host.status = "unchanged";
    host.warnings.clear();
    screen->serviceEventNotificationHandler(c.code);
    EXPECT_EQ(host.status, c.status) << c.code;
    EXPECT_EQ(host.warnings, c.warnings) << c.code;
    if (c.status != "unchanged") {
      EXPECT_EQ(screen->loginProgressStatusIndicator().hidden(), !c.indicator) << c.code;
    }
  }
}

TEST_F(EventsTest, ListensToItsThirtyOneKinds) {
  EXPECT_EQ(FriendsViewController::listenedUris().size(), 31u);
  // A delivery through the core reaches the screen.
  auto envelope = std::make_shared<pb::ZProto>();
  envelope->set_uri(pb::ZProto_TypeImBuddyList);
  biz->DispatchNotification(NotificationTaskData{52, {}, 0, envelope, nullptr, 0});
  EXPECT_TRUE(screen->refreshPending());
  // And a link event.
  biz->eventNotify(10003);
  EXPECT_EQ(host.status, "连接服务器失败");
}

// ---- the built-in contacts

TEST(SecretaryTest, GreetingIsStoredOnceAndTheSecretaryIsAlwaysABuddy) {
  testing::TestStore first;
  auto& store = *first.store;
  // The application's first start: no first-start marker in the documents yet.
  ASSERT_FALSE(std::filesystem::exists(store.GetDBDocumentDir() / "secysend.log"));
  ASSERT_TRUE(Utils::isFirstBoot(false));
  initFixedContacts(store);
  EXPECT_TRUE(store.IsFriend(10));
  EXPECT_EQ(store.ReadParam(SECY::kFirstSendParam), std::optional<std::string>("no"));
  // The greeting's four messages, in order, from the secretary to the user, unread.
  const std::string host = updateHostSetting();
  const std::vector<std::string> greeting = {
      "很高兴认识你，欢迎使用手机Zorva。希望多提宝贵意见。\n 我的Zorva号是10，仅此一号，其他为冒充，请勿添加",
      "你知道吗？你可以给好友发送文字、图片、语音留言，还可以直接免费通话",
      "[dyimg]" + host + "/m/zorvamkf_res/47e1aeabaa4f9b65cc309a0d79ee0e03.jpg[/dyimg]",
      "  00:15  [dyimg][dysnd]" + host + "/m/zorvamkf_res/01f83405d7cb6a4e519e79a47b13acef.aud[/dysnd][/dyimg]",
  };
  const auto conversation = [&] {
    std::vector<std::string> texts;
    for (const auto& message : store.GetMsgArray("conversationId", 10)) {
      EXPECT_EQ(message.fromUid, 10);
      EXPECT_EQ(message.toUid, testing::TestStore::kOwnUid);
      EXPECT_EQ(message.state, 0);
      texts.push_back(message.text);
    }
    return texts;
  };
  EXPECT_EQ(conversation(), greeting);
  EXPECT_EQ(store.GetUnreadMsgCountForUser(10), 4);
  // Opened again: the question is settled, no second greeting.
  initFixedContacts(store);
  EXPECT_EQ(conversation(), greeting);
  EXPECT_EQ(store.GetUnreadMsgCountForUser(10), 4);
  // The pseudo contacts: the secretary is listed but not counted, the find-more-friends entry neither.
  const auto shown = store.GetDisplayFriendList();
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const DBTUser& u) { return u.uid == 10; }));
  EXPECT_FALSE(std::any_of(shown.begin(), shown.end(), [](const DBTUser& u) { return u.uid == 9; }));
  EXPECT_EQ(store.GetDisplayFriendListCount(), 0);
  // A buddy list from the service without the secretary: it is a buddy again.
  store.UpdateFriendList({1001});
  EXPECT_TRUE(store.IsFriend(10));

  // A store opened after the start-up made the marker: the secretary, no greeting, settled all the same.
  testing::TestStore later;
  Utils::isFirstBoot(true);
  ASSERT_FALSE(Utils::isFirstBoot(false));
  initFixedContacts(*later.store);
  EXPECT_TRUE(later.store->IsFriend(10));
  EXPECT_EQ(later.store->GetMsgCountByConversationId(10), 0);
  EXPECT_EQ(later.store->GetUnreadMsgCountForUser(10), 0);
  EXPECT_EQ(later.store->ReadParam(SECY::kFirstSendParam), std::optional<std::string>("no"));
}

TEST(SecretaryTest, ALineToTheSecretaryIsStoredFromTheUserAndTheDelegateIsTold) {
  testing::TestStore opened;
  auto& store = *opened.store;
  store.DelFriendMsg(10);
  struct Screen : SECYDelegate {
    int told = 0;
    const void* object = &told;
    void SECYToUi(const void* given) override {
      ++told;
      object = given;
    }
  };
  auto screen = std::make_shared<Screen>();
  SECY secy;
  secy.sendMsg(store);  // no delegate yet: stored all the same
  EXPECT_EQ(screen->told, 0);
  secy.delegate = screen;
  secy.sendMsg(store);
  EXPECT_EQ(screen->told, 1);
  EXPECT_EQ(screen->object, nullptr);
  const auto last = store.GetLastMessageForUser(10);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->text, "你好啊！Zorva小秘书为你服务！");
  EXPECT_EQ(last->fromUid, store.ownUid());
  EXPECT_EQ(last->toUid, 10);
  EXPECT_EQ(last->state, 1);
  SECY::sendMsgToSecy(store, "在吗", 0);
  EXPECT_EQ(store.GetLastMessageForUser(10)->text, "在吗");
  // A screen gone is not told.
  screen.reset();
  secy.sendMsg(store);
}

// The secretary's row: the badge follows the unread count of its conversation; a tap on the
// portrait opens its profile, and nothing once the navigation is gone.
TEST_F(BuddyListTest, TheSecretaryCellShowsItsUnreadCountAndOpensItsProfile) {
  auto cell = std::make_shared<SECYCell>(store.store, host.facade);
  cell->setFrame(ui::Rect::make(0, 0, 320, 55));
  window->addSubview(cell);
  EXPECT_EQ(cell->mName().text(), "Zorva小秘书");
  EXPECT_EQ(cell->mSignature().text(), "手机Zorva小助理，任何问题帮助你^_^");
  db().DelFriendMsg(10);
  // The unread messages of the secretary's conversation, as the greeting and later lines leave them.
  const std::function<void()> none = [] {};
  const std::function<void()> greeting = [&] { SECY::pushFirstLoginMsg(db()); };
  const std::function<void()> more = [&] {
    for (int i = 0; i < 8; ++i) SECY::sendMsgToUser(db(), "再说一句", 0);
  };
  const std::function<void()> read = [&] { db().DelFriendMsg(10); };
  struct Step {
    const char* what;
    const std::function<void()>& change;
    bool shown;
    const char* badge;
  } steps[] = {{"nothing unread", none, false, ""},
               {"the greeting", greeting, true, "4"},
               {"eight more", more, true, "12"},
               {"all gone", read, false, "12"}};
  for (const Step& step : steps) {
    step.change();
    cell->setCell();
    EXPECT_EQ(cell->mCount().hidden(), !step.shown) << step.what;
    EXPECT_EQ(cell->mCountBk().hidden(), !step.shown) << step.what;
    EXPECT_EQ(cell->mCount().text(), step.badge) << step.what;
  }
  ASSERT_TRUE(driver->tap(cell->infoButton()));
  EXPECT_EQ(host.facade->opened, (std::vector<std::string>{"profile 10"}));
  SECY::showSecyInfo(*host.facade);
  EXPECT_EQ(host.facade->opened.size(), 2u);
  std::weak_ptr<BuddyFacade> gone = host.facade;
  host.nav = nullptr;
  host.facade.reset();
  ASSERT_TRUE(gone.expired());
  cell->onGetInfo();  // no navigation: nothing
}

DBInviteInfo inviteRow(std::int32_t uid, const std::string& text, std::int32_t read, std::int32_t deal) {
  DBInviteInfo info;
  info.uid = uid;
  info.inviteMsg = text;
  info.read_status = read;
  info.deal_status = deal;
  return info;
}


class FindFriendsCellTest : public BuddyListTest {
 protected:
  void invite(const DBInviteInfo& info) {
    db().AddInvite(info.uid, info.inviteMsg, 1);
    db().exeSqlWith("update zorva_invites set read_status=?, deal_status=? where uid=?",
                    {info.read_status, info.deal_status, info.uid});
  }
  // The phone book as the service core keeps it (its cache file, read back).
  void phoneBook(const std::vector<std::tuple<std::string, std::int32_t, std::int32_t, std::int32_t>>& contacts) {
    PhoneBookContacts list;
    int n = 0;
    for (const auto& [name, uid, status, seen] : contacts) {
      auto made = std::make_shared<PhoneBookContact>();
      made->name = name;
      made->phone = "1390000000" + std::to_string(n++);
      made->tag = "tag" + made->phone;
      made->uid = uid;
      made->userStatus = status;
      made->isNewZorvaReaded = seen;
      list.phoneBookArray.push_back(made);
    }
    ASSERT_TRUE(KeyedArchive::archiveRootObject(list.encode(), biz->phoneBook().cacheFile()));
    biz->phoneBook().readPhoneBookContacts();
    ASSERT_EQ(biz->phoneBook().contactsCopy().size(), contacts.size());
  }
};

// A new buddy (the service's notice through the incoming handler) who is in the phone book joins
// the phone-book group, and the service is asked to move him there from the group the notice
// names; one the notice already puts there, and one not in the phone book, cost no request.
TEST_F(FindFriendsCellTest, ANewBuddyFromThePhoneBookIsMovedToItsGroupOnTheService) {
  biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz));
  buddy(101, "alice");
  writeGroups({{kCommonGroup, "我的好友"}, {5, "同学"}});
  phoneBook({{"邻居", 904, 1, 1}, {"表哥", 905, 1, 1}});
  auto& model = showAllOpen().model();
  using Move = std::tuple<std::uint32_t, std::int32_t, std::int32_t>;
  struct Case {
    const char* name;
    std::int32_t uid, pid;
    bool inPhoneBookGroup;
    std::vector<Move> moves;
  };
  const Case cases[] = {
      {"a contact in another group", 904, 5, true, {Move{904u, 5, kPhoneBookGroupId}}},
      {"a contact in the phone-book group", 905, kPhoneBookGroupId, true, {}},
      {"not a contact", 906, 9, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = net->sentOf(pb::ZProto_TypeMoveToGroupReq).size();
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeImBuddyAdded);
    auto* info = envelope.mutable_imbuddyadded()->mutable_buddyinfo();
    info->mutable_userinfo()->set_uid(static_cast<std::uint32_t>(c.uid));
    info->mutable_userinfo()->set_nickname("n" + std::to_string(c.uid));
    info->set_pid(static_cast<std::uint32_t>(c.pid));
    biz->ProtocolPakArrived(envelope);
    drain();
    bool inPhoneBookGroup = false;
    for (const auto& section : model.groupInfo())
      if (section->groupId == kPhoneBookGroupId) inPhoneBookGroup = section->holdsNumber(c.uid);
    EXPECT_EQ(inPhoneBookGroup, c.inPhoneBookGroup);
    ASSERT_NE(model.commonSection(), nullptr);
    EXPECT_EQ(ids(*model.commonSection()).front() == c.uid, !c.inPhoneBookGroup);
    const auto sent = net->sentOf(pb::ZProto_TypeMoveToGroupReq);
    std::vector<Move> moves;
    for (std::size_t i = before; i < sent.size(); ++i) {
      const auto& move = sent[i].movetogroupreq();
      moves.emplace_back(move.who(), static_cast<std::int32_t>(move.fromfid()), static_cast<std::int32_t>(move.tofid()));
    }
    EXPECT_EQ(moves, c.moves);
  }
}

// The user's own friend request (sent from the add-buddy screen): the person joins the pending
// requests and the friend group (whose title counts him) or, when he is in the phone book, the
// phone-book group, and the list is drawn again; asked again, the entry takes the newer record and
// nothing is added; a person the store does not know is not added.
class PendingFriendTest : public FindFriendsCellTest {};

TEST_F(PendingFriendTest, AddPendingFriendJoinsItsGroupCountsItAndRedraws) {
  buddy(101, "alice");
  writeGroups();
  db().AddUser(userRow(901, "newbie"));
  db().AddUser(userRow(902, "neighbour"));
  phoneBook({{"邻居", 902, 1, 1}});
  auto& model = showAllOpen().model();
  auto* common = model.commonSection();
  ASSERT_NE(common, nullptr);
  int index = -1;
  for (std::size_t i = 0; i < model.groupInfo().size(); ++i)
    if (model.groupInfo()[i].get() == common) index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  auto& table = screen->tableViewInController();
  const int rows = table.numberOfRowsInSection(index);
  ASSERT_NE(common->headerView, nullptr);

  model.addPendingFriend(901);
  loop.runUntilIdle();
  EXPECT_TRUE(model.isInPendingList(901));
  EXPECT_EQ(ids(*common), (std::vector<std::int32_t>{101, 901}));
  EXPECT_TRUE(common->headerView->titleLabel().text().ends_with("/2)")) << common->headerView->titleLabel().text();
  EXPECT_EQ(table.numberOfRowsInSection(index), rows + 1) << "the list was not drawn again";

  db().exeSqlWith("update t_user set nickname=? where uid=?", {std::string("renamed"), 901});
  model.addPendingFriend(901);
  loop.runUntilIdle();
  const auto& pending = model.getAdditionalFriendArray();
  EXPECT_EQ(std::count_if(pending.begin(), pending.end(), [](const auto& user) { return user->userInfo.uid == 901; }), 1);
  for (const auto& user : pending)
    if (user->userInfo.uid == 901) {
      EXPECT_EQ(user->userInfo.nickname, "renamed");
    }
  EXPECT_EQ(ids(*common), (std::vector<std::int32_t>{101, 901}));

  model.addPendingFriend(902);
  loop.runUntilIdle();
  EXPECT_TRUE(model.isInPendingList(902));
  EXPECT_FALSE(common->holdsNumber(902)) << "a phone-book person goes to the phone-book group";
  bool inPhoneBookGroup = false;
  for (const auto& section : model.groupInfo())
    if (section->groupId == kPhoneBookGroupId) inPhoneBookGroup = section->holdsNumber(902);
  EXPECT_TRUE(inPhoneBookGroup);

  model.addPendingFriend(903);
  loop.runUntilIdle();
  EXPECT_FALSE(model.isInPendingList(903));
  EXPECT_FALSE(common->holdsNumber(903));
}

TEST_F(FindFriendsCellTest, NewPhoneBookJoinersRedrawTheListsFindFriendsRow) {
  DBTUser requester = userRow(201, "requester");
  db().AddUser(requester);
  db().AddStrangerIfNeeded(201);
  writeGroups();
  show();
  auto row = screen->getSearchFriendCell();
  ASSERT_EQ(screen->onTopSearchUserCell(), row.get());
  EXPECT_EQ(row->inviteNotificationLabel().text(), "添加好友，就来找我吧");
  invite(inviteRow(201, "hi", 0, 0));
  screen->serviceEventNotificationHandler(10012);
  EXPECT_EQ(row->inviteNotificationLabel().text(), "requester请求添加你为好友");
}

TEST_F(FindFriendsCellTest, NoticeLineNamesWhatWaits) {
  struct Case {
    const char* name;
    std::vector<DBInviteInfo> invites;
    std::string line;
    bool orange;
    std::string badge;
  };
  const Case cases[] = {
      {"nothing", {}, "添加好友，就来找我吧", false, ""},
      {"read, not dealt", {inviteRow(201, "hi", 1, 0)},
       "还有1条未处理的好友请求，点击查看", false, ""},
      {"unread", {inviteRow(201, "hi", 0, 0)}, "requester请求添加你为好友",
       true, "1"},
      {"from a buddy", {inviteRow(101, "hi", 0, 0)}, "添加好友，就来找我吧",
       false, ""},
  };
  buddy(101, "alice");
  DBTUser requester = userRow(201, "requester");
  db().AddUser(requester);
  db().AddStrangerIfNeeded(201);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db().exeSql("delete from zorva_invites");
    for (const auto& one : c.invites) invite(one);
    auto cell = std::make_shared<OnTopSearchUserCell>(*biz, store.store);
    cell->setCell();
    EXPECT_EQ(cell->inviteNotificationLabel().text(), c.line);
    EXPECT_EQ(cell->inviteNotificationLabel().textColor(),
              c.orange ? ui::Color::rgb255(243, 128, 51) : ui::Color::rgb255(100, 100, 100));
    EXPECT_EQ(cell->totalInviteCountLabel().hidden(), c.badge.empty());
    if (!c.badge.empty()) {
      EXPECT_EQ(cell->totalInviteCountLabel().text(), c.badge);
    }
    // What a person sees at the badge's place, left of its digit: the badge's red, or the row's white.
    cell->layoutIfNeeded();
    const ui::Bitmap picture = ui::renderView(*cell, 1, TimePoint{});
    const std::uint32_t pixel = picture.pixel(280, 27);
    const ui::Color seen = ui::Color::rgb255(int(pixel >> 24), int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff));
    EXPECT_EQ(seen, c.badge.empty() ? ui::style::color::surface : ui::style::color::negative);
  }
}

// A request from someone in the phone book is named as the phone book spells him; without requests
// the newest of the contacts who joined (the last listed) is told; the badge counts both kinds.
TEST_F(FindFriendsCellTest, ThePhoneBookNamesTheRequesterAndTellsTheNewestJoiner) {
  db().AddUser(userRow(201, "requester"));
  db().AddStrangerIfNeeded(201);
  phoneBook({{"陈晓雨", 201, 1, 1}, {"小雪", 301, 1, 0}, {"王阿姨", 0, 0, 0}, {"阿杰", 302, 1, 0}});
  struct Case {
    bool request;
    std::string line, badge;
  };
  for (const auto& c : {Case{true, "陈晓雨请求添加你为好友", "3"}, Case{false, "阿杰安装了手机Zorva，点击查看", "2"}}) {
    SCOPED_TRACE(c.line);
    db().exeSql("delete from zorva_invites");
    if (c.request) invite(inviteRow(201, "hi", 0, 0));
    auto cell = std::make_shared<OnTopSearchUserCell>(*biz, store.store);
    cell->setCell();
    EXPECT_EQ(cell->inviteNotificationLabel().text(), c.line);
    EXPECT_EQ(cell->inviteNotificationLabel().textColor(), ui::Color::rgb255(243, 128, 51));
    EXPECT_FALSE(cell->totalInviteCountLabel().hidden());
    EXPECT_EQ(cell->totalInviteCountLabel().text(), c.badge);
  }
}

// The contact search runs from the cell at most once a day, only for a signed-in user with a bound
// phone number.
TEST_F(FindFriendsCellTest, ThePhoneBookIsSearchedAtMostOnceADay) {
  const auto searches = [&] { return net->sentOf(pb::ZProto_TypeSearchContactReq).size(); };
  auto cell = std::make_shared<OnTopSearchUserCell>(*biz, store.store);
  biz->state.loginedSuccess = true;
  cell->setCell();
  EXPECT_EQ(searches(), 0u) << "no bound phone number";
  db().WriteParam(PhoneBook::kBoundPhoneParam, std::string("13800000000"));
  biz->state.loginedSuccess = false;
  cell->setCell();
  EXPECT_EQ(searches(), 0u) << "signed out";
  biz->state.loginedSuccess = true;
  cell->setCell();
  EXPECT_EQ(searches(), 1u);
  cell->setCell();
  EXPECT_EQ(searches(), 1u);
  clock->advance(std::chrono::seconds(OnTopSearchUserCell::kPhoneBookSearchPeriod));
  cell->setCell();
  EXPECT_EQ(searches(), 1u) << "a day exactly is not more than a day";
  clock->advance(std::chrono::seconds(1));
  cell->setCell();
  EXPECT_EQ(searches(), 2u);
}

TEST_F(FindFriendsCellTest, UnknownRequesterIsAskedForAndNamedByTheAnswer) {
  biz->state.loginedSuccess = true;
  invite(inviteRow(202, std::string("hi\x01"), 0, 0));
  auto cell = std::make_shared<OnTopSearchUserCell>(*biz, store.store);
  cell->setCell();
  EXPECT_EQ(cell->inviteNotificationLabel().text(), "添加好友，就来找我吧");
  EXPECT_EQ(cell->has_my_phone_uid, 202);
  EXPECT_EQ(net->sentOf(54).size(), 1u);
  db().AddUser(userRow(202, "bound"));
  cell->BizNotificationToUI(0, 55, {userRow(202, "bound")});
  EXPECT_EQ(cell->inviteNotificationLabel().text(), "bound请求添加你为好友");
}

}  // namespace
}  // namespace zorva::im::test
