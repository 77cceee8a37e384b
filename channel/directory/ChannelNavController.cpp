#include "channel/directory/ChannelNavController.h"

#include <fmt/format.h>

#include <any>

#include "channel/basketball/BasketballListController.h"
#include "channel/basketball/BasketballModel.h"
#include "channel/controller/RoomClocks.h"
#include "channel/controller/RoomController.h"
#include "channel/directory/ChannelListPage.h"
#include "channel/model/ChannelModelPort.h"
#include "channel/model/InChannel.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/logging/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/AttributeStorePort.h"
#include "service/contacts/MUser.h"
#include "store/DBCenter.h"
#include "store/channel/ChannelDirectory.h"

namespace zorva::channel {
namespace {

ChannelNavController::RoomScreenFactory& roomScreenFactory() {
  static ChannelNavController::RoomScreenFactory factory;
  return factory;
}
ChannelNavController::GuajiTextSink& guajiSink() {
  static ChannelNavController::GuajiTextSink sink;
  return sink;
}
std::pair<std::int32_t, std::int32_t>& clubIds() {
  static std::pair<std::int32_t, std::int32_t> ids{ChannelNavController::kClubTopSid, ChannelNavController::kClubSubSid};
  return ids;
}
std::weak_ptr<ChannelNavController>& installedNav() {
  static std::weak_ptr<ChannelNavController> nav;
  return nav;
}

void onMainThread(std::function<void()> work) {
  if (RunLoop::isMainThread() || !RunLoop::main()) {
    work();
  } else {
    RunLoop::main()->post(std::move(work));
  }
}

constexpr const char* kNavAttr = "channelNav_obj";
constexpr const char* kRoomAttr = "SingleChannelController_obj";
constexpr const char* kNewJoinKeys[] = {"NewJoinChannel_topSid", "NewJoinChannel_currentSid", "NewJoinChannel_basketballModel"};

std::optional<std::int64_t> attrNumber(const std::string& key) {
  const auto value = MUser::sharedUser()->attr(key);
  if (!value) return std::nullopt;
  if (const auto* v = std::any_cast<Value>(&*value)) return v->is_number() ? std::optional(v->get<std::int64_t>()) : std::nullopt;
  if (const auto* i = std::any_cast<std::int32_t>(&*value)) return *i;
  if (const auto* l = std::any_cast<std::int64_t>(&*value)) return *l;
  return std::nullopt;
}

std::optional<std::int64_t> appNumber(const std::string& key) {
  const auto value = MUser::sharedUser()->appAttr(key);
  if (!value) return std::nullopt;
  if (value->is_number()) return value->get<std::int64_t>();
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  return std::nullopt;
}

// The room's screen until the application sets its own: the channel's name on a plain page.
class PlainRoomScreen : public ui::ViewController {
 public:
  explicit PlainRoomScreen(std::int32_t sid) : sid_(sid) {}
  void loadView() override {
    auto view = std::make_shared<ui::View>(ui::Rect::make(0, 0, 320, 460));
    view->setBackgroundColor(ui::style::color::page);
    std::weak_ptr<ui::ViewController> weak = std::static_pointer_cast<ui::ViewController>(shared_from_this());
    view->addSubview(directoryTitleBar(fmt::format("频道 {}", sid_), [weak] {
      auto self = weak.lock();
      if (self && self->navigationController()) self->navigationController()->popViewControllerAnimated(true);
    }));
    setView(view);
  }

 private:
  std::int32_t sid_;
};

// What the store's login status text reaches through "channelNav_obj": the grid's status line.
class TabTitle : public ChannelTabTitle {
 public:
  explicit TabTitle(std::weak_ptr<ChannelNavController> nav) : nav_(std::move(nav)) {}
  void setNewStatusTitle(const std::string& text) override {
    auto nav = nav_.lock();
    if (!nav || nav->viewControllers().empty()) return;
    if (auto* root = nav->listPage().myRealContentView()) root->grid().setNewStatusTitle(text);
  }

