#include "app/ClientStart.h"

#include "app/DeploymentSettings.h"
#include "app/account/OneKeyRegController.h"
#include "app/delegate/ProgramPorts.h"
#include "app/ui/KickOffPrompt.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MainWindowAppPort.h"
#include "app/ui/TabViewController.h"
#include "app/ui/TabViewListener.h"
#include "app/voice/CoreAudioPort.h"
#include "app/voice/VoiceStartup.h"
#include "channel/call/CallScreenPorts.h"
#include "channel/call/PhoneCallService.h"
#include "channel/model/CurrentChannelInfo.h"
#include "channel/room/RoomScreen.h"
#include "platform/UserDefaults.h"
#include "channel/directory/ChannelNavController.h"
#include "channel/directory/ChannelNavPort.h"
#include "im/chat/VoiceNoteAdapters.h"
#include "foundation/logging/Log.h"
#include "foundation/ports/HttpStatisticPort.h"
#include "foundation/ports/TransferPorts.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "service/statistics/StatisticSources.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/ports/ImBizPort.h"
#include "foundation/ports/TransferPorts.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "recordings/RecordingsInstall.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "channel/model/CurrentChannelInfo.h"
#include "service/biz/FileMsgHandlerStarter.h"
#include "service/biz/ImBiz.h"
#include "service/biz/ImBizNetBridge.h"
#include "service/incoming/BizClient.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "widgets/AlertWindow.h"

namespace zorva::app {

namespace {

// The shell's view of the call service: the process's PhoneCallService.
class SharedCallService : public PhoneCallServicePort {
 public:
  explicit SharedCallService(std::weak_ptr<channel::PhoneCallService> calls) : calls_(std::move(calls)) {}
  std::int32_t mAllowedPeerId() const override {
    auto calls = calls_.lock();
    return calls ? calls->mAllowedPeerId() : 0;
  }
  void setMAllowedPeerId(std::int32_t uid) override {
    if (auto calls = calls_.lock()) calls->setMAllowedPeerId(uid);
  }
  void cleanUp() override {
    if (auto calls = calls_.lock()) calls->cleanUp();
  }

