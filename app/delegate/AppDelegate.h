#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/delegate/AppNeighbours.h"
#include "app/delegate/AppWindowPort.h"
#include "app/delegate/UserInfoRegistry.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/ports/AppDelegatePort.h"
#include "foundation/ports/SystemServicesPort.h"
#include "platform/Value.h"
#include "platform/ui/Application.h"
#include "service/statistics/StatisticCallers.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva {
class AudioMgr;
class ImBiz;
class RunLoop;
class ProvinceAndCityUtils;
}  // namespace zorva

namespace zorva::app {

class BackgroundDaemon;

// Deployment settings and facts of the build that the delegate needs.
struct AppDelegateSettings {
  // The client's version as three numbers ("1.0.0"): the bundle's own unless a test names another.
  // The update statistic and the update check compare it number by number, the feedback report
  // carries it. A version without two dots is never compared.
  std::string bundleVersion = Utils::bundleVersion();
  // Where the update file is fetched, at most once a day; empty: "/m/iphone_update" on the update
  // host setting.
  std::string updateFileUrl;
  // Where "更新" leads until an update file names an http or https address.
  std::string storePageUrl = "http://www.zorva.invalid/download";
  // Ends the process after the version-too-old alert; nothing when empty.
  std::function<void()> quit;
};

// The application delegate: the login state shared by every screen, the launch sequence with the
// automatic or guest login, the life-cycle callbacks, one background task at a time, push
// registration and the daily update check.
//
// How the program drives it (main thread only):
//  1. Make the ui::Application, the shared store objects (DBCenter, DBMyInfo, which the launch opens),
//     the messaging core (ImBiz with its network bridge) and the MainWindow implementing AppWindowPort.
//  2. `auto delegate = AppDelegate::create({...})`. It becomes the application's delegate, so the
//     application's state changes and push answers reach it; it also is the ZorvaIPhoneAppDelegate
//     that the incoming handlers call (IncomingServices::app = delegate) and the AppDelegatePort of
//     the foundation. `delegate->shell()` is the messaging core's BizShellPort (installed by the launch).
//  3. Call `didFinishLaunchingWithOptions()` once, before running the loop. It first installs, unless
//     told not to: the statistics reporter's ports, the store's AttributeStorePort, the shared toast
//     (AlertWindow) as the Toaster, the shell in the core, the push stand-in when the application
//     has no push service; then runs the launch (crash indicator, caches, window, automatic or guest
//     login, statistics, push prompt, audio).
//  4. Run the loop. The window host moves the application to Active once the window shows; the
//     first activation's relogin is ignored by the core, so the launch's login is not doubled.
//  5. Before exiting, `application.setApplicationState(Background)` then `applicationWillTerminate()`.
class AppDelegate : public ui::ApplicationDelegate,
                    public StatisticReportingAppDelegate<>,
                    public AppDelegatePort,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  static constexpr const char* kGuestName = "在线好友";
  static constexpr const char* kLoggingInText = "正在登录....";
  static constexpr const char* kOnlineText = "iPhone在线";
  static constexpr const char* kLastBootVersion = "LastBootVersion";
  static constexpr const char* kVersionFileNotification = "kDownloadVersionFileNotificaiton";
  // In the fetch's dictionary (and so in its notification): which delegate asked for the file.
  static constexpr const char* kVersionFetchTokenKey = "key_version_asker";
  static constexpr const char* kBecomeActiveNotification = "kBecomeActiveNotification";
  static constexpr const char* kBecomeInactiveNotification = "kBecomeInactiveNotification";
  static constexpr const char* kCrashAlertTitle = "你的Zorva上次异常关闭";
  static constexpr const char* kCrashAlertMessage = "如果你愿意，可以提交错误信息帮助Zorva进行改进。";
  static constexpr const char* kSubmit = "提交";
  static constexpr const char* kCancel = "取消";
  static constexpr const char* kCrashLogTag = "[crash]";
  static constexpr const char* kVersionAlertTitle = "手机Zorva";
  static constexpr const char* kUpdate = "更新";
  static constexpr const char* kNewVersionMessage = "最新版本v{},请你更新";
  static constexpr const char* kServerVersionParam = "DBKEY_SERVER_VERSION";
  static constexpr const char* kServerJailbreakVersionParam = "DBKEY_SERVER_VERSION_JAILBREAK";
  static constexpr const char* kCheckUpdateTimeParam = "DBKEY_CHECK_UPDATE_TIME";
  static constexpr std::int64_t kUpdateCheckInterval = 86'400;

