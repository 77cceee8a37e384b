#include "channel/room/RoomScreen.h"

#include <stdexcept>

#include "channel/controller/StandardRoomPort.h"
#include "channel/media/AudioMiddleBiz.h"
#include "channel/room/SingleChannelView.h"
#include "channel/room/TextMessageView.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "service/biz/ImBiz.h"
#include "widgets/ViewHelpers.h"

namespace zorva::channel {
namespace {

media::AudioMgr* g_roomAudio = nullptr;

}  // namespace

void setRoomScreenAudio(media::AudioMgr* audio) { g_roomAudio = audio; }
media::AudioMgr* roomScreenAudio() { return g_roomAudio; }

// The room controller's navigation controller: the screen in the channel tab.
class SingleChannelController::Navigation : public RoomNavigation {
 public:
  explicit Navigation(SingleChannelController& screen) : screen_(&screen) {}
  void detach() { screen_ = nullptr; }

  bool roomShown() override { return screen_ && screen_->navigationController() != nullptr; }
  void pushRoom() override {
    if (!screen_ || !screen_->hooks_.show) return;
    screen_->hooks_.show(std::static_pointer_cast<ui::ViewController>(screen_->shared_from_this()));
  }
  void popToRoot() override {
    if (screen_ && screen_->hooks_.back) screen_->hooks_.back();
  }
  void leaveChannel() override {
    if (!screen_) return;
    if (leave) leave();
    if (screen_->hooks_.left) screen_->hooks_.left();
  }
  void loginFail(int code) override {
    Utils::logf(LogModule::kChannel, LogLevel::kWarning, "room: the join failed ({})", code);
    if (screen_ && screen_->hooks_.left) screen_->hooks_.left();
  }
  // A re-join after a failed one: the same channel again.
  void reLoginChannel() override {
    if (!screen_) return;
    const auto topSid = screen_->room_->channel().topSid();
    if (topSid > 0 && screen_->room_->port().loginedSuccess()) screen_->joinChannel(topSid);
  }
  // No channel list under this screen to carry the reason: the room's warning shows it.
  void setListError(const std::string& text) override {
    if (screen_) screen_->room_->port().showWarning(text);
  }
  void refreshGuaji() override {
    if (screen_) screen_->refreshGuaji();
  }
  void startGuajiTimer(double seconds) override {
    if (screen_) screen_->startGuajiTimer(seconds);
  }
  void stopGuajiTimer() override {
    if (screen_) screen_->stopGuajiTimer();
  }
  // The channel is forgotten: no sub-channel or password to go back to at a re-join.
  void resetAllChannelSid() override { forgetReJoin(); }
  // The new speaker goes to the channel tab's channel bar; a room screen of its own has no tab
  // under it, and its own speaker row is redrawn by the room view.
  void setNewMikeBaby(const std::string&) override {}
  // The same for a game's score: the room's own game head shows it.
  void refreshChannelBar() override {}
  void startRefreshTimers() override {
    if (screen_) screen_->startRefreshTimers();
  }
  void releaseRefreshTimers() override {
    if (screen_) screen_->releaseRefreshTimers();
  }
  void startSelfSpeakTimer() override {
    if (screen_) screen_->startSelfSpeakTimer();
  }
  void stopSelfSpeakTimer() override {
    if (screen_) screen_->stopSelfSpeakTimer();
  }
  void startFlowerTimer() override {
    if (screen_ && screen_->clocks_) screen_->clocks_->startFlowerTimer();
  }

  std::function<void()> leave;

 private:
  SingleChannelController* screen_;
};

// The screens' port with the tab's back action and the own-speaking clock added.
class SingleChannelController::ScreenPort : public RoomScreenPort {
 public:
  ScreenPort(std::shared_ptr<RoomScreenPort> inner, SingleChannelController& screen) : inner_(std::move(inner)), screen_(&screen) {}
  void detach() { screen_ = nullptr; }