 private:
  std::weak_ptr<channel::PhoneCallService> calls_;
};

}  // namespace

ClientStart::ClientStart(RunLoop& loop, Options options) : loop_(loop), options_(std::move(options)) {}

ClientStart::~ClientStart() {
  if (delegate_) {
    delegate_->application().setApplicationState(ui::AppState::Background);
    delegate_->applicationWillTerminate();
  }
  if (biz_) {
    // What the service already delivered is handled and stored before the logout drops what waits:
    // a notice it sends once (a buddy's new portrait address) is not sent again at the next start.
    loop_.runUntilIdle();
    if (!loop_.runUntil([&] { return biz_->taskQueue().operationCount() == 0; }, std::chrono::seconds(5)))
      Utils::log(LogModule::kService, LogLevel::kWarning, "close-down: envelopes still unhandled after 5 s, dropped");
    biz_->logout();
    loop_.runUntil([&] { return biz_->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
    loop_.runUntilIdle();
    // The link (its network watcher, timers and socket) goes with the client, even while a screen
    // or a port still holds the core: a later network change must not reach an ended client.
    biz_->setNetCenter(nullptr);
  }
  bridge_.reset();
  if (window_) {
    window_->setVisible(false);
    if (ui::Application::hasShared()) ui::Application::shared().forgetWindow(window_.get());
  }
  listener_.reset();
  if (delegate_ && ui::Application::hasShared() && ui::Application::shared().delegate.lock() == delegate_) {
    ui::Application::shared().delegate.reset();
  }
  delegate_.reset();
  window_.reset();
  // The one-key overlay is process-wide and listens to this core: it goes with the core's loop.
  OneKeyRegController::setShared(nullptr);
  if (calls_) {
    calls_->waitForMediaWork();
    if (channel::PhoneCallService::installed() == calls_) channel::PhoneCallService::setShared(nullptr);
    calls_.reset();
  }
  if (voice_ && options_.voice) channel::setCallScreenAudio(nullptr);
  if (voice_ && options_.voice) channel::setRoomScreenAudio(nullptr);
  if (ImBiz::shareImBiz() == biz_) ImBiz::setShared(nullptr);
  // The core's incoming handler holds the delegate, which holds the core, and both hold the audio
  // manager with the sound device's thread: the circle is cut so that all of them go with the client.
  if (biz_) {
    biz_->setIncomingHandler(nullptr);
    biz_->setShell(nullptr);
  }
  // The facade the login made listens to this core.
  BizClient::setShared(nullptr);
  // The core's ports hold the core, whose handlers hold the delegate: they go with the client.
  if (biz_ && ImBizPort::shared() == biz_) ImBizPort::setShared(nullptr);
  if (biz_ && OutgoingMessagePort::shared() == biz_) OutgoingMessagePort::setShared(nullptr);
  im::removeVoiceNoteAdapters();
  RecordingScreensHost::reset();
  if (voice_) ClientStatisticSources::setChannelStatReader(nullptr);
  voice_.reset();
  // The shared statistics reporter drains its reports on a worker that reads this loop's clock:
  // it goes with the loop (its destructor waits for a drain under way), not at the process's exit.
  if (options_.installPorts && !options_.statistics) {
    HttpStatisticPort::setShared(nullptr);
    TransferStatisticPort::setShared(nullptr);
    // Its reports and drains end here, on this thread: a transfer worker that still holds the
    // reporter for a moment must not be left to wait for them after the program has gone.
    if (const auto statistics = HttpStatisticUtil::installed()) statistics->waitUntilIdle();
    HttpStatisticUtil::setShared(nullptr);
  }
}

// The recording screens record and play through the client's audio manager and mute the
// channel through its media facade.
void ClientStart::installRecordingScreens() {
  RecordingScreensHost screens;
  if (voice_) {
    screens.audio = makeAudioMgrRecordingAudio(voice_->audio());
    auto* facade = &voice_->facade();
    screens.channelVoice = [facade](bool on) {
      if (on) {
        facade->turnOnChannelVoiceByConversation();
      } else {
        facade->turnOffChannelVoiceByConversation();
      }
    };
  } else {
    // Without a sound device no channel is heard: there is no voice to turn off and on.
    screens.channelVoice = [](bool) {};
  }
  screens.showHideNewRecordingTip = [](bool shown) { channel::ChannelNavController::showHideNewRecordingTip(shown); };
  screens.channelSid = [] {
    auto channel = channel::CurrentChannelInfo::sharePtr();
    if (!channel) return 0;
    return channel->asid() != 0 ? channel->asid() : channel->topSid();
  };
  RecordingScreensHost::install(std::move(screens));
}

LinkSettings ClientStart::linkSettingsFor(const Options& options, const UserDefaults& defaults) {
  LinkSettings settings;
  // A carrier gateway exists only where one is given: no carrier address holds for every network,
  // and a desktop has none, so by default no gateway link races.
  settings.useGateway = options.gateway.has_value();
  if (options.gateway) {
    settings.gatewayAddress = options.gateway->address;
    settings.gatewayPort = options.gateway->port;
    settings.tunnelPort = options.gateway->tunnelPort;
  }
  // The service's host name, when one is given or set, is looked up (off the main loop) and cached
  // in the account's database; the given address is where the selection falls back to. None: no
  // lookup at all.
  settings.proxyHostName = options.serviceHostName ? *options.serviceHostName : serviceHostNameFor(defaults);
  settings.fallbackList1 = {options.service.address};
  settings.fallbackList2.clear();
  const LinkSettings own;
  const int port = options.service.port;
  if (!settings.proxyHostName.empty() && port >= own.portBase && port < own.portBase + own.portCount) {
    // A service named by its host on one of its own ports: both passes over those ports, and the
    // second list of addresses from the settings.
    settings.portBase = own.portBase;
    settings.portCount = own.portCount;
    settings.fallbackList2 = serviceAddressesFor(defaults);
    return settings;
  }
  settings.portBase = options.service.port;
  settings.portCount = 1;
  return settings;
}

bool ClientStart::start() {
  biz_ = std::make_shared<ImBiz>(loop_);
  ImBiz::setShared(biz_);
  ImBizNetBridge::Options link;
  link.settings = linkSettingsFor(options_, UserDefaults::standard());
  link.resolver = HostResolver::system();
  link.params = ImBizNetBridge::accountParams();
  bridge_ = ImBizNetBridge::install(*biz_, link);

  if (options_.voice || options_.voiceNotes) {
    VoiceStartupOptions device;
    device.device = options_.soundDevice;
    // The media links go through the carrier's gateway while the service link does.
    if (link.settings.useGateway) {
      device.gateway_ip = link.settings.gatewayAddress;
      device.gateway_port = link.settings.gatewayPort;
    }
    device.service_via_gateway = [biz = std::weak_ptr<ImBiz>(biz_)] {
      const auto core = biz.lock();
      return core && core->state.isConnectedByCMWAP;
    };
    voice_ = VoiceStartup::start(device);
    // The periodic channel report carries what the facade gathered of the channel's media.
    if (voice_) {
      ClientStatisticSources::setChannelStatReader([facade = &voice_->facade()] { return facade->getChannelStatString(); });
    }
    if (voice_ && options_.voice) channel::setCallScreenAudio(&voice_->audio());
    if (voice_ && options_.voice) channel::setRoomScreenAudio(&voice_->audio());
  }
  channel::PhoneCallService::Parts calls;
  calls.biz = biz_;
  calls_ = channel::PhoneCallService::create(std::move(calls));
  channel::PhoneCallService::setShared(calls_);

  MainWindow::Services facade;
  facade.biz = biz_.get();
  facade.callService = std::make_shared<SharedCallService>(calls_);
  window_ = std::make_shared<MainWindow>(std::move(facade));
  setStaticSwitchViewController(window_.get());
  auto tabs = MainWindow::makeTabs(window_->screens());
  window_->setTabController(tabs);

  AppDelegate::Collaborators collaborators;
  collaborators.loop = &loop_;
  collaborators.application = &ui::Application::shared();
  collaborators.biz = biz_;
  windowPort_ = std::make_shared<MainWindowAppPort>(window_);
  collaborators.window = windowPort_;
  collaborators.statistics = options_.statistics;
  std::shared_ptr<media::AudioMgr> mediaAudio;
  if (voice_) mediaAudio = std::shared_ptr<media::AudioMgr>(voice_, &voice_->audio());
  std::shared_ptr<AudioMgr> audio = std::make_shared<NoAudioMgr>();
  if (mediaAudio) audio = std::make_shared<CoreAudioPort>(mediaAudio);
  collaborators.audio = audio;
  collaborators.neighbours = std::make_shared<ProgramNeighbours>(options_.statistics, mediaAudio);
  collaborators.settings = options_.settings;
  collaborators.installPorts = options_.installPorts;
  delegate_ = AppDelegate::create(std::move(collaborators));
  std::weak_ptr<AppDelegate> delegate = delegate_;
  std::weak_ptr<ImBiz> biz = biz_;
  window_->services().user = &delegate_->userInfo();
  window_->services().dropLoginState = [delegate, biz] {
    auto self = delegate.lock();
    auto core = biz.lock();
    if (self && core) self->setLoginUser(DBTUser_UI::getDBTUser_UI(DBTUser{}, std::nullopt, *core));
  };
  if (!options_.installPorts) {
    biz_->setShell(delegate_->shell());
    ui::AlertWindow::installAsToaster();
  }

  IncomingServices incoming;
  incoming.app = delegate_;
  incoming.fileMsg = std::make_shared<FileMsgHandlerStarter>(*biz_);
  incoming.call = calls_->current1On1ChannelInfo();
  incoming.channel = channel::CurrentChannelInfo::sharePtr();
  incoming.channelNav = channel::makeDirectoryOnlineCounts();
  incoming.audio = audio;
  biz_->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz_, incoming));
  installRecordings(biz_);
  installRecordingScreens();
  // Voice notes of the chats (the read marks need no sound device; recording and playing do).
  im::installVoiceNoteAdapters(
      voice_ ? std::shared_ptr<media::AudioMgr>(voice_, &voice_->audio()) : std::shared_ptr<media::AudioMgr>{});

  listener_ = TabViewListener::attach(tabs, *biz_, delegate_->userInfo());
  listener_->setActiveColonyId([delegate] {
    auto self = delegate.lock();
    return self ? self->mActiveColonyConversationId : 0;
  });
  std::weak_ptr<MainWindow> window = window_;
  const auto quit = options_.settings.quit;
  listener_->setKickOffPrompt(std::make_shared<KickOffPrompt>(KickOffPrompt::throughTabs(
      [window]() -> ui::TabBarController* {
        auto w = window.lock();
        return w ? w->tabController().get() : nullptr;
      },
      quit)));

  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "client start against {}:{}", options_.service.address,
              options_.service.port);
  const bool launched = delegate_->didFinishLaunchingWithOptions();
  if (options_.installPorts) {
    for (const auto& slot : emptyPortSlots(voice_ != nullptr))
      Utils::logf(LogModule::kService, LogLevel::kError, "the start-up left the port {} empty", slot);
  }
  return launched;
}

bool ClientStart::waitForLogin(std::chrono::milliseconds timeout) {
  if (!biz_) return false;
  loop_.runUntil([&] { return biz_->state.loginedSuccess; }, timeout);
  // What the service sends after its answer (users, offline messages, groups) is not waited for
  // here: a caller that reads it waits for its own sign of it (the screens tool for what the tabs
  // were told, the tests for the peer's heartbeat behind its sends).
  loop_.runUntil([&] { return biz_->taskQueue().operationCount() == 0; }, timeout);
  loop_.runUntilIdle();
  return biz_->state.loginedSuccess;
}

}  // namespace zorva::app
