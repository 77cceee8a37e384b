// The navigation facade's stack rules and its openers with behaviour of their own: the login screen's
// reset, chats, following into a channel and the call screen.
#include <gtest/gtest.h>

#include "app/ui/MainWindowAppPort.h"
#include "channel/call/CallScreenPorts.h"
#include "im/chat/BaseConversationController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/support/ui/UiDriver.h"
#include "service/contacts/DBTUser_UI.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {
namespace {

using test::MainWindowTest;
using Strings = std::vector<std::string>;

DBTUser userRow(std::int32_t uid) {
  DBTUser row;
  row.uid = uid;
  return row;
}

class MainWindowNavigationTest : public MainWindowTest {};

TEST_F(MainWindowNavigationTest, PushingAScreenOnTheStackPopsBackToIt) {
  window->switchToFeedbakcView(false);
  auto feedback = window->navigation().viewControllers().back();
  window->switchToBindMobileView();
  window->switchToAntiDisturb();
  settle();
  window->switchToView(feedback);
  settle();
  EXPECT_EQ(stackClasses(), (Strings{"TabViewController", "FeedbackController"}));

  // The tabs opened while screens are stacked: back to the tabs, with the tab asked for.
  window->switchToBindMobileView();
  window->switchToChannelTabView(false, true);
  settle();
  EXPECT_EQ(stackClasses(), Strings{"TabViewController"});
  EXPECT_EQ(window->tabController()->selectedIndex(), TabViewController::kChannelTab);
  window->switchToFeedbakcView(false);
  window->switchToFriendListView(false);
  settle();
  EXPECT_EQ(stackClasses(), Strings{"TabViewController"});
  EXPECT_EQ(window->tabController()->selectedIndex(), TabViewController::kFriendTab);
}

// The buddy list's opener brings the tabs back animated whatever its flag says: its flag is the tab
// opener's first (ignored) one. The tab opener pushes animated only when its second flag asks.
TEST_F(MainWindowNavigationTest, TheBuddyListAlwaysBringsTheTabsBackAnimated) {
  struct Case {
    const char* name;
    std::function<void()> open;
    const char* line;
  };
  const Case cases[] = {
      {"buddy list, flag off", [&] { window->switchToFriendListView(false); }, "switchViewAnimated called dest:"},
      {"buddy list, flag on", [&] { window->switchToFriendListView(true); }, "switchViewAnimated called dest:"},
      {"tabs, not animated", [&] { window->switchToTabView(true, false); }, "switchToView called dest:"},
      {"tabs, animated", [&] { window->switchToTabView(false, true); }, "switchViewAnimated called dest:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window->switchToFeedbakcView(false);
    settle();
    ::zorva::test::TempDir logs;
    std::string logged;
    {
      ::zorva::test::LogTrap trap(logs.path());
      c.open();
      settle();
      logged = trap.everything();
    }
    EXPECT_EQ(stackClasses(), Strings{"TabViewController"});
    EXPECT_NE(logged.find(std::string("[USERLIST:INFO] ") + c.line + "TabViewController"), std::string::npos) << logged;
    const std::string other = std::string(c.line) == "switchToView called dest:" ? "switchViewAnimated called dest:"
                                                                                  : "switchToView called dest:";
    EXPECT_EQ(logged.find(other), std::string::npos) << logged;
  }
}

// A stand-in's "返回" shows only where there is a screen to go back to, and takes the user there.
TEST_F(MainWindowNavigationTest, AStandInOffersAWayBackOnlyAboveAnotherScreen) {
  const auto backButton = [](ui::ViewController& screen) -> ui::Button* {
    for (const auto& v : screen.view().subviews()) {
      auto* button = dynamic_cast<ui::Button*>(v.get());
      if (button && button->currentTitle() == "返回" && !button->hidden()) return button;
    }
    return nullptr;
  };
  openMeTab();
  EXPECT_EQ(backButton(tab(TabViewController::kSelfSettingTab)), nullptr) << "the Me tab is a root";
  window->switchToFeedbakcView(false);
  settle();
  ui::Button* back = backButton(*window->getTopViewController());
  ASSERT_NE(back, nullptr);
  back->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  settle();
  EXPECT_EQ(stackClasses(), Strings{"TabViewController"});
}

TEST_F(MainWindowNavigationTest, TheMeTabOpenerGoesBackToTheTabsWithTheMeTabChosen) {
  window->switchToFeedbakcView(false);
  window->switchToAboutView();
  settle();
  window->switchToSelfSettingView();
  settle();
  EXPECT_EQ(stackClasses(), Strings{"TabViewController"});
  EXPECT_EQ(window->tabController()->selectedIndex(), TabViewController::kSelfSettingTab);
}

TEST_F(MainWindowNavigationTest, EachCloserAndThePreviousViewPopOneScreen) {
  using Close = void (*)(MainWindow&);
  const std::vector<std::pair<const char*, Close>> closers = {
      {"about", [](MainWindow& w) { w.switchFromAboutView(); }},
      {"gender", [](MainWindow& w) { w.switchFromSelectGenderView(); }},
      {"album", [](MainWindow& w) { w.switchFromPhotoAlbumView(); }},
      {"score", [](MainWindow& w) { w.switchFromAntiDisturbLowestExp(); }},
      {"question", [](MainWindow& w) { w.switchFromAntiDisturbQuestion(); }},
      {"recordings", [](MainWindow& w) { w.switchFromRecordingViewController(); }},
      {"previous", [](MainWindow& w) { w.switchToPreviousView(); }},
      {"previous at once", [](MainWindow& w) { w.switchToPreviousViewNoAnimated(); }},
  };
  for (const auto& [name, close] : closers) {
    SCOPED_TRACE(name);
    window->switchToFeedbakcView(false);
    window->switchToAntiDisturbQuestion();
    settle();
    ASSERT_EQ(stackClasses(), (Strings{"TabViewController", "FeedbackController", "AntiDisturbQuestionViewController"}));
    close(*window);
    settle();
    EXPECT_EQ(stackClasses(), (Strings{"TabViewController", "FeedbackController"}));
    window->switchToTabView(true, false);
    settle();
  }
}

TEST_F(MainWindowNavigationTest, SearchByPhoneIsKeptUntilItsCloser) {
  window->switchToSearchNewFriendByPhoneView();
  auto first = window->navigation().viewControllers().back();
  window->switchToFeedbakcView(false);
  window->switchToSearchNewFriendByPhoneView();  // the kept screen: back to it
  settle();
  EXPECT_EQ(stackClasses(), (Strings{"TabViewController", "SearchNewFriendByPhoneViewController"}));
  EXPECT_EQ(window->navigation().viewControllers().back(), first);

  window->switchFromSearchNewFriendByPhone();
  settle();
  EXPECT_EQ(window->searchFriendController(), nullptr);
  window->switchToSearchNewFriendByPhoneView();
  EXPECT_NE(window->navigation().viewControllers().back(), first);
}

TEST_F(MainWindowNavigationTest, ClosingThePictureScreenRefreshesTheScreenBelow) {
  window->switchToFeedbakcView(false);
  auto* feedback = top();
  window->switchToTakePictureView();
  settle();
  window->switchFromTakePictureView();
  settle();
  EXPECT_EQ(top(), feedback);
  EXPECT_EQ(feedback->calls(), (std::vector<StandInCall>{{"setMSelLog NO", false}, {"refreshData", true}}));
}

TEST_F(MainWindowNavigationTest, LoginScreenDropsTheLoginStateOnceAndIsNotOpenedTwice) {
  user.setUser(DBTUser_UI::getDBTUser_UI(userRow(7), std::nullopt, *biz));
  auto login = window->switchToLoginView(true);
  settle();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(window->getTopViewController(), login.get());
  EXPECT_EQ(loginStateDrops, 1);
  EXPECT_EQ(user.userCount(), 0u);
  EXPECT_EQ(net->loginTimeResets, 1);
  EXPECT_EQ(user.loginProgressStatusText(), "正在登录....");
  EXPECT_EQ(tab(TabViewController::kFriendTab).calls(),
            (std::vector<StandInCall>{{"resetGroup", true}, {"showLoginProgressStatus 正在登录....", true}}));

  // Again while the login screen is on top: the same screen, the state left alone.
  user.setUser(DBTUser_UI::getDBTUser_UI(userRow(8), std::nullopt, *biz));
  user.setLoginProgressStatusText("iPhone在线");
  auto again = window->switchToLoginView(true);
  settle();
  EXPECT_EQ(again, login);
  EXPECT_EQ(loginStateDrops, 1);
  EXPECT_EQ(user.userCount(), 1u);
  EXPECT_EQ(net->loginTimeResets, 1);
  EXPECT_EQ(user.loginProgressStatusText(), "iPhone在线");
  EXPECT_EQ(window->navigation().viewControllers().size(), 2u);
}

TEST_F(MainWindowNavigationTest, BuddyChatMakesAMissingUserRowAndIsNotOpenedTwiceForOneBuddy) {
  addUser(7, "Bob", "老王");
  window->switchToTalkView(7);
  settle();
  auto* chat = dynamic_cast<im::ConversationController*>(window->getTopViewController());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->mFriendUid(), 7);
  ASSERT_NE(chat->mTitle(), nullptr);
  EXPECT_EQ(chat->mTitle()->text(), "老王") << "the remark before the nickname";
  window->switchToTalkView(7);
  EXPECT_EQ(window->navigation().viewControllers().size(), 2u);

  // Someone without a row: a bare row holding the uid is stored, the title is empty.
  EXPECT_FALSE(store.store->GetUserByUid(9).has_value());
  window->switchToTalkView(9);
  settle();
  EXPECT_EQ(window->navigation().viewControllers().size(), 3u);
  ASSERT_TRUE(store.store->GetUserByUid(9).has_value());
  EXPECT_EQ(dynamic_cast<SwitchableScreen*>(window->getTopViewController())->mFriendUid(), 9);
}

// A user whose row can be neither found nor made (uid 0 is refused by the store) gets no chat.
TEST_F(MainWindowNavigationTest, NoChatOpensWhenTheUserRowCannotBeMade) {
  ::zorva::test::TempDir logs;
  std::string logged;
  {
    ::zorva::test::LogTrap trap(logs.path());
    window->switchToTalkView(0);
    settle();
    logged = trap.everything();
  }
  EXPECT_EQ(stackClasses(), Strings{"TabViewController"});
  EXPECT_NE(logged.find("Friend not in user/neighbor table,can't find userInfo,and create user failed!!! Would not "
                        "switch into talk view"),
            std::string::npos)
      << logged;
}

TEST_F(MainWindowNavigationTest, ChatScreenWithATitleLabelGetsTheTitleThere) {
  struct TitledChat : ColonyConversationController {
    using ColonyConversationController::ColonyConversationController;
    ui::Label* mTitle() const override { return label.get(); }
    std::shared_ptr<ui::Label> label = std::make_shared<ui::Label>();
  };
  window->screens().add("ColonyConversationController",
                        [](const ScreenInit& init) { return std::make_shared<TitledChat>(init); });
  DBColony band;
  band.colony_id = 30;
  band.colony_name = "Band";
  ASSERT_TRUE(store.store->addColony(band));
  window->switchToColonyTalkView(31);  // no such group: nothing
  EXPECT_EQ(window->navigation().viewControllers().size(), 1u);
  window->switchToColonyTalkView(30);
  auto* chat = dynamic_cast<TitledChat*>(window->getTopViewController());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->label->text(), "Band");
  EXPECT_EQ(chat->calls(), (std::vector<StandInCall>{{"setMColonyId 30", false}}));
  window->switchToColonyTalkView(30);
  EXPECT_EQ(window->navigation().viewControllers().size(), 2u);
}

