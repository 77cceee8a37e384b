#include "app/delegate/AppDelegate.h"

#include <atomic>
#include <cstdio>

#include "app/account/LoginHost.h"
#include "app/delegate/AppShell.h"
#include "app/delegate/BackgroundDaemon.h"
#include "app/delegate/DesktopSystemServices.h"
#include "app/delegate/ProgramPorts.h"
#include "app/delegate/PushServiceStandIn.h"
#include "app/delegate/VersionRules.h"
#include "app/ui/TabViewController.h"
#include "channel/directory/ChannelNavController.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/device/ProvinceAndCityUtils.h"
#include "foundation/files/FileOps.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "platform/Files.h"
#include "platform/HttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/AttributeStorePort.h"
#include "service/contacts/PhoneBook.h"
#include "service/contacts/MUser.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"
#include "store/channel/ChannelDirectory.h"
#include "widgets/AlertWindow.h"

namespace zorva::app {
namespace {

AppDelegate* staticSwitchViewController = nullptr;

std::int64_t nextVersionFetchToken() {
  static std::atomic<std::int64_t> next{1};
  return next++;
}

bool isVersionFetchOf(const Value& result, std::int64_t token) {
  if (!result.is_object()) return false;
  const auto asker = result.find(AppDelegate::kVersionFetchTokenKey);
  return asker != result.end() && asker->is_number_integer() && asker->get<std::int64_t>() == token;
}

// The foundation's view of the delegate; it does not keep the delegate alive.
class WeakAppDelegatePort : public AppDelegatePort {
 public:
  explicit WeakAppDelegatePort(std::weak_ptr<AppDelegate> delegate) : delegate_(std::move(delegate)) {}
  std::optional<std::string> loginUserName() const override {
    const auto delegate = delegate_.lock();
    return delegate ? delegate->loginUserName() : std::nullopt;
  }
  std::optional<std::int32_t> loginUid() const override {
    const auto delegate = delegate_.lock();
    return delegate ? delegate->loginUid() : std::nullopt;
  }

