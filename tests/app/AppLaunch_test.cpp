// The launch: its order as a trace of what the window, the neighbours and the core were asked, the
// guest and saved-account starts, the channel-directory version check and the upgrade statistic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "app/account/LoginScreenFactory.h"
#include "foundation/files/MediaFiles.h"
#include "platform/Files.h"
#include "store/channel/ChannelDirectory.h"
#include "tests/app/DelegateTestSupport.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva::app {
namespace {

using test::DelegateTest;
using test::Trace;

class AppLaunchTest : public DelegateTest {
 public:
  void markNotFirstStart() { ASSERT_TRUE(files::writeAtomically(world().documents() / "secysend.log", "4")); }
  void markCrashed() { Utils::createCrashIndicatorFile(); }
  void pushStatusOff() {
    ASSERT_TRUE(world().store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName));
    world().store->setPushOpened(false);
  }
  void lastBootVersion(const std::string& account, const std::string& version) {
    ASSERT_TRUE(world().store->InitAndCopyDBFile(DBCenter::kTemplateName, account));
    world().store->WriteParam(AppDelegate::kLastBootVersion, version);
  }
};

// Every step the launch asks of the window is the window's to give: a window that leaves out the
// buddy tab's indicator or its first load is no window, so no start-up can hand the delegate one
// that silently skips them.
struct WindowWithoutBuddySteps : AppWindowPort {
  void makeKeyAndVisible() override {}
  void switchToTabView(bool, bool) override {}
  void showFirstRunGuide() override {}
  TabViewController* tabController() override { return nullptr; }
  bool hasFriendListView() const override { return false; }
  void showAlert(AlertRequest) override {}
  bool isCallScreenOnTop() const override { return false; }
  void switchToFriendListView(bool) override {}
  void switchToTalkView(std::int32_t) override {}
};
static_assert(std::is_abstract_v<WindowWithoutBuddySteps>);
struct WindowWithoutIndicator : WindowWithoutBuddySteps {
  void firstLoadFriendView() override {}
};
static_assert(std::is_abstract_v<WindowWithoutIndicator>);
struct WindowWithoutFirstLoad : WindowWithoutBuddySteps {
  void refreshFriendIndicator() override {}
};
static_assert(std::is_abstract_v<WindowWithoutFirstLoad>);
static_assert(!std::is_abstract_v<test::FakeWindow>);