TEST_F(MainWindowNavigationTest, UserInfoByUidPicksTheMeTabBuddyOrStranger) {
  addUser(7, "Bob");
  DBTUser friendRow;
  friendRow.uid = 7;
  ASSERT_TRUE(store.store->AddFriend(friendRow));
  window->showFriendOrStrangerInfoViewByUid(testing::TestStore::kOwnUid);
  EXPECT_EQ(stackClasses(), Strings{"TabViewController"});
  EXPECT_EQ(window->tabController()->selectedIndex(), TabViewController::kSelfSettingTab);
  window->showFriendOrStrangerInfoViewByUid(7);
  EXPECT_EQ(top()->calls(), (std::vector<StandInCall>{{"setUserUI 7", false}}));
  window->showFriendOrStrangerInfoViewByUid(12345);  // nobody known: a record holding only the uid
  EXPECT_EQ(top()->calls(), (std::vector<StandInCall>{{"setUserUI 12345", false}}));
}

struct ChannelCase {
  const char* name;
  bool follow;  // following a buddy (else a sub-channel)
  std::int32_t sid, second;
  bool opened;                           // the channel tab shown
  std::vector<std::int32_t> specialPage;  // ids handed to the channel navigator's special page
  std::vector<StandInCall> rootCalls;    // on the channel directory screen
  bool followAttrs;                      // "macro_followSid"/"macro_followSubSid" written
  std::size_t subsessionQueries;
};

