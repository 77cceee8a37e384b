#include "app/GuestStart.h"

#include "app/delegate/UserInfoRegistry.h"
#include "app/ui/KickOffPrompt.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TabViewController.h"
#include "app/ui/TabViewListener.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "service/biz/FileMsgHandlerStarter.h"
#include "service/biz/ImBiz.h"
#include "service/biz/ImBizNetBridge.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/DBCenter.h"
#include "widgets/AlertWindow.h"

namespace zorva::app {

namespace {

class NoLookup : public HostResolver {
 public:
  std::optional<std::vector<std::string>> resolve(const std::string&) override { return std::nullopt; }
};

}  // namespace

GuestStart::GuestStart(RunLoop& loop, ServiceAddress service) : loop_(loop), service_(std::move(service)) {}

GuestStart::~GuestStart() {
  if (biz_) {
    biz_->logout();
    loop_.runUntil([&] { return biz_->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
    loop_.runUntilIdle();
  }
  if (window_) {
    window_->setVisible(false);
    if (ui::Application::hasShared()) ui::Application::shared().forgetWindow(window_.get());
  }
  listener_.reset();
  window_.reset();
  if (ImBiz::shareImBiz() == biz_) ImBiz::setShared(nullptr);
}

bool GuestStart::start() {
  auto store = DBCenter::ShareDBCenter();
  if (!store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName)) {
    Utils::log(LogModule::kLogin, LogLevel::kError, "cannot open the guest database");
    return false;
  }
  DBCenter::installFoundationPort(store);

  biz_ = std::make_shared<ImBiz>(loop_);
  ImBiz::setShared(biz_);
  ImBizNetBridge::Options options;
  options.settings.useGateway = false;
  options.settings.fallbackList1 = {service_.address};
  options.settings.fallbackList2.clear();
  options.settings.portBase = service_.port;
  options.settings.portCount = 1;
  options.resolver = std::make_shared<NoLookup>();
  options.imei = "02:00:00:00:00:01";
  bridge_ = ImBizNetBridge::install(*biz_, options);
  IncomingServices services;
  services.fileMsg = std::make_shared<FileMsgHandlerStarter>(*biz_);
  biz_->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz_, services));

  ui::AlertWindow::installAsToaster();
  user_ = std::make_unique<UserInfoRegistry>(*biz_);
  MainWindow::Services facade;
  facade.biz = biz_.get();
  facade.user = user_.get();
  window_ = std::make_shared<MainWindow>(std::move(facade));
  setStaticSwitchViewController(window_.get());
  auto tabs = MainWindow::makeTabs(window_->screens());
  window_->setTabController(tabs);
  listener_ = TabViewListener::attach(tabs, *biz_, *user_);
  std::weak_ptr<MainWindow> window = window_;
  listener_->setKickOffPrompt(std::make_shared<KickOffPrompt>(KickActions{
      [this] {
        if (quit) quit();
      },
      [window] {
        if (auto w = window.lock()) w->switchToLoginView(true);
      },
      [this] { biz_->login(kGuestName, std::nullopt); },
  }));
  window_->makeKeyAndVisible();
  window_->switchToTabView(false);

  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "guest start against {}:{}", service_.address, service_.port);
  user_->setLoginProgressStatusText(MainWindow::kLoggingInText);
  biz_->login_call_from_startup = true;
  biz_->setAutoRelogin(true);
  biz_->login(kGuestName, std::nullopt);
  return true;
}

bool GuestStart::waitForLogin(std::chrono::milliseconds timeout) {
  if (!biz_) return false;
  const auto idle = [&] { return biz_->taskQueue().operationCount() == 0; };
  loop_.runUntil([&] { return biz_->state.loginedSuccess; }, timeout);
  // The notices that follow the login answer (users, offline messages) come in a burst.
  loop_.runUntil([] { return false; }, std::chrono::milliseconds(300));
  loop_.runUntil(idle, timeout);
  loop_.runUntilIdle();
  return biz_->state.loginedSuccess;
}

}  // namespace zorva::app