  std::vector<std::int32_t> currentMikeUids(std::int32_t sid) override { return inner_->currentMikeUids(sid); }
  std::optional<std::vector<std::shared_ptr<ChannelMember>>> memberList(std::int32_t sid) override {
    return inner_->memberList(sid);
  }
  std::optional<DBTChannel> topChannel() override { return inner_->topChannel(); }
  std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> children(std::int32_t sid) override {
    return inner_->children(sid);
  }
  bool isParentSubChannel(std::int32_t sid) override { return inner_->isParentSubChannel(sid); }
  std::int32_t subChannelOnlineCount(std::int32_t sid) override { return inner_->subChannelOnlineCount(sid); }
  void markSubChannelsNotFetched() override { inner_->markSubChannelsNotFetched(); }
  bool isWifi() override { return inner_->isWifi(); }
  void flowerGiftReq(std::int32_t count, std::int32_t peerUid) override { inner_->flowerGiftReq(count, peerUid); }
  void openProfile(std::int32_t uid) override { inner_->openProfile(uid); }
  void openLogin() override { inner_->openLogin(); }
  void openRegistration() override { inner_->openRegistration(); }
  void textSentStatistic(std::int32_t topSid, std::int32_t mode) override { inner_->textSentStatistic(topSid, mode); }
  std::optional<std::filesystem::path> logoFile(const std::string& address) override { return inner_->logoFile(address); }
  void fetchLogo(const std::string& address, std::function<void(bool)> done) override {
    inner_->fetchLogo(address, std::move(done));
  }
  void popRoom() override {
    if (screen_ && screen_->hooks_.back) screen_->hooks_.back();
  }
  std::optional<std::string> readParam(const std::string& key) override { return inner_->readParam(key); }
  void writeParam(const std::string& key, const std::string& value) override { inner_->writeParam(key, value); }
  // The own-speaking clock is the room's navigation's (the channel tab's navigator, or this screen).
  void startSelfSpeakTimer() override {
    if (screen_ && screen_->room_) screen_->room_->nav().startSelfSpeakTimer();
  }
  void stopSelfSpeakTimer() override {
    if (screen_ && screen_->room_) screen_->room_->nav().stopSelfSpeakTimer();
  }

 private:
  std::shared_ptr<RoomScreenPort> inner_;
  SingleChannelController* screen_;
};

SingleChannelController::SingleChannelController() : ui::ViewController() {
  // The room takes the whole screen: the tab bar goes while it is shown.
  hidesBottomBarWhenPushed = true;
}

SingleChannelController::~SingleChannelController() {
  // The room's clocks stop as they go with the screen (their ticks reach it weakly).
  if (nav_) nav_->detach();
  if (auto* port = dynamic_cast<ScreenPort*>(screens_.get())) port->detach();
  if (view_) view_->clearParentController();
  installed_.reset();
}

std::shared_ptr<SingleChannelController> SingleChannelController::create(std::shared_ptr<RoomPort> port,
                                                                         std::shared_ptr<CurrentChannelInfo> channel,
                                                                         std::shared_ptr<RoomScreenPort> screens,
                                                                         RoomScreenHooks hooks, bool install) {
  auto screen = std::make_shared<SingleChannelController>();
  screen->hooks_ = std::move(hooks);
  screen->nav_ = std::make_shared<Navigation>(*screen);
  screen->screens_ = std::make_shared<ScreenPort>(std::move(screens), *screen);
  screen->room_ = std::make_shared<RoomController>(std::move(port), std::move(channel), screen->nav_);
  // The room's clocks, with the channel tab navigator's rules, on the screens' run loop.
  std::weak_ptr<SingleChannelController> weak = screen;
  RoomClocks::Parts parts;
  parts.loop = []() -> RunLoop* { return ui::Application::hasShared() ? &ui::Application::shared().runLoop() : nullptr; };
  parts.room = [weak]() -> std::shared_ptr<RoomController> {
    auto self = weak.lock();
    return self ? self->room_ : nullptr;
  };
  parts.nowSeconds = [room = std::weak_ptr<RoomController>(screen->room_)]() -> std::int64_t {
    auto r = room.lock();
    return r ? r->port().nowSeconds() : 0;
  };
  parts.loginedSuccess = [room = std::weak_ptr<RoomController>(screen->room_)] {
    auto r = room.lock();
    return r && r->port().loginedSuccess();
  };
  parts.queryChannelUserInfo = [room = std::weak_ptr<RoomController>(screen->room_)](const std::vector<std::int32_t>& uids) {
    if (auto r = room.lock()) r->port().queryChannelUserInfo(uids);
  };
  screen->clocks_ = std::make_shared<RoomClocks>(std::move(parts));
  if (install) screen->installed_ = std::make_unique<InstalledRoom>(screen->room_);
  return screen;
}

std::shared_ptr<SingleChannelController> SingleChannelController::create(RoomScreenHooks hooks, media::AudioMgr* audio) {
  if (!hooks.show || !hooks.back || !hooks.left)
    throw std::invalid_argument("a room screen of its own needs its show, back and left hooks");
  if (!audio) audio = g_roomAudio;
  auto channel = CurrentChannelInfo::sharePtr();
  auto screen = create(makeStandardRoomPort(audio), channel, makeStandardRoomScreenPort(), std::move(hooks), true);
  screen->nav_->leave = [channel] {
    if (const auto facade = AudioMiddleBiz::shareObj()) facade->leaveChannelInMedia(media::kStubVoiceChannel);
    if (const auto biz = ImBiz::shareImBiz()) biz->leaveChannel(channel->topSid());
    channel->Reset();
  };
  return screen;
}

std::shared_ptr<SingleChannelController> SingleChannelController::forRoom(RoomController& room,
                                                                         std::shared_ptr<RoomScreenPort> screens) {
  auto screen = std::make_shared<SingleChannelController>();
  std::weak_ptr<SingleChannelController> weak = screen;
  screen->hooks_.back = [weak] {
    if (auto self = weak.lock(); self && self->navigationController())
      self->navigationController()->popToRootViewControllerAnimated(true);
  };
  screen->screens_ = std::make_shared<ScreenPort>(screens ? std::move(screens) : makeStandardRoomScreenPort(), *screen);
  screen->room_ = room.shared_from_this();
  return screen;
}

void SingleChannelController::joinChannel(std::int32_t sid) {
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "room: joining channel {}", sid);
  room_->port().setAttr("macro_joinChannelSid", sid);
  if (const auto biz = ImBiz::shareImBiz()) biz->joinChannel(sid);
}

