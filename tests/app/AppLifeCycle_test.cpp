// The delegate's answers to the application's state changes: the icon badge, the one background
// task, the pending conversation on the return to the foreground, the active and inactive
// notices, the detailed-information push switch, and termination.
#include <gtest/gtest.h>

#include "platform/NotificationCenter.h"
#include "platform/ui/View.h"
#include "tests/app/DelegateTestSupport.h"
#include "tests/support/LogTrap.h"

namespace zorva::app {
namespace {

using namespace std::chrono_literals;
using test::Trace;

class AppLifeCycleTest : public test::DelegateTest {
 protected:
  AppLifeCycleTest() {
    launch();
    // Three unread messages of one buddy and one group with unread messages.
    auto& store = *world().store;
    DBTUser buddy;
    buddy.uid = 7;
    EXPECT_TRUE(store.AddUser(buddy));
    EXPECT_TRUE(store.AddFriend(buddy));
    EXPECT_TRUE(store.UpdateUnreadMsgCount(3, 7));
    EXPECT_TRUE(store.exeSqlWith("insert into t_colony_list(colony_id, unread_msg_count) values(?, ?)", {40, 2}));
    trace.clear();
  }
  ui::Application& application() { return ui::Application::shared(); }
  std::size_t sentOf(int uri) const { return traceNet->sentOf(uri).size(); }
};

TEST_F(AppLifeCycleTest, TheBackgroundBadgeCountsBuddyMessagesAndGroupsAndTheTaskWaitsForALostLogin) {
  struct Case {
    bool loggedIn;
    bool autoRelogin;
    bool task;
  };
  for (const Case row : {Case{true, true, false}, Case{false, false, false}, Case{false, true, true}}) {
    SCOPED_TRACE(::testing::Message() << "logged in " << row.loggedIn << ", automatic relogin " << row.autoRelogin);
    application().setApplicationState(ui::AppState::Active);
    application().setApplicationIconBadgeNumber(0);
    trace.clear();
    biz->state.loginedSuccess = row.loggedIn;
    biz->setAutoRelogin(row.autoRelogin);
    application().setApplicationState(ui::AppState::Background);
    EXPECT_EQ(application().applicationIconBadgeNumber(), 4);
    EXPECT_EQ(application().backgroundTaskCount(), row.task ? 1u : 0u);
    EXPECT_EQ(delegate->bgTask() != ui::Application::InvalidTask, row.task);
    EXPECT_EQ(trace, Trace{"audio background"});
  }
}

TEST_F(AppLifeCycleTest, AtMostOneBackgroundTaskRunsAndActivationOrExpiryEndsIt) {
  delegate->startBackgroundDaemon();
  EXPECT_EQ(application().backgroundTaskCount(), 0u) << "no task while in front";

  application().setApplicationState(ui::AppState::Background);
  delegate->startBackgroundDaemon();
  const auto first = delegate->bgTask();
  delegate->startBackgroundDaemon();  // a second link drop
  EXPECT_NE(delegate->bgTask(), first);
  EXPECT_EQ(application().backgroundTaskCount(), 1u);

  application().setApplicationState(ui::AppState::Active);
  EXPECT_EQ(application().backgroundTaskCount(), 0u);
  EXPECT_EQ(delegate->bgTask(), ui::Application::InvalidTask);

  application().setApplicationState(ui::AppState::Background);
  delegate->startBackgroundDaemon();
  advance(std::chrono::seconds(static_cast<int>(ui::Application::BackgroundTimeAllowed)));
  EXPECT_EQ(application().backgroundTaskCount(), 0u) << "the platform's expiry ended it";
  EXPECT_EQ(delegate->bgTask(), ui::Application::InvalidTask);
  delegate->stopBackgroundDaemon();  // nothing left to end
}

TEST_F(AppLifeCycleTest, TheReturnToTheForegroundOpensThePendingConversationOnce) {
  struct Case {
    std::int32_t lastPush;
    bool callOnTop;
    Trace opened;
  };
  const Case cases[] = {
      {0, false, {}},
      {-1, false, {"open buddy list"}},
      {1234, false, {"open talk 1234"}},
      {-1, true, {}},
      {1234, true, {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(::testing::Message() << row.lastPush << (row.callOnTop ? " under a call" : ""));
    application().setApplicationState(ui::AppState::Background);
    trace.clear();
    delegate->mLastPushUserId = row.lastPush;
    window->callOnTop = row.callOnTop;
    delegate->applicationWillEnterForeground();
    Trace expected{"audio foreground"};
    expected.insert(expected.end(), row.opened.begin(), row.opened.end());
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(delegate->mLastPushUserId, 0);
  }
}

TEST_F(AppLifeCycleTest, ActivationTellsOthersReloginsAndRestoresTheDetailedPush) {
  int inactive = 0, active = 0;
  auto& center = NotificationCenter::defaultCenter();
  center.addObserver(this, AppDelegate::kBecomeInactiveNotification, nullptr, [&](const Notification&) { ++inactive; });
  center.addObserver(this, AppDelegate::kBecomeActiveNotification, nullptr, [&](const Notification&) { ++active; });
  biz->state.loginedSuccess = false;
  const std::size_t loginsBefore = traceNet->logins.size();

  application().setApplicationState(ui::AppState::Inactive);
  EXPECT_EQ(inactive, 1);
  application().setApplicationState(ui::AppState::Active);
  EXPECT_EQ(active, 1);
  EXPECT_EQ(traceNet->logins.size(), loginsBefore) << "the first relogin after the start is the launch's own";
  advance(4s);
  auto pushes = traceNet->sentOf(pb::ZProto_TypeUpdateIgnorePushReq);
  ASSERT_EQ(pushes.size(), 1u) << "the short absence only switched the push back on";
  EXPECT_FALSE(pushes[0].updateignorepushreq().isignore());
  EXPECT_EQ(trace, Trace{}) << "no channel navigator yet";

  MUser::sharedUser()->setAttr(std::make_shared<int>(0), AttributeStorePort::kChannelNavAttr);
  application().setApplicationState(ui::AppState::Inactive);
  advance(600s);
  application().setApplicationState(ui::AppState::Active);
  EXPECT_EQ(traceNet->logins.size(), loginsBefore + 1) << "a later activation logs in again";
  EXPECT_EQ(trace, (Trace{"login 在线好友 as guest", "channel frame"}));
  EXPECT_TRUE(traceNet->sentOf(pb::ZProto_TypeUpdateIgnorePushReq).back().updateignorepushreq().isignore());
  center.removeObserver(this);
}

TEST_F(AppLifeCycleTest, AccountChangeAndLogoutReachTheChannelNavigatorOnlyWhenItExists) {
  launch();
  trace.clear();
  delegate->changeLoginUserSuccess();
  delegate->userLogoutSuccess();
  EXPECT_EQ(trace, Trace{}) << "no channel navigator yet";
  MUser::sharedUser()->setAttr(std::make_shared<int>(0), AttributeStorePort::kChannelNavAttr);
  delegate->changeLoginUserSuccess();
  delegate->userLogoutSuccess();
  EXPECT_EQ(trace, (Trace{"channel user changed", "channel logout"}));
}

// A memory warning from the platform is only written to the log (USERLIST, INFO): nothing is
// released, sent or told to the neighbours.
TEST_F(AppLifeCycleTest, AMemoryWarningIsLoggedAndReleasesNothing) {
  zorva::test::LogTrap trap(world().dir.path() / "memory-warning-logs");
  application().setApplicationIconBadgeNumber(2);
  const auto sentBefore = traceNet->sent.size();
  application().simulateMemoryWarning();
  EXPECT_EQ(trace, Trace{});
  EXPECT_EQ(traceNet->sent.size(), sentBefore);
  EXPECT_EQ(application().applicationIconBadgeNumber(), 2);
  EXPECT_NE(trap.everything().find("[USERLIST:INFO] Receive Memory Warning"), std::string::npos);
}

TEST_F(AppLifeCycleTest, TerminationBadgesOnlyBuddyMessagesWhenLoggedInAndReportsTheExit) {
  for (const bool loggedIn : {false, true}) {
    SCOPED_TRACE(loggedIn ? "logged in" : "not logged in");
    application().setApplicationIconBadgeNumber(9);
    biz->state.loginedSuccess = loggedIn;
    trace.clear();
    delegate->applicationWillTerminate();
    EXPECT_EQ(application().applicationIconBadgeNumber(), loggedIn ? 3 : 9);
    EXPECT_EQ(trace, (Trace{"statistic exitZorva", "audio cleared"}));
  }
}

TEST_F(AppLifeCycleTest, ATallerStatusBarMovesTheTabContentBelowIt) {
  auto& tabs = *window->tabs;
  tabs.view();
  tabs.setSelectedIndex(TabViewController::kFriendTab);
  auto* holder = tabs.selectedViewController()->view().superview();
  ASSERT_NE(holder, nullptr);
  application().setStatusBarHeight(40);
  EXPECT_EQ(holder->frame().origin.y, 40);
  EXPECT_EQ(holder->frame().size.height, 391);
}

}  // namespace
}  // namespace zorva::app