 private:
  std::weak_ptr<ChannelNavController> nav_;
};

}  // namespace

std::string& embeddedDirectoryHost() {
  static std::string host;
  return host;
}

void setEmbeddedDirectoryHost(std::string host) { embeddedDirectoryHost() = std::move(host); }

std::string directoryHostSetting() {
  auto host = UserDefaults::standard().string(kDirectoryHostSetting);
  if (host.empty()) host = embeddedDirectoryHost();
  if (host.empty()) host = kDefaultDirectoryHost;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

// The room's view of this controller; the re-join fields live here.
class ChannelNavController::Bridge : public RoomNavigation {
 public:
  explicit Bridge(std::weak_ptr<ChannelNavController> nav) : nav_(std::move(nav)) {}
  bool roomShown() override {
    auto nav = nav_.lock();
    return nav && nav->roomShown();
  }
  void pushRoom() override {
    if (auto nav = nav_.lock()) nav->goSingleController();
  }
  void popToRoot() override {
    if (auto nav = nav_.lock()) nav->popToRootViewControllerAnimated(true);
  }
  void reLoginChannel() override {
    if (auto nav = nav_.lock()) nav->reLoginChannel();
  }
  void leaveChannel() override {
    if (auto nav = nav_.lock()) nav->leaveChannel();
  }
  // The list page on top says a channel event itself, at once: it is not said again when the page
  // next appears.
  void setListError(const std::string& text) override {
    auto nav = nav_.lock();
    if (nav && nav->viewControllers().size() > 1) nav->listPage().setNewErrMessage(text);
  }
  void loginFail(int code) override {
    if (auto nav = nav_.lock()) nav->listPage().loginFail(code);
  }
  void refreshGuaji() override {
    if (auto nav = nav_.lock()) nav->refreshGuaji();
  }
  void startGuajiTimer(double seconds) override {
    if (auto nav = nav_.lock()) nav->startGuajiTimer(seconds);
  }
  void stopGuajiTimer() override {
    if (auto nav = nav_.lock()) nav->stopGuajiTimer();
  }
  void startRefreshTimers() override {
    if (auto nav = nav_.lock()) nav->startRefreshSingleViewTimer();
  }
  void releaseRefreshTimers() override {
    if (auto nav = nav_.lock()) nav->releaseRefreshSingleViewTimer();
  }
  void resetAllChannelSid() override {
    if (auto nav = nav_.lock()) nav->resetAllChannelSid();
  }
  void startSelfSpeakTimer() override {
    if (auto nav = nav_.lock()) nav->startSelfSpeakTimer();
  }
  void stopSelfSpeakTimer() override {
    if (auto nav = nav_.lock()) nav->stopSelfSpeakTimer();
  }
  void startFlowerTimer() override {
    if (auto nav = nav_.lock()) nav->startFlowerTimer();
  }
  void setNewMikeBaby(const std::string&) override { refreshChannelBar(); }
  void refreshChannelBar() override {
    auto nav = nav_.lock();
    // The game's row in the game list follows the score as the bar does.
    BasketballListController::refreshShownRows();
    if (nav && nav->listPage().myRealContentView()) nav->listPage().myRealContentView()->showCurrentChannelView();
  }

 private:
  std::weak_ptr<ChannelNavController> nav_;
};

void ChannelNavController::setRoomScreenFactory(RoomScreenFactory factory) { roomScreenFactory() = std::move(factory); }
void ChannelNavController::setGuajiTextSink(GuajiTextSink sink) { guajiSink() = std::move(sink); }
std::shared_ptr<ChannelNavController> ChannelNavController::installed() { return installedNav().lock(); }

ChannelNavController::ChannelNavController(std::shared_ptr<ChannelNavPort> port, std::string directoryHost)
    : port_(std::move(port)) {
  setNavigationBarHidden(true, false);
  Utils::log(LogModule::kChannel, LogLevel::kDebug, "clear lastXXX (in ChannelNavController::initWithCoder:)");
  ChannelCategoryLists::Parts parts;
  parts.host = directoryHost;
  parts.mainLoop = RunLoop::main();
  parts.user = MUser::sharedUser();
  parts.directory = [port = port_] { return port->directory(); };
  // The grid redraws its online counts as soon as a list arrives.
  parts.listsChanged = [self = self_] {
    auto nav = self->lock();
    if (nav && !nav->viewControllers().empty()) nav->listPage().viewWillAppear(false);
  };
  lists_ = std::make_shared<ChannelCategoryLists>(std::move(parts));
  recommend_ = std::make_shared<FetchRecommendChannelList>(directoryHost, [port = port_] { return port->directory(); });
}

ChannelNavController::~ChannelNavController() {
  auto& hooks = ChannelModelHooks::shared();
  if (hooksSet_) {
    hooks.cancelJoinChannelDo = nullptr;
    hooks.refreshWhenLeave = nullptr;
  }
  if (auto biz = biz_.lock()) biz->removeListener(this);
  if (RunLoop::main()) RunLoop::main()->cancel(this);
  http_.cancelAll();
  http_.waitUntilAllFinished();
}

void ChannelNavController::attach(const std::shared_ptr<ImBiz>& biz) {
  auto self = std::static_pointer_cast<ChannelNavController>(shared_from_this());
  bridge_ = std::make_shared<Bridge>(self);
  *self_ = self;
  // The channel model undoes a join the user cancelled once the service confirms it, and tells the
  // list page when the channel is left.
  std::weak_ptr<ChannelNavController> weak = self;
  auto& hooks = ChannelModelHooks::shared();
  // The model may be told on the receive thread: the list page hears of it on the main thread.
  hooks.cancelJoinChannelDo = [weak] {
    onMainThread([weak] {
      auto nav = weak.lock();
      if (nav && !nav->viewControllers().empty()) nav->listPage().cancelJoinChannelDo();
    });
  };
  hooks.refreshWhenLeave = [weak] {
    onMainThread([weak] {
      auto nav = weak.lock();
      if (nav && !nav->viewControllers().empty()) nav->listPage().refreshWhenLeave();
    });
  };
  hooksSet_ = true;
  if (viewControllers().empty()) setViewControllers({std::make_shared<ChannelViewController>(self)}, false);
  installedNav() = self;
  MUser::sharedUser()->setAttr(std::shared_ptr<ChannelTabTitle>(std::make_shared<TabTitle>(self)), kNavAttr);
  biz_ = biz;
  if (biz) biz->addProtocolListener(self, {51, 15, 8, 42});
}

void ChannelNavController::listenFor(std::initializer_list<std::int32_t> uris) {
  if (auto biz = biz_.lock()) biz->addProtocolListener(std::static_pointer_cast<ChannelNavController>(shared_from_this()), uris);
}

void ChannelNavController::viewWillAppear(bool animated) {
  ui::NavigationController::viewWillAppear(animated);
  NotificationCenter::defaultCenter().post(kEnterNotification);
  (void)listPage().view();
  if (auto* root = listPage().myRealContentView()) root->grid().showHideNewRecordingTip(port_->ownRecordingsHaveNews());
}

ChannelViewController& ChannelNavController::listPage() const {
  return static_cast<ChannelViewController&>(*viewControllers().front());
}

// ---- the messaging core

void ChannelNavController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray&) {
  Utils::logf(LogModule::kChannel, LogLevel::kDebug, "ChannelNavController BizNotificationToUI  type = {}    result = {}", uri,
              result);
  switch (uri) {
    case 8: loginAnswer(result); break;
    case 51: imLoginAnswer(result); break;
    case 15:
      if (result == 3 || result == 4 || result == 5) userLogoutSuccess();
      break;
    case 18: listPage().joinAnswer(result); break;
    case 40: listPage().sessionEvent(result); break;
    case 12:
    case 14: listPage().channelListAnswer(uri, result); break;
    case 42:
      if (result == 0) refreshOnlineCounts();
      break;
    default: break;
  }
}

void ChannelNavController::loginAnswer(std::int32_t) {
  Utils::log(LogModule::kChannel, LogLevel::kDebug, "ChannelNavController ZProto_TypeLoginAck ZProto_TypeLoginAck");
  if (auto* root = listPage().myRealContentView()) root->grid().loginSuccessOrNot();
  if (room_) {
    if (const auto view = room_->view()) view->loginSuccessOrNot();
  }
}

void ChannelNavController::imLoginAnswer(std::int32_t result) {
  changeLoginUserSuccess();
  if (result != 0) {
    Utils::log(LogModule::kChannel, LogLevel::kInfo, "ZProto_TypeImLoginAck 重新登录 不是成功");
    return;
  }
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "ZProto_TypeImLoginAck 重新登录 成功");
  port_->checkFilter();
  const auto uid = port_->myUid();
  const bool guest = port_->isGuest();
  const auto storedUid = appNumber("channel_currentUid");
  const bool storedGuest = appNumber("channel_currentUid_is_guest").value_or(0) != 0;
  // The same account again, or the first login after a guest (the guest signing in keeps the
  // channel): the last channel is joined again. Another account never re-joins the previous
  // user's channel.
  const bool same = (storedUid && *storedUid == uid) || storedGuest;
  // A number typed in the grid's bar belongs to whoever typed it: another user signed in (the
  // guest's sign-in too) starts with an empty bar; the same user's relogin keeps it.
  if (!storedUid || *storedUid != uid || storedGuest != guest) forgetTypedNumber();
  if (same) {
    if (port_->currentSid() > 0) port_->sendUsedTimeInChannel();
    loginSuccessDo();
  } else {
    changeLoginUserSuccess();
  }
  auto user = MUser::sharedUser();
  user->setAppAttr(Value(uid), "channel_currentUid");
  user->setAppAttr(Value(guest ? 1 : 0), "channel_currentUid_is_guest");
  user->synchronize();
  // The user's own channel lists, unless they already arrived for this account.
  if (auto* root = listPage().myRealContentView()) root->reGetDataWhenLogin();
}

