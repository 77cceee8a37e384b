// Push registration through the desktop's stand-in: the token goes to the service and never into
// the log; turning push off, a failed registration and the client's own push prompt.
#include <gtest/gtest.h>

#include "app/delegate/PushServiceStandIn.h"
#include "protocol/envelope/ProtocolLog.h"
#include "tests/app/DelegateTestSupport.h"
#include "tests/support/LogTrap.h"

namespace zorva::app {
namespace {

class AppPushTest : public test::DelegateTest {
 protected:
  AppPushTest() { world().store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName); }
  std::filesystem::path tokenFile() { return world().dir.path() / PushServiceStandIn::kTokenFileName; }
  void installStandIn() { PushServiceStandIn::install(ui::Application::shared(), tokenFile()); }
  std::vector<std::string> pushIdsSent() const {
    std::vector<std::string> ids;
    for (const auto& envelope : traceNet->sentOf(pb::ZProto_TypeUpdatePushIdEvent))
      ids.push_back(envelope.updatepushidevent().pushid());
    return ids;
  }
};

TEST_F(AppPushTest, TheDeviceTokenReachesTheServiceButNoLog) {
  zorva::test::LogTrap trap(world().dir.path() / "logs");
  ProtocolLog::setSink([&trap](int, int, std::string_view line) { trap.add(line); });
  installStandIn();
  makeDelegate();
  world().store->setPushOpened(false);
  delegate->openPush(true);
  EXPECT_TRUE(pushIdsSent().empty()) << "the platform answers later, never inside the call";
  loop.runUntilIdle();
  ProtocolLog::setSink(nullptr);

  const auto token = files::read(tokenFile());
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 64u);
  EXPECT_EQ(pushIdsSent(), std::vector<std::string>{*token});
  EXPECT_EQ(biz->deviceToken, *token);
  EXPECT_TRUE(world().store->isPushOpened());
  EXPECT_EQ(ui::Application::shared().enabledRemoteNotificationTypes(), 7);
  const auto logged = trap.everything();
  EXPECT_NE(logged.find("devToken received (64 characters)"), std::string::npos) << "the trap sees the log";
  EXPECT_EQ(zorva::test::LogTrap::leaks(logged, {*token}), std::vector<std::string>{});
}

TEST_F(AppPushTest, TurningPushOffSendsAnEmptyTokenAndAFailedRegistrationOnlyStoresOff) {
  installStandIn();
  makeDelegate();
  delegate->openPush(true);
  loop.runUntilIdle();
  ASSERT_EQ(ui::Application::shared().enabledRemoteNotificationTypes(), 7);
  delegate->openPush(false);
  EXPECT_EQ(pushIdsSent().back(), "");
  EXPECT_FALSE(biz->deviceToken);
  EXPECT_FALSE(world().store->isPushOpened());
  EXPECT_EQ(ui::Application::shared().enabledRemoteNotificationTypes(), 0) << "unregistered";

  // Registered again, then the registration fails: nothing is enabled, whatever was asked for.
  delegate->openPush(true);
  loop.runUntilIdle();
  ASSERT_EQ(ui::Application::shared().enabledRemoteNotificationTypes(), 7);
  world().store->setPushOpened(true);
  ui::Application::shared().remoteRegistrationSink = nullptr;  // no push service at all
  const std::size_t sent = pushIdsSent().size();
  zorva::test::LogTrap trap(world().dir.path() / "failure-logs");
  delegate->openPush(true);
  loop.runUntilIdle();
  const auto logged = trap.everything();
  EXPECT_NE(logged.find("[SERVICE:WARNING] 注册推送通知失败. Error: "), std::string::npos) << logged;
  EXPECT_FALSE(world().store->isPushOpened());
  EXPECT_EQ(ui::Application::shared().enabledRemoteNotificationTypes(), 0);
  EXPECT_EQ(pushIdsSent().size(), sent);
  EXPECT_TRUE(window->alerts.empty()) << "the user is not told";
  EXPECT_TRUE(toaster->shown.empty());
}

// Push turned off, or a registration that failed, leaves no enabled types and the status off: the
// launch's own prompt asks again.
TEST_F(AppPushTest, AfterPushIsTurnedOffOrFailedTheLaunchPromptsAgain) {
  installStandIn();
  for (const bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "failed" : "turned off");
    makeDelegate();
    window->alerts.clear();
    installStandIn();
    delegate->openPush(true);
    loop.runUntilIdle();
    delegate->testPush();
    EXPECT_TRUE(window->alerts.empty()) << "registered: no prompt";
    if (failed) {
      ui::Application::shared().remoteRegistrationSink = nullptr;
      delegate->openPush(true);
      loop.runUntilIdle();
    } else {
      delegate->openPush(false);
    }
    delegate->testPush();
    ASSERT_EQ(window->alerts.size(), 1u);
    EXPECT_EQ(window->alerts[0].title, "Zorva语音推送通知");
  }
}

TEST_F(AppPushTest, TheStandInKeepsOneWellFormedTokenPerDevice) {
  const auto first = PushServiceStandIn::deviceToken(tokenFile());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(PushServiceStandIn::deviceToken(tokenFile()), first);
  EXPECT_EQ(std::filesystem::status(tokenFile()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(files::writeAtomically(tokenFile(), "not a token"));
  const auto remade = PushServiceStandIn::deviceToken(tokenFile());
  ASSERT_TRUE(remade);
  EXPECT_EQ(remade->size(), 64u);
  EXPECT_FALSE(PushServiceStandIn::deviceToken(tokenFile() / "token"))
      << "a token under a file cannot be stored";
}

TEST_F(AppPushTest, TheOwnPromptShowsOnlyWhenPushIsOffEverywhereAndItsButtonsDecide) {
  installStandIn();
  struct Case {
    bool stored;        // the stored push status
    int enabledTypes;   // what the system has enabled
    const char* press;  // the button pressed, or none when no prompt is expected
    bool storedAfter;
  };
  const Case cases[] = {
      {true, 0, nullptr, true},
      {false, 7, nullptr, false},
      {false, 0, "好", true},
      {false, 0, "不允许", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(::testing::Message() << "stored " << row.stored << " types " << row.enabledTypes);
    makeDelegate();
    window->alerts.clear();
    world().store->setPushOpened(row.stored);
    ui::Application::shared().registerForRemoteNotificationTypes(row.enabledTypes);
    loop.runUntilIdle();
    world().store->setPushOpened(row.stored);
    delegate->testPush();
    ASSERT_EQ(window->alerts.size(), row.press ? 1u : 0u);
    if (row.press) {
      EXPECT_EQ(window->alerts[0].title, "Zorva语音推送通知");
      EXPECT_EQ(window->alerts[0].message, "\"通知\"可以包括提醒、声音和图标上的标记。您可以在设置中对此进行设置。");
      EXPECT_EQ(window->alerts[0].buttons, (std::vector<std::string>{"不允许", "好"}));
      ASSERT_TRUE(window->press("Zorva语音推送通知", row.press));
      loop.runUntilIdle();
    }
    EXPECT_EQ(world().store->isPushOpened(), row.storedAfter);
  }
}

}  // namespace
}  // namespace zorva::app
