// The home screen's listener, driven through the core's dispatch: one table row per (uri, result)
// with the toast it shows, whether the badges are recomputed and the request it sends.
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/delegate/UserInfoRegistry.h"
#include "app/ui/KickOffPrompt.h"
#include "app/ui/TabViewController.h"
#include "app/ui/TabViewListener.h"
#include "protocol/envelope/ZProto.pb.h"
#include "protocol/messages/forum/Forum.pb.h"
#include "protocol/messages/login/Login.pb.h"
#include "protocol/messages/profile/Profile.pb.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/DBCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toaster.h"
#include "tests/app/AppTestSupport.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/TempDir.h"

namespace zorva::app {
namespace {

using test::RecordingToaster;

class TabViewListenerTest : public testing::BizLoopTest {
 protected:
  TabViewListenerTest() {
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
    ui::Toaster::setShared(toaster);
    tabs = std::make_shared<TabViewController>(std::make_shared<ui::ViewController>(),
                                               std::make_shared<ui::ViewController>(),
                                               std::make_shared<ui::ViewController>(), [this] {
                                                 ++countReads;
                                                 return UnreadCounts{2, 1, 0, 0};
                                               });
    listener = TabViewListener::attach(tabs, *biz, user);
    listener->setRefreshUnreadMsg([this] { ++delegateRefreshes; });
  }
  ~TabViewListenerTest() override {
    ui::Toaster::setShared(nullptr);
    listener.reset();
    tabs.reset();
    ui::Application::setShared(nullptr);
  }

  void deliver(int uri, int result, BizDataArray data = {}) {
    NotificationTaskData task;
    task.uri = uri;
    task.result = result;
    task.dataArray = std::move(data);
    task.pro = std::make_shared<pb::ZProto>();
    biz->DispatchNotification(task);
    loop.runUntilIdle();
  }