TEST_F(MainWindowNavigationTest, FollowingIntoAChannel) {
  const std::vector<ChannelCase> cases = {
      {"buddy in a channel", true, 1234, 7, true, {}, {{"popContentNavigatorToRoot", true}, {"showNotLoginSuccess 1234", true}}, false, 1},
      {"channel without a buddy", true, 1234, 0, true, {}, {{"popContentNavigatorToRoot", true}, {"showNotLoginSuccess 1234", true}}, false, 0},
      {"no channel", true, 0, 7, false, {}, {}, false, 0},
      {"channel -1", true, -1, 7, false, {}, {}, false, 0},
      {"special page", true, 96, 7, true, {96}, {{"popContentNavigatorToRoot", true}}, false, 0},
      {"sub-channel", false, 1234, 55, true, {}, {{"popContentNavigatorToRoot", true}, {"showNotLoginSuccess 1234", true}}, true, 0},
      {"sub-channel -1", false, 1234, -1, false, {}, {}, false, 0},
      {"sub-channel of no channel", false, 0, 55, false, {}, {}, false, 0},
      {"sub-channel 0 of a channel", false, 1234, 0, true, {}, {{"popContentNavigatorToRoot", true}, {"showNotLoginSuccess 1234", true}}, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MUser::setShared(std::make_shared<MUser>());
    window->setTabController(MainWindow::makeTabs(window->screens()));
    window->navigation().setViewControllers({window->tabController()}, false);
    const auto sentBefore = net->sentOf(pb::ZProto_TypeSessionUserSubsessionReq).size();
    window->switchToFeedbakcView(false);
    if (c.follow) {
      window->switchToChannelWithSidFollowUid(c.sid, c.second);
    } else {
      window->switchToChannelWithSidAndSubSid(c.sid, c.second);
    }
    settle();
    auto& nav = dynamic_cast<ChannelTabStandIn&>(*window->tabController()->viewControllers()[1]);
    auto& root = dynamic_cast<StandInScreen&>(*nav.viewControllers().front());
    EXPECT_EQ(window->tabController()->selectedIndex() == TabViewController::kChannelTab && stackClasses().size() == 1,
              c.opened);
    EXPECT_EQ(nav.shouldJoin, c.specialPage);
    EXPECT_EQ(root.calls(), c.rootCalls);
    const auto category = MUser::sharedUser()->attr(MainWindow::kChannelCategoryAttr);
    EXPECT_EQ(category.has_value(), !c.rootCalls.empty() && c.specialPage.empty() && c.opened);
    const auto followSid = MUser::sharedUser()->attr(MainWindow::kFollowSidAttr);
    const auto followSub = MUser::sharedUser()->attr(MainWindow::kFollowSubSidAttr);
    EXPECT_EQ(followSid.has_value(), c.followAttrs);
    if (c.followAttrs) {
      EXPECT_EQ(std::any_cast<std::int32_t>(*followSid), c.sid);
      EXPECT_EQ(std::any_cast<std::int32_t>(*followSub), c.second);
    }
    drain();
    EXPECT_EQ(net->sentOf(pb::ZProto_TypeSessionUserSubsessionReq).size() - sentBefore, c.subsessionQueries);
  }
}

TEST_F(MainWindowNavigationTest, ChannelTabPopsItsStackAndTakesTheRoomOverlayAway) {
  auto& nav = dynamic_cast<ChannelTabStandIn&>(*window->tabController()->viewControllers()[1]);
  nav.pushViewController(std::make_shared<StandInScreen>(), false);
  auto room = std::make_shared<StandInScreen>();
  auto overlay = std::make_shared<ui::View>();
  overlay->setTag(MainWindow::kChannelRoomOverlayTag);
  auto other = std::make_shared<ui::View>();
  room->view().addSubview(other);
  room->view().addSubview(overlay);
  MUser::sharedUser()->setAttr(std::weak_ptr<ui::ViewController>(room), MainWindow::kChannelRoomAttr);
  window->switchToChannelTabView(true, true);
  settle();
  EXPECT_EQ(nav.viewControllers().size(), 1u);
  EXPECT_EQ(window->tabController()->selectedIndex(), TabViewController::kChannelTab);
  EXPECT_EQ(overlay->superview(), nullptr);
  EXPECT_EQ(other->superview(), &room->view());
}

TEST_F(MainWindowNavigationTest, DiallingChecksTheLinkThePeerAndTheCallUnderWay) {
  auto offlinePeer = DBTUser_UI::getDBTUser_UI(userRow(8), std::nullopt, *biz);
  offlinePeer->userInfo.state = 2;
  user.setUser(offlinePeer);

  // Not signed in: nothing is opened (the core itself tells the user).
  window->switchToCallView(7, true);
  EXPECT_EQ(stackClasses(), Strings{"TabViewController"});
  EXPECT_TRUE(toaster->shown.empty());

  biz->state.loginedSuccess = true;
  window->switchToCallView(8, true);
  EXPECT_EQ(stackClasses(), Strings{"TabViewController"});
  ASSERT_EQ(toaster->shown.size(), 1u);
  EXPECT_EQ(toaster->shown[0], std::make_pair(ui::ToastKind::Warning, std::string("对方不在线，你可以选择发送语音留言")));

  window->services().callService->setMAllowedPeerId(5);
  window->switchToCallView(7, true);
  drain();
  EXPECT_EQ(window->services().callService->mAllowedPeerId(), 7);
  const auto cancels = net->sentOf(pb::ZProto_TypeSession1On1CancelReq);
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0].session1on1cancelreq().calleeuid(), 5u);
  EXPECT_EQ(cancels[0].session1on1cancelreq().reason(), 2u);
  EXPECT_EQ(stackClasses(), (Strings{"TabViewController", "PhoneCallController"}));
}