void ChannelNavController::serviceEventNotificationHandler(std::int32_t code) {
  if (code == 10001 || code == 10002) port_->leaveChannelInMedia();
  if (code != 10001 && code != 10002 && code != 10008) return;
  if (!port_->loginedSuccess() && room_ && room_->startOffline() <= 0) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         (RunLoop::main() ? RunLoop::main()->clock()->wallNow() : std::chrono::system_clock::now())
                             .time_since_epoch())
                         .count();
    room_->setStartOffline(now);
  }
}

// ---- logins and the last channel

void ChannelNavController::changeLoginUserSuccess() {
  if (port_->isGuest()) return;
  const auto uid = port_->myUid();
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "changeLoginUserSuccess set lastuid {} to {} and clear last channel info.",
              lastUid_, uid);
  if (lastUid_ != 0 && lastUid_ != uid) {
    leaveWithAccount();
    port_->deleteUserFavoriteAndGuild();
    if (auto* root = listPage().myRealContentView()) root->userChanged();
  }
  lastUid_ = uid;
}

void ChannelNavController::leaveWithAccount() {
  userLogoutSuccess();
  auto user = MUser::sharedUser();
  for (const char* key : kNewJoinKeys) user->removeAttr(key);
  resetAllChannelSid();
  forgetTypedNumber();
}