TEST_F(AppLaunchTest, TheLaunchRunsItsStepsInOrder) {
  struct Case {
    const char* name;
    std::function<void(AppLaunchTest&)> setUp;
    Trace expected;
  };
  const Case cases[] = {
      {"first start on the device: guest, guide, install statistic",
       [](AppLaunchTest&) {},
       {"channel caches checked", "call peer cleared", "window shown", "statistic install", "guide", "tab view first",
        "buddy indicator", "login 在线好友 as guest", "buddy list loaded", "statistic appStart", "audio init"}},
      {"saved account after a crash, upgraded, push turned off",
       [](AppLaunchTest& t) {
         t.world().saveAccount(500, "alice", "secret");
         t.markNotFirstStart();
         t.markCrashed();
         t.lastBootVersion("alice", "1.2.9");
         t.world().store->setPushOpened(false);
         t.world().store->CloseDB();
       },
       {"statistic appCrash", "alert 你的Zorva上次异常关闭", "channel caches checked", "call peer cleared",
        "window shown", "tab view first", "statistic update", "buddy indicator", "login alice secret",
        "buddy list loaded", "statistic appStart", "alert Zorva语音推送通知", "audio init"}},
      {"guest again, push off, no buddy tab: no login",
       [](AppLaunchTest& t) {
         t.markNotFirstStart();
         t.pushStatusOff();
         t.window->friendList = false;
       },
       {"channel caches checked", "call peer cleared", "window shown", "tab view first", "buddy list loaded",
        "statistic appStart", "alert Zorva语音推送通知", "audio init"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    restart();
    window->friendList = true;
    row.setUp(*this);
    AppDelegateSettings settings;
    settings.bundleVersion = "1.3.0";
    EXPECT_EQ(launch(settings), row.expected);
  }
}

TEST_F(AppLaunchTest, AGuestStartOpensTheGuestDatabaseAndLogsInWithoutPassword) {
  launch();
  EXPECT_EQ(AppDelegate::getStaticSwitchViewController(), delegate.get());
  EXPECT_EQ(delegate->loginUserName(), "在线好友");
  EXPECT_FALSE(delegate->loginPassword());
  EXPECT_FALSE(delegate->lastLoginUser());
  EXPECT_FALSE(delegate->loginUser());
  EXPECT_TRUE(biz->state.is_guest);
  EXPECT_EQ(world().store->mDBFileDocName(), DBCenter::kGuestName);
  EXPECT_TRUE(biz->getAutoLogin());
  EXPECT_EQ(traceNet->logins.back(), (std::pair<std::string, std::optional<std::string>>("在线好友", std::nullopt)));
  EXPECT_TRUE(biz->account_just_changed) << "the guest's login goes the screens' way";
  EXPECT_EQ(biz->getLoginType(), 2) << "the login is marked as the start-up's";
  EXPECT_EQ(delegate->userInfo().loginProgressStatusText(), "正在登录....");
  EXPECT_TRUE(files::exists(world().documents() / "secysend.log"));
  EXPECT_EQ(world().store->ReadParam(AppDelegate::kLastBootVersion), "1.0.0") << "stored without a statistic";
}

TEST_F(AppLaunchTest, ASavedAccountStartsWithItsOwnDatabaseUserAndPassword) {
  world().saveAccount(500, "alice", "secret");
  ASSERT_TRUE(world().store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  DBTUser me;
  me.uid = 500;
  me.nickname = "Alice";
  ASSERT_TRUE(world().store->AddUser(me));
  world().store->CloseDB();

  launch();
  EXPECT_FALSE(biz->state.is_guest);
  EXPECT_EQ(world().store->mDBFileDocName(), "alice");
  EXPECT_EQ(delegate->loginUserName(), "alice");
  EXPECT_EQ(delegate->loginPassword(), "secret");
  ASSERT_TRUE(delegate->lastLoginUser());
  EXPECT_EQ(delegate->lastLoginUser()->uid, 500);
  EXPECT_EQ(world().accounts->uid(), 500);
  ASSERT_TRUE(delegate->loginUser());
  EXPECT_EQ(delegate->loginUser()->userInfo.nickname, "Alice");
  EXPECT_EQ(delegate->loginUid(), 500);
  EXPECT_EQ(traceNet->logins.back(), (std::pair<std::string, std::optional<std::string>>("alice", "secret")));
}

TEST_F(AppLaunchTest, AnEmptyPasswordIsStillAPasswordAnAbsentOneOrAnUnusableNameStartsAGuest) {
  world().saveAccount(500, "bob", "");
  launch();
  EXPECT_EQ(traceNet->logins.back(), (std::pair<std::string, std::optional<std::string>>("bob", "")));

  // A row whose password is absent (NULL) is no account to log in with.
  restart();
  world().saveAccount(502, "carol", "x");
  ASSERT_TRUE(world().accounts->exeSql("update t_myinfo set password=NULL where uid=502"));
  launch();
  EXPECT_TRUE(biz->state.is_guest);
  EXPECT_EQ(delegate->loginUserName(), "在线好友");
  EXPECT_FALSE(delegate->lastLoginUser());
  EXPECT_EQ(world().store->mDBFileDocName(), DBCenter::kGuestName);
  EXPECT_EQ(traceNet->logins.back().second, std::nullopt) << "no login with an empty password";

  restart();
  world().saveAccount(501, "../pdata", "secret");
  launch();
  EXPECT_TRUE(biz->state.is_guest) << "a name that cannot name a database file is no account to open";
  EXPECT_EQ(world().store->mDBFileDocName(), DBCenter::kGuestName);
  EXPECT_EQ(traceNet->logins.back().second, std::nullopt);
  EXPECT_FALSE(files::exists(world().documents().parent_path() / "pdata"));
}

// Leaving the login screen after a switch of account brings the guest back through a relogin: the
// login statistic counts it as a relogin (3), neither as the launch's login (2) nor as one the
// user asked for (1).
TEST_F(AppLaunchTest, AGuestResumedFromTheLoginScreenIsCountedAsARelogin) {
  world().saveAccount(500, "alice", "secret");
  launch();
  ASSERT_EQ(biz->getLoginType(), 2) << "the launch's own login";
  biz->isBooting = false;  // the first activation's relogin came and went
  biz->logout();
  traceNet->logins.clear();

  AppDelegateLoginHost().resumeGuestLogin(*biz);
  ASSERT_EQ(traceNet->logins.size(), 1u);
  EXPECT_EQ(traceNet->logins[0], (std::pair<std::string, std::optional<std::string>>("在线好友", std::nullopt)));
  EXPECT_TRUE(biz->state.is_guest);
  EXPECT_EQ(delegate->loginUserName(), "在线好友");
  EXPECT_EQ(world().store->mDBFileDocName(), DBCenter::kGuestName);
  EXPECT_EQ(biz->getLoginType(), 3);
}

// A stored version that is not three numbers stays as it is through the launch, and no update
// statistic goes out for it.
TEST_F(AppLaunchTest, AStoredVersionWithOneDotIsKeptThroughTheLaunch) {
  world().saveAccount(500, "alice", "secret");
  markNotFirstStart();
  lastBootVersion("alice", "1.3");
  world().store->CloseDB();
  AppDelegateSettings settings;
  settings.bundleVersion = "1.3.0";
  const Trace launched = launch(settings);
  EXPECT_TRUE(std::find(launched.begin(), launched.end(), "statistic update") == launched.end());
  EXPECT_EQ(world().store->ReadParam(AppDelegate::kLastBootVersion), "1.3");
}

TEST_F(AppLaunchTest, TheCrashAlertOffersTheLogUploadAndTheIndicatorIsGoneWhateverIsPressed) {
  for (const char* button : {"提交", "取消"}) {
    SCOPED_TRACE(button);
    markCrashed();
    launch();
    EXPECT_FALSE(Utils::isCrashedLastTime());
    ASSERT_FALSE(window->alerts.empty());
    EXPECT_EQ(window->alerts[0].buttons, (std::vector<std::string>{"提交", "取消"}));
    EXPECT_EQ(window->alerts[0].message, "如果你愿意，可以提交错误信息帮助Zorva进行改进。");
    trace.clear();
    ASSERT_TRUE(window->press("你的Zorva上次异常关闭", button));
    EXPECT_EQ(trace, std::string(button) == "提交" ? Trace{"log upload [crash]"} : Trace{});
    restart();
  }
}

TEST_F(AppLaunchTest, TheOwnUserRowIsReloadedOnlyWhenTheDatabaseHasIt) {
  launch();
  world().accounts->setUid(600);
  delegate->loadLoginUserInfoFromDB();
  EXPECT_FALSE(delegate->loginUser()) << "no row: the login user stays as it was";
  DBTUser me;
  me.uid = 600;
  me.nickname = "Me";
  ASSERT_TRUE(world().store->AddUser(me));
  delegate->loadLoginUserInfoFromDB();
  ASSERT_TRUE(delegate->loginUser());
  EXPECT_EQ(delegate->loginUser()->userInfo.nickname, "Me");
  EXPECT_EQ(delegate->loginUid(), 600);
}

// A missing own row is said on the console only: the log file, which travels with feedback
// uploads, does not get the line.
TEST_F(AppLaunchTest, AMissingOwnRowIsSaidOnTheConsoleAndNotInTheLog) {
  launch();
  world().accounts->setUid(601);
  const ::zorva::test::TempDir logs;
  std::string all;
  {
    ::zorva::test::LogTrap trap(logs.path());
    delegate->loadLoginUserInfoFromDB();
    all = trap.everything();
  }
  const std::string line = "loadLoginUserInfoFromDB UID:601 selfInfo Read From DB is nil";
  EXPECT_NE(all.find(line + "\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("] " + line), std::string::npos) << "written as a log line:\n" << all;
}

TEST_F(AppLaunchTest, TheTooOldAlertOpensTheStorePageAndEndsTheClient) {
  std::vector<std::string> opened;
  ui::Application::shared().openURLSink = [&](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  int quits = 0;
  AppDelegateSettings settings;
  settings.quit = [&] { ++quits; };
  launch(settings);
  delegate->showVersionTooOldAlert("版本太旧", "请升级", "升级");
  ASSERT_TRUE(window->press("版本太旧", "升级"));
  EXPECT_EQ(opened, std::vector<std::string>{"http://www.zorva.invalid/download"});
  EXPECT_EQ(quits, 1);
  ui::Application::shared().openURLSink = nullptr;
}

TEST_F(AppLaunchTest, TheChannelDirectoryIsDroppedUnlessItsVersionIsTheCurrentOne) {
  struct Case {
    std::optional<const char*> version;
    bool kept;
  };
  for (const Case row : {Case{std::nullopt, false}, Case{"1.0", false}, Case{"2.0", true}}) {
    SCOPED_TRACE(row.version.value_or("(none)"));
    const auto file = world().documents() / ChannelDirectory::kFileName;
    ASSERT_TRUE(files::writeAtomically(file, "store"));
    if (row.version) {
      UserDefaults::standard().set("coredata_Version", *row.version);
    } else {
      UserDefaults::standard().remove("coredata_Version");
    }
    makeDelegate();
    delegate->coredataCheck();
    EXPECT_EQ(files::exists(file), row.kept);
    EXPECT_EQ(UserDefaults::standard().string("coredata_Version"), "2.0");
    delegate.reset();
  }
}

}  // namespace
}  // namespace zorva::app