  std::shared_ptr<RecordingToaster> toaster = std::make_shared<RecordingToaster>();
  int countReads = 0;
  int delegateRefreshes = 0;  // the application delegate's refresh of every unread count
  UserInfoRegistry user{*biz};
  std::shared_ptr<TabViewController> tabs;
  std::shared_ptr<TabViewListener> listener;
};

using Toast = std::optional<std::pair<ui::ToastKind, std::string>>;
const auto ok = [](const char* text) { return Toast({ui::ToastKind::Ok, text}); };
const auto warn = [](const char* text) { return Toast({ui::ToastKind::Warning, text}); };

TEST_F(TabViewListenerTest, EachAnswerHasItsToastBadgeRefreshAndRequest) {
  struct Case {
    int uri;
    int result;
    Toast toast;
    bool badges;  // the tab badges alone; "delegate": every unread count, through the delegate
    int request;  // uri of the request sent, 0 for none
    bool delegate = false;
  };
  const Case cases[] = {
      {8, 0, std::nullopt, false, 195, true},
      {8, 3, std::nullopt, false, 0},
      {62, 0, std::nullopt, true, 0},
      {66, 0, std::nullopt, true, 0},
      {77, 0, std::nullopt, true, 0},
      {92, 1, std::nullopt, true, 0},
      {274, 0, std::nullopt, true, 0},
      {249, 0, std::nullopt, false, 0, true},
      {264, 0, std::nullopt, false, 0, true},
      {266, 0, std::nullopt, false, 0, true},
      {270, 0, std::nullopt, false, 0, true},
      {271, 0, std::nullopt, false, 0, true},
      {272, 0, std::nullopt, false, 0, true},
      {76, 0, warn("添加好友失败。"), false, 0},
      {76, 2, std::nullopt, false, 0},
      {76, 3, std::nullopt, false, 0},
      {76, 4, warn("你的积分不够，不能添加他(她)为好友"), false, 0},
      {76, 5, warn("你回答的问题错误，不能添加他(她)为好友"), false, 0},
      {76, 6, warn("好友申请已经发送，等待对方审核通过"), false, 0},
      {76, 7, warn("添加好友失败。"), false, 0},
      {88, 0, ok("更新好友备注成功"), false, 0},
      {88, 1, warn("更新好友备注失败"), false, 0},
      {90, 0, ok("修改资料成功"), false, 0},
      {90, 2, warn("修改资料失败"), false, 0},
      {187, 0, ok("更新头像成功"), false, 0},
      {187, 1, warn("更新头像失败"), false, 0},
      {109, 0, ok("加入黑名单成功"), true, 0},
      {109, 1, warn("加入黑名单失败"), false, 0},
      {177, 0, std::nullopt, false, 0},
      {190, 1, std::nullopt, false, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(::testing::Message() << "uri " << row.uri << " result " << row.result);
    toaster->shown.clear();
    countReads = 0;
    delegateRefreshes = 0;
    const std::size_t sentBefore = net->sent.size();
    deliver(row.uri, row.result);
    EXPECT_EQ(toaster->shown.empty() ? Toast() : Toast(toaster->shown.front()), row.toast);
    EXPECT_LE(toaster->shown.size(), 1U);
    EXPECT_EQ(countReads > 0, row.badges);
    EXPECT_EQ(delegateRefreshes, row.delegate ? 1 : 0);
    std::vector<int> sent;
    for (std::size_t i = sentBefore; i < net->sent.size(); ++i) sent.push_back(static_cast<int>(net->sent[i].uri()));
    EXPECT_EQ(sent, row.request == 0 ? std::vector<int>{} : std::vector<int>{row.request});
  }
}

TEST_F(TabViewListenerTest, SuccessfulLoginShowsOnlineAndTheBadges) {
  // The delegate's refresh recomputes the tab badges (and the channel grid's count, absent here).
  listener->setRefreshUnreadMsg([this] { tabs->refreshMessageCountData(); });
  deliver(8, 0);
  EXPECT_EQ(user.loginProgressStatusText(), "iPhone在线");
  EXPECT_EQ(tabs->tabBar().badgeAt(TabViewController::kFriendTab), std::optional<std::string>("3"));
}

TEST_F(TabViewListenerTest, BuddiesAcceptedAtOnceAreAskedForTheirStatus) {
  deliver(76, 1, {ImUserNotification{7, 0, "", ""}, ImUserNotification{9, 0, "", ""}});
  const auto asked = net->sentOf(171);
  ASSERT_EQ(asked.size(), 1U);
  const auto& uids = asked[0].imuserstatusreq().uidlist();
  EXPECT_EQ(std::vector<std::uint32_t>(uids.begin(), uids.end()), (std::vector<std::uint32_t>{7, 9}));
  EXPECT_TRUE(toaster->shown.empty());
}

TEST_F(TabViewListenerTest, BoundPhoneNumberIsStored) {
  testing::TestStore store;
  ASSERT_TRUE(store.ok);
  const auto bound = [] {
    pb::GetBindMobileAck ack;
    ack.set_result(pb::GetBindMobileAckResultBound);
    ack.set_mobile("13800000000");
    return ack;
  };
  deliver(196, 0, {bound()});
  EXPECT_EQ(store.store->ReadParam(TabViewListener::kPhoneBindParam), std::optional<std::string>("13800000000"));
  deliver(196, 2, {bound()});  // neither bound nor unbound: kept
  EXPECT_EQ(store.store->ReadParam(TabViewListener::kPhoneBindParam), std::optional<std::string>("13800000000"));
  deliver(196, 1);
  EXPECT_EQ(store.store->ReadParam(TabViewListener::kPhoneBindParam), std::optional<std::string>(""));
}

TEST_F(TabViewListenerTest, LoginEventsPromptAndBlockedAccountsLogOut) {
  std::vector<std::string> done;
  listener->setKickOffPrompt(std::make_shared<KickOffPrompt>(
      KickActions{[&] { done.push_back("quit"); }, [&] { done.push_back("login screen"); }, [&] { done.push_back("login"); }}));
  // Each of the three events the client answers is told on the console first (not in the log file).
  ::zorva::test::TempDir logs;
  ::zorva::test::ConsoleAndFile console(logs.path());
  deliver(15, 2);  // other events: nothing
  EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  EXPECT_EQ(console.traces(), "");

  deliver(15, 4);  // logged in elsewhere: no logout here, the sheet offers a new login
  EXPECT_EQ(ui::ActionSheet::visibleSheets().size(), 1U);
  EXPECT_EQ(net->logouts, 0);
  EXPECT_EQ(console.traces(), "Login event comes!!\n");

  pb::LoginEvent event;
  event.set_kicknote("<a href=\"https://example.org/rules\">rules</a>");
  deliver(15, 5, {event});
  auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1U);
  EXPECT_EQ(alerts.front()->title(), "此帐号已被冻结");
  EXPECT_EQ(net->logouts, 1);
  EXPECT_EQ(alerts.front()->message(), "你因涉嫌[ <a href=\"https://example.org/rules\">rules</a>");
  EXPECT_EQ(console.traces(), "Login event comes!!\nLogin event comes!!\n");
  EXPECT_TRUE(done.empty());  // the buttons decide (the prompt's own tests)
  ui::ModalPanel::releaseAll();

  deliver(15, 3, {event});
  alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1U);
  EXPECT_EQ(alerts.front()->title(), "此帐号已被禁用");
  EXPECT_EQ(net->logouts, 2);
  EXPECT_EQ(console.traces(), "Login event comes!!\nLogin event comes!!\nLogin event comes!!\n");
  EXPECT_EQ(console.file().find("Login event comes"), std::string::npos);
  ui::ModalPanel::releaseAll();
}

// Counts the message sounds the core's shell is asked to play.
struct SoundShell : DetachedShell {
  int* sounds;
  explicit SoundShell(int* counter) : sounds(counter) {}
  void playVoice(const std::string& name, const std::string& type) override {
    if (name == "message" && type == "wav") ++*sounds;
  }
};

TEST_F(TabViewListenerTest, GroupMessagesCountSoundOnceAndSkipTheOpenChatInFront) {
  testing::TestStore store;
  ASSERT_TRUE(store.ok);
  int sounds = 0;
  std::int32_t openColony = 0;
  // The sound goes through the core's shell, the one the program's start-up gives the core.
  biz->setShell(std::make_shared<SoundShell>(&sounds));
  listener->setActiveColonyId([&] { return openColony; });
  const auto arrive = [&](std::int32_t colony, std::int32_t seq) {
    auto message = DBColonyMsg::allocWithContent("hi", "bob", 77, colony);
    message.msgId = seq;
    message.state = 0;
    ASSERT_TRUE(store.store->saveColonyMessage(message));
    pb::ImForumMsgReceivedReq request;
    request.set_forumid(static_cast<std::uint32_t>(colony));
    request.set_seqid(static_cast<std::uint32_t>(seq));
    request.mutable_msg()->set_msgtext("hi");
    deliver(261, 0, {request});
  };
  struct Case {
    const char* name;
    std::int32_t open;
    ui::AppState state;
    std::int32_t colony;
    int sounds;
    bool badges;
  };
  const Case cases[] = {
      {"first unread of a group", 0, ui::AppState::Active, 30, 1, true},
      {"second unread: no sound", 0, ui::AppState::Active, 30, 0, true},
      {"the open chat in front: nothing", 31, ui::AppState::Active, 31, 0, false},
      {"the open chat in the background: counts and sounds", 32, ui::AppState::Background, 32, 1, true},
      {"another group while a chat is open", 32, ui::AppState::Active, 33, 1, true},
  };
  int seq = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    openColony = row.open;
    ui::Application::shared().setApplicationState(row.state);
    sounds = 0;
    countReads = 0;
    arrive(row.colony, ++seq);
    EXPECT_EQ(sounds, row.sounds);
    EXPECT_EQ(countReads > 0, row.badges);
  }
  ui::Application::shared().setApplicationState(ui::AppState::Active);
}