void ChannelNavController::forgetTypedNumber() {
  if (viewControllers().empty()) return;
  if (auto* root = listPage().myRealContentView()) root->grid().forgetTypedNumber();
}

void ChannelNavController::userLogoutSuccess() {
  popToRootViewControllerAnimated(false);
  if (room_) {
    if (auto* root = listPage().myRealContentView()) {
      root->clickLeaveChannel();
    } else {
      port_->sendUsedTimeInChannel();
      leaveChannel();
    }
  }
  port_->resetChannelModel();
}

void ChannelNavController::loginSuccessDo() {
  recordCurrentChannelInfo();
  leaveChannelInData();
  reLoginChannel();
}

std::shared_ptr<RoomNavigation> ChannelNavController::roomNavigation() const { return bridge_; }

std::int32_t ChannelNavController::lastCurrentSid() const { return bridge_ ? bridge_->lastCurrentSid : 0; }

void ChannelNavController::recordCurrentChannelInfo() {
  Utils::log(LogModule::kChannel, LogLevel::kDebug, "recordCurrentChannelInfo");
  if (lastTopSid_ < 1 || lastCurrentSid() < 1) {
    lastTopSid_ = static_cast<std::int32_t>(attrNumber("NewJoinChannel_topSid").value_or(0));
    if (bridge_) bridge_->lastCurrentSid = static_cast<std::int32_t>(attrNumber("NewJoinChannel_currentSid").value_or(0));
    Utils::logf(LogModule::kChannel, LogLevel::kDebug,
                "sync lastTopSid={} and lastCurrentSid={} to MUser's XXX (in ChannelNavController::recordCurrentChannelInfo)",
                lastTopSid_, lastCurrentSid());
  }
  lastBasketballModel_.reset();
  if (const auto value = MUser::sharedUser()->attr("NewJoinChannel_basketballModel")) {
    if (const auto* model = std::any_cast<std::shared_ptr<BasketballModel>>(&*value)) lastBasketballModel_ = *model;
  }
  Utils::log(LogModule::kChannel, LogLevel::kDebug,
             lastBasketballModel_ ? "sync lastBasketallModel to MUser's XXX (in ChannelNavController::recordCurrentChannelInfo)"
                                  : "sync lastBasketallModel to nil (in ChannelNavController::recordCurrentChannelInfo)");
  // The re-join a refused join scheduled is the room's, on its port.
  if (room_) room_->cancelReJoin();
  reJoinPending_ = false;
}