TEST_F(MainWindowNavigationTest, IncomingCallReplacesACallScreenAndNotifiesOnlyInTheBackground) {
  addUser(7, "Bob");
  window->switchToCallView(7, false);
  settle();
  auto* first = window->getTopViewController();
  EXPECT_TRUE(system->notifications.empty());  // in front: no notification

  ui::Application::shared().setApplicationState(ui::AppState::Background);
  window->switchToCallView(9, false);  // a call screen on top: replaced, no notification
  settle();
  EXPECT_EQ(stackClasses(), (Strings{"TabViewController", "PhoneCallController"}));
  EXPECT_NE(window->getTopViewController(), first);
  EXPECT_TRUE(system->notifications.empty());

  window->popAndShowViewFromStackNoAnimated();
  window->switchToCallView(7, false);
  window->popAndShowViewFromStackNoAnimated();
  window->switchToCallView(9, false);
  EXPECT_EQ(system->notifications, (Strings{"Bob来电|查看", "来电|查看"}));
}

// The call screen's flag: set by every opening of the call screen (a refused dial opens none) and
// cleared when the call screen closes itself.
TEST_F(MainWindowNavigationTest, TheCallScreenFlagFollowsItsOpenerAndItsClose) {
  struct ShellInstalled {
    explicit ShellInstalled(SwitchViewPort* shell) { setStaticSwitchViewController(shell); }
    ~ShellInstalled() { setStaticSwitchViewController(nullptr); }
  } installed(window.get());
  addUser(7, "Bob");
  window->switchToCallView(7, true);  // not signed in: no call screen
  EXPECT_FALSE(window->mIsPhoneCallViewOnTop());

  window->switchToCallView(7, false);
  settle();
  EXPECT_TRUE(window->mIsPhoneCallViewOnTop());
  channel::liveCallScreenPorts(nullptr, nullptr)->closeCallScreen();
  settle();
  EXPECT_EQ(stackClasses(), Strings{"TabViewController"});
  EXPECT_FALSE(window->mIsPhoneCallViewOnTop());

  window->switchToCallView(7, false);
  settle();
  window->setMIsPhoneCallViewOnTop(false);
  window->switchToCallView(9, false);  // replaces the call screen on top
  settle();
  EXPECT_EQ(stackClasses(), (Strings{"TabViewController", "PhoneCallController"}));
  EXPECT_TRUE(window->mIsPhoneCallViewOnTop());
}