// Two messages of a quiet group come in one read and are stored in one batch. Each listener still
// finds the store as that message alone left it: the home screen's counts the group's first unread
// message and plays the sound, then the second without; a listener registered after it (as a
// group chat is) reads 1, then 2. Each message is acknowledged.
TEST_F(TabViewListenerTest, AGroupsBurstSoundsOnceForItsFirstMessage) {
  testing::TestStore store;
  ASSERT_TRUE(store.ok);
  biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz));
  ui::Application::shared().setApplicationState(ui::AppState::Active);
  int sounds = 0;
  biz->setShell(std::make_shared<SoundShell>(&sounds));
  listener->setActiveColonyId([] { return 0; });
  constexpr std::int32_t kColony = 40;
  struct UnreadReader : ImBizNotificationToUIDelegate {
    void BizNotificationToUI(std::int32_t, std::int32_t, const BizDataArray&) override {
      seen.push_back(DBCenter::ShareDBCenter()->getUnreadMsgCountForColony(kColony));
    }
    std::vector<std::int32_t> seen;
  };
  auto reader = std::make_shared<UnreadReader>();
  biz->addProtocolListener(reader, {pb::ZProto_TypeImForumMsgReceivedReq});

  // The worker waits at the gate until both envelopes are queued: one batch takes them.
  std::promise<void> gate;
  biz->taskQueue().add([opened = gate.get_future().share()] { opened.wait(); });
  for (std::uint32_t seq : {1u, 2u}) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeImForumMsgReceivedReq);
    auto* request = envelope.mutable_imforummsgreceivedreq();
    request->set_forumid(kColony);
    request->set_seqid(seq);
    request->mutable_msg()->set_senderuid(77);
    request->mutable_msg()->set_timestamp(1'700'000'000 + seq);
    request->mutable_msg()->set_msgtext("hi " + std::to_string(seq));
    biz->ProtocolPakArrived(std::move(envelope));
  }
  gate.set_value();
  drain();
  EXPECT_EQ(reader->seen, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImForumMsgReceivedAck).size(), 2u);
  EXPECT_EQ(store.store->getUnreadMsgCountForColony(kColony), 2);
  biz->setIncomingHandler(nullptr);
}