void ChannelNavController::reLoginChannel() {
  // The re-join a refused join scheduled is the room's, on its port.
  if (room_) room_->cancelReJoin();
  reJoinPending_ = false;
  if (!port_->loginedSuccess() || lastTopSid_ < 1) return;
  if (lastBasketballModel_) {
    Utils::logf(LogModule::kChannel, LogLevel::kInfo, "reLoginChannel(basketball) lastTopSid={}", lastTopSid_);
    lastBasketballModel_->resetAllLiveData();
    listPage().joinBasketballChannel(lastBasketballModel_, true);
    return;
  }
  if (lastTopSid_ == clubIds().first && lastCurrentSid() == clubIds().second) {
    Utils::logf(LogModule::kChannel, LogLevel::kInfo, "reLoginChannel(club) lastTopSid={}", lastTopSid_);
    joinBasketballClub(lastTopSid_, lastCurrentSid());
    return;
  }
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "reLoginChannel(general) lastTopSid={}", lastTopSid_);
  listPage().joinChannel(lastTopSid_);
}

void ChannelNavController::resetAllChannelSid() {
  Utils::log(LogModule::kChannel, LogLevel::kDebug, "resetAllChannelSid");
  Utils::log(LogModule::kChannel, LogLevel::kDebug, "clear lastXXX (in ChannelNavController::resetAllChannelSid)");
  lastTopSid_ = 0;
  lastBasketballModel_.reset();
  if (bridge_) bridge_->forgetReJoin();
  // The re-join a refused join scheduled is the room's, on its port.
  if (room_) room_->cancelReJoin();
  reJoinPending_ = false;
}

// ---- the room