  struct Collaborators {
    RunLoop* loop = nullptr;                // the main loop; RunLoop::main() when null
    ui::Application* application = nullptr;  // ui::Application::shared() when null
    std::shared_ptr<ImBiz> biz;              // ImBiz::shareImBiz() when null; must outlive its use here
    std::shared_ptr<AppWindowPort> window;   // required
    std::shared_ptr<AppNeighbours> neighbours;        // ProgramNeighbours when null
    std::shared_ptr<HttpStatisticUtil> statistics;    // HttpStatisticUtil::Share() when null
    // The audio manager as the core and its facade see it; NoAudioMgr (no sound device) when null.
    std::shared_ptr<AudioMgr> audio;
    AppDelegateSettings settings;
    // Tests that install their own ports turn this off.
    bool installPorts = true;
  };

  static std::shared_ptr<AppDelegate> create(Collaborators collaborators);
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // The process-wide delegate, published by the launch; none before it.
  static AppDelegate* getStaticSwitchViewController();
  static void setStaticSwitchViewController(AppDelegate* delegate);

  // ---- launch
  bool didFinishLaunchingWithOptions();
  void doAutoLoginWhenStartUp();
  // Starts the login through the buddy tab: automatic relogin on, "正在登录....", then the core
  // logs in with the stored name and password, or as the guest.
  void startLogin();
  // The buddy tab's login (its startLogin comes here): the same without the launch's mark.
  void loginHeldAccount();
  // Leaving the login screen as the guest or holding no account (a switch of account, a refused
  // attempt): the guest is back, on the guest's store, and logs in again.
  void resumeGuestLogin();
  void sendUpdateStatIfNeeded();
  void coredataCheck();
  void readProvinceCityFromXml();
  void loadLoginUserInfoFromDB();
  // Does nothing: called after the login user changes, as the screens call the facade's.
  void refreshTabView() {}
  // Passed to the channel navigator when it exists (the attribute "channelNav_obj").
  void changeLoginUserSuccess();
  void userLogoutSuccess();

  // ---- the login state
  std::optional<std::string> loginUserName() const override { return loginUserName_; }
  std::optional<std::int32_t> loginUid() const override;
  const std::optional<std::string>& loginPassword() const { return loginPassword_; }
  void setLoginUserName(std::optional<std::string> name) { loginUserName_ = std::move(name); }
  void setLoginPassword(std::optional<std::string> password) { loginPassword_ = std::move(password); }
  const std::optional<LoginInfo>& lastLoginUser() const { return lastLoginUser_; }
  void setLastLoginUser(std::optional<LoginInfo> info) { lastLoginUser_ = std::move(info); }
  // The user shown as "me"; none while the own user row is unknown.
  const std::shared_ptr<DBTUser_UI>& loginUser() const { return loginUser_; }
  void setLoginUser(std::shared_ptr<DBTUser_UI> user) { loginUser_ = std::move(user); }
  UserInfoRegistry& userInfo() { return userInfo_; }
  const std::shared_ptr<HttpStatisticUtil>& statistics() const { return reporter_; }
  const ProvinceAndCityUtils* provinceTools() const { return provinceTools_.get(); }

  bool didAutoLoginStatus = false;
  // What the next return to the foreground opens: 0 nothing, -1 the buddy list, a uid its conversation.
  std::int32_t mLastPushUserId = 0;
  // The group whose chat screen is open (0: none).
  std::int32_t mActiveColonyConversationId = 0;
  // Kept for the basketball game-list screen.
  std::string mCachedPlayFill;