TEST_F(TabViewListenerTest, ProfileAnswersReadTheOwnUserAgain) {
  testing::TestStore store;
  ASSERT_TRUE(store.ok);
  deliver(90, 0);
  const auto asked = net->sentOf(54);
  ASSERT_EQ(asked.size(), 1U);
  ASSERT_EQ(asked[0].imuserinforeq().uidlist_size(), 1);
  EXPECT_EQ(asked[0].imuserinforeq().uidlist(0), static_cast<std::uint32_t>(testing::TestStore::kOwnUid));
}

// The answer to an add-buddy request: one statistic per answering buddy, with the own uid.
TEST_F(TabViewListenerTest, AddBuddyAnswersAreCountedOncePerBuddy) {
  struct AddFriendShell : DetachedShell {
    void addFriend(std::int32_t uid, std::int32_t type) override { calls.emplace_back(uid, type); }
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
  };
  auto shell = std::make_shared<AddFriendShell>();
  biz->setShell(shell);
  testing::TestStore store;
  ASSERT_TRUE(store.ok);
  deliver(77, 0, {ImUserNotification{7, 0, "", ""}, ImUserNotification{9, 0, "", ""}});
  const std::pair<std::int32_t, std::int32_t> own{testing::TestStore::kOwnUid, 2};
  EXPECT_EQ(shell->calls, (std::vector<std::pair<std::int32_t, std::int32_t>>{own, own}));
  EXPECT_GT(countReads, 0);
  shell->calls.clear();
  deliver(77, 0);
  EXPECT_TRUE(shell->calls.empty());
}

// A saved profile makes the login user fetch everything again; a refused one restores the stored row,
// also for a guest.
TEST_F(TabViewListenerTest, ProfileAnswersRefreshTheLoginUser) {
  testing::TestStore store;
  ASSERT_TRUE(store.ok);
  DBTUser stored;
  stored.uid = testing::TestStore::kOwnUid;
  stored.nickname = "stored";
  ASSERT_TRUE(store.store->AddUser(stored));
  DBTUser edited = stored;
  edited.nickname = "edited";
  auto me = DBTUser_UI::getDBTUser_UI(edited, std::nullopt, *biz);
  listener->setLoginUser([&] { return me; });
  for (const bool guest : {false, true}) {
    SCOPED_TRACE(guest ? "guest" : "account");
    biz->state.is_guest = guest;
    me->infoFetched = me->detailFetched = me->portraitFetched = true;
    me->userInfo.nickname = "edited";
    deliver(90, 0);
    EXPECT_FALSE(me->infoFetched || me->detailFetched || me->portraitFetched);
    EXPECT_EQ(me->userInfo.nickname, "edited");
    me->infoFetched = true;
    deliver(90, 1);
    EXPECT_EQ(me->userInfo.nickname, "stored");
    EXPECT_TRUE(me->infoFetched);
  }
  listener->setLoginUser([] { return nullptr; });
  deliver(90, 1);  // no login user: nothing to refresh
}

TEST_F(TabViewListenerTest, GuestProfileAnswersShowNoToast) {
  biz->state.is_guest = true;
  deliver(90, 0);
  deliver(90, 1);
  EXPECT_TRUE(toaster->shown.empty());
  EXPECT_TRUE(net->sent.empty());
}

TEST_F(TabViewListenerTest, ReleasedItHearsNothingMore) {
  const std::size_t listening = biz->listenerCount();
  listener.reset();
  loop.runUntilIdle();
  EXPECT_EQ(biz->listenerCount(), listening - 1);
  deliver(76, 4);
  EXPECT_TRUE(toaster->shown.empty());
}

}  // namespace
}  // namespace zorva::app