void ChannelNavController::leaveChannelInData(std::int32_t unansweredJoin) {
  port_->leaveChannelInMedia();
  port_->removeBuffer();
  const auto topSid = port_->topSid();
  port_->leaveChannelOnService(topSid != 0 ? topSid : unansweredJoin);
}

void ChannelNavController::leaveChannel(std::int32_t unansweredJoin) {
  leaveChannelInData(unansweredJoin);
  releaseRetainedSingleController();
}

void ChannelNavController::createSingleController() {
  if (room_) return;
  room_ = port_->createRoom(bridge_);
}

bool ChannelNavController::roomShown() const { return viewControllers().size() > 1; }

void ChannelNavController::goSingleController() {
  if (!room_ || viewControllers().size() > 1) return;
  std::shared_ptr<ui::ViewController> screen;
  if (roomScreenFactory()) screen = roomScreenFactory()(*room_);
  if (!screen) screen = std::make_shared<PlainRoomScreen>(port_->topSid());
  MUser::sharedUser()->setAttr(std::weak_ptr<ui::ViewController>(screen), kRoomAttr);
  pushViewController(screen, Utils::isAnimated(true));
}

void ChannelNavController::releaseRetainedSingleController() {
  releaseTimer();
  MUser::sharedUser()->removeAttr(kRoomAttr);
  if (room_) {
    room_.reset();
    port_->dropRoom();
  }
  if (viewControllers().size() > 1) popToRootViewControllerAnimated(false);
}

// ---- timers: the room's clocks, whose rules are the room's own (RoomClocks)

RoomClocks& ChannelNavController::clocks() {
  // Made on the main thread, as the clocks' table is read there (here when that loop is gone).
  RunLoop::performOnMain([this] { makeClocks(); }, true);
  if (!clocks_) makeClocks();
  return *clocks_;
}

void ChannelNavController::makeClocks() {
  if (clocks_) return;
  std::weak_ptr<ChannelNavController> weak = std::static_pointer_cast<ChannelNavController>(shared_from_this());
  RoomClocks::Parts parts;
  parts.loop = [] { return RunLoop::main(); };
  parts.room = [weak]() -> std::shared_ptr<RoomController> {
    auto self = weak.lock();
    return self ? self->room_ : nullptr;
  };
  parts.nowSeconds = [] {
    auto* loop = RunLoop::main();
    return std::chrono::duration_cast<std::chrono::seconds>(
               (loop ? loop->clock()->wallNow() : std::chrono::system_clock::now()).time_since_epoch())
        .count();
  };
  parts.loginedSuccess = [port = port_] { return port->loginedSuccess(); };
  parts.queryChannelUserInfo = [port = port_](const std::vector<std::int32_t>& uids) { port->queryChannelUserInfo(uids); };
  parts.guajiTextShown = [](const std::string& text) {
    if (guajiSink()) guajiSink()(text);
  };
  clocks_ = std::make_shared<RoomClocks>(std::move(parts));
}

bool ChannelNavController::timerRunning(const std::string& name) const { return clocks_ && clocks_->timerRunning(name); }

double ChannelNavController::guajiInterval() const { return clocks_ ? clocks_->guajiInterval() : 0; }

const std::string& ChannelNavController::guajiText() const {
  static const std::string none;
  return clocks_ ? clocks_->guajiText() : none;
}