  // ---- life cycle (ui::ApplicationDelegate)
  void applicationWillResignActive() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
  void applicationDidBecomeActive() override;
  void applicationWillTerminate() override;
  void applicationDidReceiveMemoryWarning() override;
  void willChangeStatusBarFrame(ui::Rect frame) override;
  bool isAppActive() const;

  // ---- background task: at most one runs; starting again ends the running one first.
  void startBackgroundDaemon();
  void stopBackgroundDaemon() override;
  // The running task's id, ui::Application::InvalidTask when none.
  std::uint64_t bgTask() const;

  // ---- push
  void openPush(bool on) override;
  void testPush();
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token) override;
  void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override;

  // ---- version check
  struct VersionState {
    std::optional<std::string> mStrVersionNetText;
    std::optional<std::string> mStrVersionUpdateUrl;
    std::optional<std::string> mStrNewVersion;
    std::optional<std::string> mStrNewVersionJailBreak;
  };
  const VersionState& versionState() const { return version_; }
  void downloadVersionFile();
  bool needCheckUpdate();
  // The download's result dictionary ("key_result", "key_data").
  void onVersionFileFetched(const Value& result);
  void checkIZorvaVersion(bool mayAlert);
  void setNewVersionTipInTab();

  // ---- what the incoming handlers ask (ZorvaIPhoneAppDelegate)
  std::string bundleVersion() const override { return settings_.bundleVersion; }
  void refreshUnreadMsg() override;
  void showVersionTooOldAlert(const std::string& title, const std::string& message, const std::string& button) override;
  void setLoginUserIcon(const std::string& path) override;
  // A new own portrait: the signed-in user's record takes its address and local file.
  void setLoginUserPortrait(const std::string& url, const std::string& file);
  // The cached user, when there is one, gets the channel it is in (the chat header's channel bar).
  void setUserChannel(std::int32_t uid, std::int32_t sid, const std::string& name) override;

  // The messaging core's shell: application state, badge, pending conversation, statistics.
  const std::shared_ptr<BizShellPort>& shell() const { return shell_; }
  AppWindowPort& window() const { return *window_; }
  ImBiz& biz() const { return *biz_; }
  ui::Application& application() const { return application_; }
  const AppDelegateSettings& settings() const { return settings_; }

 private:
  AppDelegate(Collaborators collaborators, std::shared_ptr<HttpStatisticUtil> statistics);
  void installStartupPorts();
  void offerCrashReport();
  void alertButtonPressed(const std::string& alertTitle, const std::string& buttonTitle, int index);
  std::int64_t absoluteNow() const;
  bool coreGone() const { return bizAlive_.expired(); }

  RunLoop& loop_;
  ui::Application& application_;
  // The program owns the core, whose incoming handler holds this delegate: holding the core weakly
  // keeps the two from keeping each other alive. Calls after the core is gone do nothing.
  ImBiz* biz_;
  std::weak_ptr<ImBiz> bizAlive_;
  std::shared_ptr<AppWindowPort> window_;
  std::shared_ptr<AppNeighbours> neighbours_;
  AppDelegateSettings settings_;
  bool installPorts_;
  std::shared_ptr<HttpStatisticUtil> reporter_;
  std::shared_ptr<AudioMgr> coreAudio_;
  std::shared_ptr<BizShellPort> shell_;
  std::unique_ptr<BackgroundDaemon> daemon_;

  std::optional<std::string> loginUserName_;
  std::optional<std::string> loginPassword_;
  std::optional<LoginInfo> lastLoginUser_;
  std::shared_ptr<DBTUser_UI> loginUser_;
  UserInfoRegistry userInfo_;
  std::shared_ptr<ProvinceAndCityUtils> provinceTools_;
  // The desktop's device services this start installed (bound to its run loop): they go with it.
  std::shared_ptr<SystemServicesPort> systemServices_;
  VersionState version_;
  // Marks this delegate's own update-file fetches: the file's notification reaches every delegate
  // alive, and only the one that asked takes the answer.
  const std::int64_t versionFetchToken_;
};

}  // namespace zorva::app