TEST_F(MainWindowNavigationTest, DelegatePortShowsAlertsTheGuideAndTheCallScreen) {
  MainWindowAppPort port(window);
  std::vector<int> pressed;
  port.showAlert({"标题", "内容", {"提交", "取消"}, [&](int index) { pressed.push_back(index); }});
  auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "标题");
  EXPECT_EQ(alerts[0]->cancelButtonIndex(), 0);
  ui::UiDriver driver{ui::Application::shared(), *clock, loop};
  ASSERT_TRUE(driver.tap(*alerts[0]->buttonAtIndex(1))) << driver.lastError();
  driver.settle();
  EXPECT_EQ(pressed, std::vector<int>{1});
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

  // The guide lies over the tabs; trying the client as a guest takes it away again.
  auto& tabsView = window->tabController()->view();
  const auto before = tabsView.subviews().size();
  port.showFirstRunGuide();
  ASSERT_EQ(tabsView.subviews().size(), before + 1);
  auto* tryButton = driver.byText("先随便看看");
  ASSERT_NE(tryButton, nullptr);
  ASSERT_TRUE(driver.tap(*tryButton)) << driver.lastError();
  EXPECT_EQ(tabsView.subviews().size(), before);

  EXPECT_FALSE(port.isCallScreenOnTop());
  window->switchToCallView(7, false);
  EXPECT_TRUE(port.isCallScreenOnTop());
  port.switchToFriendListView(false);
  settle();
  EXPECT_EQ(stackClasses(), Strings{"TabViewController"});
  EXPECT_EQ(window->tabController()->selectedIndex(), TabViewController::kFriendTab);
}

}  // namespace
}  // namespace zorva::app