void ChannelNavController::startGuajiTimer(double seconds) { clocks().startGuajiTimer(seconds); }
void ChannelNavController::stopGuajiTimer() { clocks().stopGuajiTimer(); }
void ChannelNavController::refreshGuaji() { clocks().refreshGuaji(); }
void ChannelNavController::initTimer() { clocks().initTimer(); }
void ChannelNavController::startMikeBabyTimer() { clocks().startMikeBabyTimer(); }
void ChannelNavController::stopMikeBabyTimer() { clocks().stopMikeBabyTimer(); }
void ChannelNavController::startCurrMikeInfoTimer() { clocks().startCurrMikeInfoTimer(); }
void ChannelNavController::stopCurrMikeInfoTimer() { clocks().stopCurrMikeInfoTimer(); }
void ChannelNavController::startGeCiTimer(double seconds) { clocks().startGeCiTimer(seconds); }
void ChannelNavController::stopGeCiTimer() { clocks().stopGeCiTimer(); }
void ChannelNavController::startRefreshSingleViewTimer() { clocks().startRefreshSingleViewTimer(); }
void ChannelNavController::startFlowerTimer() { clocks().startFlowerTimer(); }
void ChannelNavController::stopFlowerTimer() { clocks().stopFlowerTimer(); }
void ChannelNavController::startSelfSpeakTimer() { clocks().startSelfSpeakTimer(); }
void ChannelNavController::stopSelfSpeakTimer() { clocks().stopSelfSpeakTimer(); }
void ChannelNavController::releaseRefreshSingleViewTimer() { clocks().releaseRefreshSingleViewTimer(); }
void ChannelNavController::releaseTimer() { clocks().releaseTimer(); }
void ChannelNavController::refreshGeCi() { clocks().refreshGeCi(); }

void ChannelNavController::didReceiveMemoryWarning() {
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "ChannelNavController didReceiveMemoryWarning");
  ui::NavigationController::didReceiveMemoryWarning();
}

// ---- the grid's screens

void ChannelNavController::popContentNavigatorToRoot() {
  if (viewControllers().empty()) return;
  if (auto* root = listPage().myRealContentView()) root->contentNavController().popToRootViewControllerAnimated(false);
}

bool ChannelNavController::shouldJoinChannelSid(std::int32_t sid) {
  if (sid != kBasketballListSid && sid != kClubTopSid) return true;
  popContentNavigatorToRoot();
  // As a tap on the games' cell: its category is remembered too.
  if (viewControllers().empty()) return false;
  if (auto* root = listPage().myRealContentView()) {
    if (auto* games = root->grid().cell(4)) games->clickButton();
  }
  return false;
}

void ChannelNavController::frameHasBeenChangedSize() {
  const auto stack = viewControllers();
  for (const auto& controller : stack) {
    if (auto* resizable = dynamic_cast<ResizeFrameProtocol*>(controller.get())) resizable->frameHasBeenChangedSize();
  }
}

void ChannelNavController::showNotLoginSuccess(std::int32_t sid) {
  auto user = MUser::sharedUser();
  user->removeAttr("cancelJoinChannel");
  user->removeAttr("clickCancelJoinChannelButton");
  if (!port_->isOnline()) return;
  resetAllChannelSid();
  listPage().joinChannel(sid);
}

void ChannelNavController::pushIndexCategory(int index) {
  if (viewControllers().empty()) return;
  (void)listPage().view();
  auto* root = listPage().myRealContentView();
  if (!root) return;
  auto self = std::static_pointer_cast<ChannelNavController>(shared_from_this());
  switch (index) {
    case 4: {
      auto games = std::make_shared<BasketballListController>(self);
      games->reloadBasketballData();
      root->contentNavController().pushViewController(games, Utils::isAnimated(true));
      return;
    }
    case 6:
      // On the home view's own stack: the channel bar stays under it, and the tab's stack holds
      // only the list page and the room (a re-join's answer still shows the room).
      if (auto list = port_->makeCommunityMessagesScreen()) {
        root->contentNavController().pushViewController(list, Utils::isAnimated(true));
      }
      return;
    case 8:
      port_->openRecordingsTab();
      return;
    default:
      root->contentNavController().pushViewController(std::make_shared<ChannelCategoryController>(index, self),
                                                      Utils::isAnimated(true));
  }
}

// ---- the basketball entries