 private:
  std::weak_ptr<AppDelegate> delegate_;
};

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(Collaborators collaborators) {
  // Before the statistics and the update check send from their workers.
  HttpClient::initialise();
  auto statistics = collaborators.statistics ? collaborators.statistics : HttpStatisticUtil::Share();
  std::shared_ptr<AppDelegate> delegate(new AppDelegate(std::move(collaborators), std::move(statistics)));
  delegate->shell_ = std::make_shared<AppShell>(delegate, delegate->reporter_, delegate->bizAlive_, delegate->coreAudio_);
  delegate->application_.delegate = delegate;
  std::weak_ptr<AppDelegate> weak = delegate;
  // The answer is taken on the delegate's own loop, and only while both are there: a fetch that
  // ends after its delegate or its loop is dropped.
  Utils::addObserver(
      delegate.get(), kVersionFileNotification,
      [weak, loop = delegate->loop_.ref(), token = delegate->versionFetchToken_](const Notification& notification) {
        if (!isVersionFetchOf(notification.userInfo, token)) return;
        loop.post([weak, result = notification.userInfo] {
          if (auto self = weak.lock()) self->onVersionFileFetched(result);
        });
      });
  return delegate;
}

AppDelegate::AppDelegate(Collaborators collaborators, std::shared_ptr<HttpStatisticUtil> statistics)
    : StatisticReportingAppDelegate<>(statistics),
      loop_(collaborators.loop ? *collaborators.loop : (RunLoop::main() ? *RunLoop::main() : RunLoop::current())),
      application_(collaborators.application ? *collaborators.application : ui::Application::shared()),
      biz_(collaborators.biz ? collaborators.biz.get() : ImBiz::shareImBiz().get()),
      bizAlive_(collaborators.biz ? collaborators.biz : ImBiz::shareImBiz()),
      window_(std::move(collaborators.window)),
      neighbours_(collaborators.neighbours ? std::move(collaborators.neighbours)
                                           : std::make_shared<ProgramNeighbours>(statistics)),
      settings_(std::move(collaborators.settings)),
      installPorts_(collaborators.installPorts),
      reporter_(std::move(statistics)),
      coreAudio_(collaborators.audio ? std::move(collaborators.audio) : std::make_shared<NoAudioMgr>()),
      daemon_(std::make_unique<BackgroundDaemon>(application_)),
      userInfo_(*biz_),
      versionFetchToken_(nextVersionFetchToken()) {}

AppDelegate::~AppDelegate() {
  NotificationCenter::defaultCenter().removeObserver(this);
  if (staticSwitchViewController == this) staticSwitchViewController = nullptr;
  if (provinceTools_ && ProvinceAndCityUtils::shared() == provinceTools_) ProvinceAndCityUtils::setShared(nullptr);
  // They post to this start's run loop: a later start in the process installs its own.
  if (systemServices_ && SystemServicesPort::shared() == systemServices_) SystemServicesPort::setShared(nullptr);
}

AppDelegate* AppDelegate::getStaticSwitchViewController() { return staticSwitchViewController; }
void AppDelegate::setStaticSwitchViewController(AppDelegate* delegate) { staticSwitchViewController = delegate; }

std::optional<std::int32_t> AppDelegate::loginUid() const {
  if (!loginUser_) return std::nullopt;
  return loginUser_->userInfo.uid;
}

void AppDelegate::installStartupPorts() {
  reporter_->installPorts();
  if (auto store = DBCenter::ShareDBCenter(); !dynamic_cast<ProgramStorePort*>(&store->port())) {
    // With the buddy list's built-in contacts and its cache of buddies.
    auto port = std::make_shared<ProgramStorePort>(bizAlive_, [self = weak_from_this()](std::int32_t uid) {
      const auto delegate = self.lock();
      return delegate ? delegate->userInfo().getUserByUID(uid) : nullptr;
    });
    store->setPort(port);
    DBMyInfo::ShareDBCenter()->setPort(std::move(port));
  }
  DBCenter::installFoundationPort(DBCenter::ShareDBCenter());
  biz_->installPorts();
  installProgramPorts(settings_.bundleVersion);
  ui::AlertWindow::installAsToaster();
  biz_->setShell(shell_);
  AppDelegatePort::setShared(std::make_shared<WeakAppDelegatePort>(weak_from_this()));
  if (!application_.remoteRegistrationSink)
    PushServiceStandIn::install(application_, AppFolders::shared().caches() / PushServiceStandIn::kTokenFileName);
  // Sounds (the group-message chime) and local notifications, unless the device's are in place.
  if (!SystemServicesPort::shared()) {
    auto services = std::make_shared<DesktopSystemServices>(application_.runLoop());
    services->installVibrationBuzz();
    systemServices_ = services;
    SystemServicesPort::setShared(std::move(services));
  }
  installDesktopApplicationSinks(application_);
}

bool AppDelegate::didFinishLaunchingWithOptions() {
  if (installPorts_) installStartupPorts();
  Utils::log(LogModule::kService, LogLevel::kInfo, "appDelegate::application:didFinishLaunchingWithOptions:");
  // The update file's observer has been in place since the delegate was made.
  if (Utils::isCrashedLastTime()) offerCrashReport();
  neighbours_->cleanDataWhenVersionIsNotEqual();
  neighbours_->clearCallAllowedPeer();
  coredataCheck();
  application_.statusBarStyle = static_cast<int>(ui::StatusBarStyle::BlackOpaque);
  window_->makeKeyAndVisible();
  setStaticSwitchViewController(this);
  doAutoLoginWhenStartUp();
  readProvinceCityFromXml();
  neighbours_->sendStatistic(AppStatistic::AppStart);
  testPush();
  neighbours_->initAudio();
  return true;
}

void AppDelegate::offerCrashReport() {
  neighbours_->sendStatistic(AppStatistic::AppCrash);
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  window_->showAlert({kCrashAlertTitle, kCrashAlertMessage, {kSubmit, kCancel}, [weak](int index) {
                        if (auto self = weak.lock()) self->alertButtonPressed(kCrashAlertTitle, index == 0 ? kSubmit : kCancel, index);
                      }});
  Utils::removeCrashIndicatorFile();
}

void AppDelegate::coredataCheck() {
  auto store = DBCenter::ShareDBCenter();
  ChannelDirectory::prepareAtStartup(store->GetDBDocumentDir() / ChannelDirectory::kFileName, store->port());
  MUser::sharedUser()->synchronize();
}

void AppDelegate::doAutoLoginWhenStartUp() {
  auto accounts = DBMyInfo::ShareDBCenter();
  auto store = DBCenter::ShareDBCenter();
  if (!accounts->InitAndCopy()) Utils::log(LogModule::kUserList, LogLevel::kError, "cannot open the accounts database");
  auto saved = accounts->GetLastLoginInfo();
  loginUser_.reset();
  userInfo_.resetUserInfoDictionary();

  // An empty password is a password; a record without a name or without a password is no account.
  bool opened = false;
  if (saved && !saved->name.empty() && saved->password) {
    opened = store->InitAndCopyDBFile(DBCenter::kTemplateName, saved->name, true);
    // A saved name that cannot name a database file, or a file that will not open, starts a guest.
    if (!opened) Utils::log(LogModule::kUserList, LogLevel::kError, "cannot open the saved account's database");
  }
  if (opened) {
    lastLoginUser_ = saved;
    loginUserName_ = saved->name;
    loginPassword_ = saved->password;
    const std::int32_t uid = accounts->GetUidForUser(saved->name);
    Utils::logf(LogModule::kUserList, LogLevel::kInfo, "UID Read from db:{}", uid);
    accounts->setUid(uid);
    if (auto row = store->GetUserByUid(saved->uid)) {
      loginUser_ = DBTUser_UI::getDBTUser_UI(std::move(*row), std::nullopt, *biz_);
      loginUser_->readDBTUser_UIIcon(false);
    }
  } else {
    biz_->state.is_guest = true;
    store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName, true);
    loginUserName_ = kGuestName;
    loginPassword_.reset();
    if (Utils::isFirstBoot(true)) window_->showFirstRunGuide();
  }
  biz_->phoneBook().readPhoneBookContacts();
  window_->switchToTabView(true, false);
  sendUpdateStatIfNeeded();
  startLogin();
  refreshTabView();
  window_->firstLoadFriendView();
}

void AppDelegate::startLogin() {
  if (coreGone() || !window_->tabController() || !window_->hasFriendListView()) return;
  biz_->login_call_from_startup = true;
  loginHeldAccount();
}

void AppDelegate::loginHeldAccount() {
  if (coreGone()) return;
  Utils::log(LogModule::kUserList, LogLevel::kInfo, "set activeAutoRelogin to true in FriendsViewController.startLogin");
  biz_->setAutoRelogin(true);
  userInfo_.setLoginProgressStatusText(kLoggingInText);
  DBCenter::ShareDBCenter()->setNewLoginStatusText(kLoggingInText);
  window_->refreshFriendIndicator();
  const std::string name = loginUserName_.value_or(std::string{});
  // The core logs a guest in when it has no password.
  std::optional<std::string> password;
  if (!biz_->state.is_guest) password = loginPassword_.value_or(std::string{});
  biz_->loginFromUI(name, password);
}

void AppDelegate::resumeGuestLogin() {
  if (coreGone()) return;
  Utils::log(LogModule::kLogin, LogLevel::kInfo, "back to the guest login");
  biz_->state.is_guest = true;
  biz_->state.loginedSuccess = false;
  // An attempt at a saved account opened that account's store and row before the answer, and a
  // switch of account leaves the old one's: were they kept, the guest would read and write that
  // account's messages and buddies. So the guest's store, uid and user come back with its login.
  if (!DBCenter::ShareDBCenter()->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName, true))
    Utils::log(LogModule::kUserList, LogLevel::kError, "cannot open the guest's database");
  DBMyInfo::ShareDBCenter()->setUid(0);
  loginUserName_ = kGuestName;
  loginPassword_.reset();
  loginUser_.reset();
  userInfo_.resetUserInfoDictionary();
  // A relogin, as the screen's host does it: not the start-up's login, which would report this one
  // to the statistics as the launch's.
  LoginScreenHost::reloginAsGuest(*biz_);
  refreshUnreadMsg();
  window_->firstLoadFriendView();
}