void SingleChannelController::loadView() {
  auto root = std::make_shared<ui::View>(ui::Rect::make(0, 0, SingleChannelView::kWidth, SingleChannelView::kHeight));
  root->setBackgroundColor(ui::Color::gray());
  addRoomView(*root);
  setView(std::move(root));
}

void SingleChannelController::addRoomView(ui::View& root) {
  view_ = SingleChannelView::create(ui::Rect::make(0, 0, SingleChannelView::kWidth, SingleChannelView::kHeight), room_,
                                    screens_);
  room_->setView(view_);
  root.addSubview(view_);
}

void SingleChannelController::viewDidLoad() { room_->viewDidLoad(); }

void SingleChannelController::viewWillAppear(bool) {
  // A room view unloaded below another screen is built again before the room shows.
  if (!view_ && isViewLoaded()) addRoomView(view());
  room_->viewWillAppear();
  if (view_) {
    view_->refreshSubViews();
    view_->showHeldBackText();
  }
}

void SingleChannelController::viewDidAppear(bool) {
  if (view_ && view_->myTextMsgView && view_->myTextMsgView->inputView) {
    view_->myTextMsgView->inputView->loginSuccessOrNot();
    view_->myTextMsgView->inputView->refreshFlower();
  }
  // The room's navigation runs the room's clocks (this screen's own, or the channel tab's
  // navigator's): one set while the room is shown. The room starts the whole refresh group, the
  // own-speaking and flower clocks included, which its disappearance stopped (see
  // RoomController::viewDidAppear for the fault of restarting only the queue's clocks).
  room_->viewDidAppear(outputVolume());
  if (view_ && view_->myTextMsgView && !view_->messageParentView->hidden()) view_->registerForKeyboardNotifications();
}

void SingleChannelController::viewWillDisappear(bool) {
  if (view_) view_->unRegisterForKeyboardNotifications();
}

void SingleChannelController::viewDidUnload() {
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "SingleChannelController viewDidUnload");
  ui::ViewController::viewDidUnload();
  if (isViewLoaded()) ui::removeAllSubViews(view());
  if (view_) view_->clearParentController();
  room_->setView({});
  view_.reset();
}

void SingleChannelController::didReceiveMemoryWarning() {
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "SingleChannelController didReceiveMemoryWarning");
  ui::ViewController::didReceiveMemoryWarning();
  // Below another screen the room view goes; the platform's own handling may have unloaded it
  // already, and then there is nothing left to unload.
  const auto* nav = navigationController();
  if (view_ && nav && nav->topViewController() != this) viewDidUnload();
}

void SingleChannelController::viewDidDisappear(bool) {
  room_->viewDidDisappear();
  if (view_) view_->recoverFromTempState();
}

double SingleChannelController::outputVolume() const {
  const auto facade = AudioMiddleBiz::shareObj();
  return facade ? facade->outputVolume() : 1.0;
}

void SingleChannelController::startRefreshTimers() {
  if (clocks_) clocks_->startRefreshSingleViewTimer();
}

void SingleChannelController::releaseRefreshTimers() {
  if (clocks_) clocks_->releaseRefreshSingleViewTimer();
}

bool SingleChannelController::timersRunning() const { return clocks_ && clocks_->timerRunning("currMikeInfo"); }

void SingleChannelController::startSelfSpeakTimer() {
  if (clocks_) clocks_->startSelfSpeakTimer();
}

void SingleChannelController::stopSelfSpeakTimer() {
  if (clocks_) clocks_->stopSelfSpeakTimer();
}

void SingleChannelController::startGuajiTimer(double seconds) {
  if (clocks_) clocks_->startGuajiTimer(seconds);
}

void SingleChannelController::stopGuajiTimer() {
  if (clocks_) clocks_->stopGuajiTimer();
}

void SingleChannelController::refreshGuaji() {
  if (clocks_) clocks_->refreshGuaji();
}

bool SingleChannelController::guajiTimerRunning() const { return clocks_ && clocks_->timerRunning("guaji"); }

}  // namespace zorva::channel