void ChannelNavController::joinBasketballClub(std::int32_t sid, std::int32_t subSid) {
  auto user = MUser::sharedUser();
  user->removeAttr("cancelJoinChannel");
  user->removeAttr("clickCancelJoinChannelButton");
  user->removeAttr("NewJoinChannel_basketballModel");
  Utils::log(LogModule::kChannel, LogLevel::kDebug,
             "clear MUser's NewJoinChannel_basketballModel (in ChannelNavController::joinBasketballClub:subSid:)");
  clubIds() = {sid, subSid};
  if (port_->topSid() != sid || port_->currentSid() != subSid) {
    user->removeAttr("NewJoinChannel_topSid");
    user->removeAttr("NewJoinChannel_currentSid");
    Utils::log(LogModule::kChannel, LogLevel::kDebug,
               "clear MUser's NewJoinChannel_topSid and currentSid (in ChannelNavController::joinBasketballClub:subSid:)");
  }
  listPage().joinBasketballClub(sid, subSid, false);
}

void ChannelNavController::joinBasketballChannel(const BasketballPlaybill& playbill) {
  auto user = MUser::sharedUser();
  user->removeAttr("cancelJoinChannel");
  user->removeAttr("clickCancelJoinChannelButton");
  auto game = std::make_shared<BasketballModel>(BasketballModel::fromPlaybill(playbill));
  if (const auto value = user->attr("NewJoinChannel_basketballModel")) {
    const auto* held = std::any_cast<std::shared_ptr<BasketballModel>>(&*value);
    if (held && !BasketballModel::compareNewModel(*game, held->get())) {
      Utils::log(LogModule::kChannel, LogLevel::kDebug, "clear MUser's NewJoinChannel_XXX (in ChannelNavController::joinBasketballChannel:)");
      for (const char* key : kNewJoinKeys) user->removeAttr(key);
    }
  }
  listPage().joinBasketballChannel(std::move(game), false);
}

void ChannelNavController::pushSheQuXiaoXiCount(std::int32_t count) {
  auto user = MUser::sharedUser();
  user->setAppAttr(Value(count), "SheQuXiaoXiCount");
  user->synchronize();
  auto nav = installed();
  if (!nav || nav->viewControllers().empty()) return;
  if (auto* root = nav->listPage().myRealContentView()) root->grid().tipView().setNewCount(count);
  nav->refreshUnreadMessageCount();
}

void ChannelNavController::showHideNewRecordingTip(bool shown) {
  auto nav = installed();
  if (!nav || nav->viewControllers().empty()) return;
  if (auto* root = nav->listPage().myRealContentView()) root->grid().showHideNewRecordingTip(shown);
}

std::int32_t ChannelNavController::getSheQuXiaoXiCount() {
  return static_cast<std::int32_t>(appNumber("SheQuXiaoXiCount").value_or(0));
}

void ChannelNavController::refreshUnreadMessageCount() {
  if (viewControllers().empty()) return;
  auto* root = listPage().myRealContentView();
  if (!root) return;
  if (auto* cell = root->grid().cell(6)) cell->refreshUnreadMessageCount();
}

void ChannelNavController::refreshOnlineCounts() {
  if (viewControllers().empty()) return;
  auto* root = listPage().myRealContentView();
  if (!root) return;
  root->grid().refreshAll();
  // The pages of the home view's own stack, and the search screen that lies over the home view.
  std::vector<ui::View*> pending;
  for (const auto& controller : root->contentNavController().viewControllers()) {
    if (controller->isViewLoaded()) pending.push_back(&controller->view());
  }
  if (auto* search = listPage().searchC(); search && search->isViewLoaded()) pending.push_back(&search->view());
  while (!pending.empty()) {
    ui::View* view = pending.back();
    pending.pop_back();
    if (auto* row = dynamic_cast<ChannelItemContentView*>(view); row && !row->isBottomView) {
      row->refreshViewWithData();
      continue;
    }
    for (const auto& sub : view->subviews()) pending.push_back(sub.get());
  }
}

}  // namespace zorva::channel