void AppDelegate::sendUpdateStatIfNeeded() {
  auto store = DBCenter::ShareDBCenter();
  const auto decision = decideUpgrade(store->ReadParam(kLastBootVersion), settings_.bundleVersion);
  if (decision.sendStatistic) neighbours_->sendStatistic(AppStatistic::Update);
  if (decision.store) store->WriteParam(kLastBootVersion, settings_.bundleVersion);
}

void AppDelegate::readProvinceCityFromXml() {
  auto table = std::make_shared<ProvinceAndCityUtils>();
  table->readFromXml();
  provinceTools_ = table;
  ProvinceAndCityUtils::setShared(std::move(table));
}

void AppDelegate::loadLoginUserInfoFromDB() {
  const std::int32_t uid = DBMyInfo::ShareDBCenter()->uid();
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, "UID In DBMyInfo:{} loadLoginUserInfoFromDB", uid);
  auto row = DBCenter::ShareDBCenter()->GetUserByUid(uid);
  if (!row) {
    Utils::consoleLog(fmt::format("loadLoginUserInfoFromDB UID:{} selfInfo Read From DB is nil", uid));
    return;
  }
  if (loginUser_) {
    loginUser_->userInfo = std::move(*row);
  } else {
    loginUser_ = DBTUser_UI::getDBTUser_UI(std::move(*row), std::nullopt, *biz_);
  }
}

void AppDelegate::refreshUnreadMsg() {
  if (auto* tabs = window_->tabController()) tabs->refreshMessageCountData();
  // The channel grid's community cell counts the same unread invitations and messages.
  if (auto nav = channel::ChannelNavController::installed()) nav->refreshUnreadMessageCount();
}

void AppDelegate::showVersionTooOldAlert(const std::string& title, const std::string& message, const std::string& button) {
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  window_->showAlert({title, message, {button}, [weak](int) {
                        auto self = weak.lock();
                        if (!self) return;
                        if (isWebAddress(self->settings_.storePageUrl)) self->application_.openURL(self->settings_.storePageUrl);
                        if (self->settings_.quit) self->settings_.quit();
                      }});
}

void AppDelegate::setLoginUserIcon(const std::string& path) {
  if (!loginUser_) return;
  if (auto bytes = files::read(path)) loginUser_->iconImage = std::move(*bytes);
}

void AppDelegate::setLoginUserPortrait(const std::string& url, const std::string& file) {
  if (!loginUser_) return;
  loginUser_->userInfo.portraitUrl = url;
  loginUser_->userInfo.portraitFile = file;
}

void AppDelegate::setUserChannel(std::int32_t uid, std::int32_t sid, const std::string& name) {
  const auto user = userInfo_.getUserByUID(uid);
  if (!user) return;
  user->curChannelId = sid;
  user->curChannelName = name;
}

}  // namespace zorva::app
