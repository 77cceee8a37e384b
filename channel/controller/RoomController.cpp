// The room controller: registration, the notice dispatcher, the join answer, the sub-channel change
// answer, channel events, roles, the follow answer, flowers, the basketball push, the view's life
// cycle, the switches, the volume overlay, the idle mode and its time correction.
#include "channel/controller/RoomController.h"

#include <stdexcept>

#include <fmt/format.h>

#include <any>

#include "channel/controller/RoomPush.h"
#include "channel/directory/ChannelListPage.h"
#include "channel/model/InChannel.h"
#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/Value.h"
#include "protocol/envelope/UriNameUtils.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/contacts/MUser.h"

namespace zorva::channel {
namespace {

std::int32_t g_lastMediaOpenedTopSid = 0;

template <class T>
const T* itemAt(const BizDataArray& data, std::size_t index) {
  if (index >= data.size()) return nullptr;
  return std::any_cast<T>(&data[index]);
}

void trace(std::string_view text) { Utils::log(LogModule::kChannel, LogLevel::kDebug, text); }

}  // namespace

const std::vector<std::int32_t>& RoomController::listenedUris() {
  static const std::vector<std::int32_t> uris{
      20,  18,  22,  24,  26,  28,  29,  30,  31,  33,  35,  37,  39,  40,  43,  47,  48,  49,
      112, 113, 115, 117, 118, 119, 121, 122, 123, 136, 169, 42,  214, 157, 158, 159, 160, 161,
      162, 163, 164, 165, 166, 167, 168, 219, 220, 222, 224, 225, 226, 227, 247, 251};
  return uris;
}

std::optional<std::string> RoomController::dispatchTrace(std::int32_t uri) {
  switch (uri) {
    case pb::ZProto_TypeJoinSessionAck:
    case pb::ZProto_TypeUpdateIgnorePushAck:
      return std::nullopt;
    case pb::ZProto_TypeVisitSubsession:
    case pb::ZProto_TypeSessionPwdAck:
    case pb::ZProto_TypeQuitSessionAck:
    case pb::ZProto_TypeSessionMediaInfoChanged:
      return fmt::format("{} 没有处理", UriNameUtils::getUriName(uri));
    case pb::ZProto_TypeSessionFaceAck:
    case pb::ZProto_TypeSubsessionListAck:
    case pb::ZProto_TypeSubsessionListallAck:
    case pb::ZProto_TypeSubsessionNamesAck:
    case pb::ZProto_TypeSubsessionDetailAck:
    case pb::ZProto_TypeSubsessionDetailChanged:
    case pb::ZProto_TypeSubsessionChanged:
    case pb::ZProto_TypeSubsessionUserListAck:
    case pb::ZProto_TypeSessionUserInfoAck:
    case pb::ZProto_TypeSessionEvent:
    case pb::ZProto_TypeSessionOnlineCountAck:
    case pb::ZProto_TypeSessionUserRoleChanged:
    case pb::ZProto_TypeSessionUserCapabilityChanged:
    case pb::ZProto_TypeSessionTextLimitModeChanged:
    case pb::ZProto_TypeAppAddedNotify:
    case pb::ZProto_TypeAppRemovedNotify:
    case pb::ZProto_TypeFlowerConfigNotify:
    case pb::ZProto_TypeFlowerGiftNotify:
    case pb::ZProto_TypeFlowerSyncMyData:
    case pb::ZProto_TypeFlowerChannelConfigNotify:
    case pb::ZProto_TypeCardMicqueueNotify:
    case pb::ZProto_TypeApplicationDownLink:
    case pb::ZProto_TypeSessionUserSubsessionAck:
      return fmt::format("{} 处理", UriNameUtils::getUriName(uri));
    default:
      break;
  }
  if (uri >= pb::ZProto_TypeSessionMicqueueDisable && uri <= pb::ZProto_TypeSessionMicqueueNotify) {
    return fmt::format("{} 处理", UriNameUtils::getUriName(uri));
  }
  return fmt::format("ZProto = {} 没有处理", uri);
}

std::int32_t RoomController::lastMediaOpenedTopSid() { return g_lastMediaOpenedTopSid; }
void RoomController::resetLastMediaOpenedTopSid() { g_lastMediaOpenedTopSid = 0; }

RoomController::RoomController(std::shared_ptr<RoomPort> port, std::shared_ptr<CurrentChannelInfo> channel,
                               std::shared_ptr<RoomNavigation> nav)
    : port_(std::move(port)),
      channel_(std::move(channel)),
      nav_(std::move(nav)),
      flowerModel_(std::make_shared<ChannelFlowerModel>()),
      asks_([port = std::weak_ptr<RoomPort>(port_)](const std::string& name, double seconds, std::function<void()> work) {
        if (auto p = port.lock()) p->performAfter(name, seconds, std::move(work));
      }) {
  if (!nav_) throw std::invalid_argument("a room needs its navigation");
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "SingleChannelController initWithNibName, self={}",
              static_cast<const void*>(this));
  flowerModel_->redrawBubble = [this] { withView([](RoomView& v) { v.refreshFlowerView(); }); };
  flowerModel_->startFlowerTimer = [this] { nav_->startFlowerTimer(); };
}

void RoomController::cancelReJoin() { port_->cancelPerform(kReJoinTask); }

RoomController::~RoomController() {
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "SingleChannelController dealloc: self={}",
              static_cast<const void*>(this));
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "singleChannelController dealloc");
  flowerModel_->redrawBubble = nullptr;
  flowerModel_->startFlowerTimer = nullptr;
  port_->cancelPerform("flushMemberAsks");
  port_->cancelPerform("removeVolumeView");
  port_->stopWatchingOutputVolume();
}

// ---- the dispatcher

void RoomController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  if (port_->joinCancelled()) return;
  trace(fmt::format("singleChannelController BizNotificationToUI  type = {}    result = {}", uri, result));
  if (const auto line = dispatchTrace(uri)) trace(*line);
  switch (uri) {
    case pb::ZProto_TypeJoinSessionAck:
      onJoinAnswer(result, data);
      return;
    case pb::ZProto_TypeSessionFaceAck:
      Utils::logf(LogModule::kChannel, LogLevel::kInfo, "ZProto_TypeSessionFaceAck currentSid = {}  asid = {}  title = {}",
                  channel_->currentSid(), channel_->asid(), currentTopChannelTitle());
      withView([](RoomView& v) {
        v.refreshSubViews();
        v.setNewChannelImage();
      });
      return;
    case pb::ZProto_TypeSubsessionListAck:
      if (channelType_ != 1) withView([](RoomView& v) { v.refreshSubChannelView(); });
      return;
    case pb::ZProto_TypeSubsessionListallAck:
      if (result == 0) asks_.answered("allSubs");
      getCurrentSubChannelArray();
      port_->queryChannelOnlineCount(channel_->topSid());
      return;
    case pb::ZProto_TypeSubsessionNamesAck:
      if (result == 0) asks_.answered("names");
      withView([this](RoomView& v) {
        v.refreshSubViews();
        if (channelType_ != 1) v.refreshSubChannelView();
      });
      return;
    case pb::ZProto_TypeSubsessionDetailAck:
    case pb::ZProto_TypeSubsessionDetailChanged:
      for (const auto& item : data) {
        const auto* record = std::any_cast<std::shared_ptr<DBTSubchannel>>(&item);
        if (record && *record) asks_.answered(fmt::format("detail {}", (*record)->sid));
      }
      // The header names the current sub-channel anew; a change the service tells unasked (a
      // sub-channel renamed while the person looks at the tree) redraws the tree's rows too. An
      // asked detail leaves the tree alone: it comes while the person may be touching a row.
      withView([this, uri](RoomView& v) {
        v.refreshSubViews();
        if (uri == pb::ZProto_TypeSubsessionDetailChanged && channelType_ != 1) v.refreshSubChannelView();
      });
      return;
    case pb::ZProto_TypeSubsessionChanged:
      onSubsessionChanged(result);
      return;
    case pb::ZProto_TypeSubsessionUserListAck:
      onMemberList(result, data);
      return;
    case pb::ZProto_TypeSessionUserInfoAck:
      onMemberRecords(data);
      return;
    case pb::ZProto_TypeSessionEvent:
      onSessionEvent(result);
      return;
    case pb::ZProto_TypeSessionOnlineCountAck:
      withView([](RoomView& v) { v.refreshOnlineCount(); });
      return;
    case pb::ZProto_TypeSessionUserRoleChanged:
      onRoleChanged(data);
      return;
    case pb::ZProto_TypeSessionUserCapabilityChanged:
    case pb::ZProto_TypeSessionTextLimitModeChanged:
      for (const auto& item : data) {
        const auto* record = std::any_cast<std::shared_ptr<DBTSubchannel>>(&item);
        if (record && *record && (*record)->sid == channel_->currentSid()) {
          withView([](RoomView& v) { v.refreshSubViews(); });
          break;
        }
      }
      return;
    case pb::ZProto_TypeUpdateIgnorePushAck:
      return;
    case pb::ZProto_TypeApplicationDownLink:
      onBasketballPush(data);
      return;
    case pb::ZProto_TypeSessionUserSubsessionAck:
      onFollowAnswer(result, data);
      return;
    default:
      break;
  }
  if (uri >= pb::ZProto_TypeSessionMicqueueDisable && uri <= pb::ZProto_TypeSessionMicqueueNotify) {
    onQueueNotice(uri, data);
  } else if (uri >= pb::ZProto_TypeAppAddedNotify && uri <= pb::ZProto_TypeCardMicqueueNotify) {
    onFlowerNotice(uri, data);
  }
}

// ---- joining

void RoomController::onJoinAnswer(std::int32_t result, const BizDataArray& data) {
  Utils::consoleLog("singleChannelController ZProto_TypeJoinSessionAck");
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "ZProto_TypeJoinSessionAck 处理");
  const auto joinSid = port_->attr("macro_joinChannelSid").value_or(0);
  if (result != 0) {
    if (!joinEverSucceeded_) {
      Utils::log(LogModule::kChannel, LogLevel::kInfo, "join(firstly) channel fail, clear");
      Utils::logf(LogModule::kChannel, LogLevel::kInfo, "进入频道发生错误 {}", result);
      port_->joinChannelError(static_cast<std::int32_t>(joinSid), result);
      channel_->setAsid(0);
      channel_->setTopSid(0);
      channel_->setCurrentSid(0);
      nav_->loginFail(result);
    } else {
      Utils::log(LogModule::kChannel, LogLevel::kInfo, "join(non-1st) channel fail, retry re-join");
      std::weak_ptr<RoomNavigation> nav = nav_;
      port_->performAfter(kReJoinTask, kReJoinDelay, [nav] {
        if (auto n = nav.lock()) n->reLoginChannel();
      });
    }
    return;
  }
  const auto topSid = channel_->topSid();
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "join succ, self={}", static_cast<const void*>(this));
  joinEverSucceeded_ = true;
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "成功进入频道 sid = {}", topSid);
  Utils::logf(LogModule::kChannel, LogLevel::kInfo,
              "assign MUser's NewJoinChannel_topSid={} (in SingleChannelController::BizNotificationToUI:type:data:)",
              topSid);
  port_->setAttr("NewJoinChannel_topSid", topSid);
  channel_->alreadJoinChannel();
  const int opened = port_->openChannelMedia();
  if (!flagOfShowVoice_) port_->switchAudio(false);
  if (!flagOfShowText_) port_->switchText(false);
  if (guajiFlag_) {
    port_->guaji();
    port_->sendUpdateSessionIgnorePushReq(true);
  }
  setNewGuajiTime_reLogin();
  if (opened == -1) {
    if (g_lastMediaOpenedTopSid == topSid) {
      Utils::logf(LogModule::kChannel, LogLevel::kInfo, "重复进频道，打开媒体失败 ret == {}", opened);
      channel_->addTextToMessage("没有声音？请重新进入频道试试 ！");
    } else {
      Utils::logf(LogModule::kChannel, LogLevel::kInfo, "打开媒体失败 ret = {}", opened);
      channel_->addTextToMessage("没有声音？请重新进入频道试试！");
    }
    return;
  }
  g_lastMediaOpenedTopSid = topSid;
  Utils::consoleLog(fmt::format("topsid = {}", topSid));
  const auto* ack = itemAt<pb::JoinSessionAck>(data, 0);
  const int appType = ack && ack->has_apptype() ? static_cast<int>(ack->apptype()) : 0;
  channelType_ = appType == 1 ? 1 : 0;
  isBasketballClub_ = appType == 2;
  refreshForBasketball();
  // The game is kept for the re-join after the link comes back (said in the log, as the join is).
  if (myBasketballModel_) {
    Utils::log(LogModule::kChannel, LogLevel::kInfo,
               "assign MUser's NewJoinChannel_basketballModel (in SingleChannelController::BizNotificationToUI:type:data:)");
    MUser::sharedUser()->setAttr(myBasketballModel_, "NewJoinChannel_basketballModel");
  } else {
    Utils::log(LogModule::kChannel, LogLevel::kInfo,
               "unassign MUser's NewJoinChannel_basketballModel (in SingleChannelController::BizNotificationToUI:type:data:)");
    MUser::sharedUser()->removeAttr("NewJoinChannel_basketballModel");
  }
  if (!nav_->roomShown()) nav_->pushRoom();
  port_->resetSubChannelToAudio(channel_->currentSid());
  sendJoinSuccessStatistics();
  port_->readBufferFromDisk();
  // A new join: what went unanswered under the old link is asked afresh at once.
  asks_.forgetAll();
  withView([](RoomView& v) { v.refreshListsStillLoading(); });
  // Back to the sub-channel the user was in before the link went away.
  const auto last = nav_->lastCurrentSid;
  if (isInChannel(last) && channelType_ != 1) {
    if (last != channel_->currentSid()) joinSubChannelSid(last, nav_->passwordIsRight ? lastPassword_ : std::nullopt);
  } else {
    const auto followSid = port_->attr("macro_followSid").value_or(0);
    const auto followSubSid = port_->attr("macro_followSubSid").value_or(0);
    if (followSid != 0 && (followSid == topSid || followSid == channel_->asid())) {
      clickJoinSubChannel(static_cast<std::int32_t>(followSubSid));
    }
    port_->removeAttr("macro_followSid");
    port_->removeAttr("macro_followSubSid");
  }
}

void RoomController::refreshForBasketball() {
  if (channelType_ == 1) port_->queryChannelOnlineCount(channel_->topSid());
  withView([](RoomView& v) { v.refreshForBasketball(); });
}

std::string RoomController::currentTopChannelTitle() {
  const auto top = port_->getCurrentTopChannel();
  return top ? top->title : std::string("(null)");
}

void RoomController::onSubsessionChanged(std::int32_t result) {
  if (result != 0) {
    removeSplashView();
    std::string text;
    switch (result) {
      case 1: text = "未知错误，请稍后重试"; break;
      case 3: text = "连接服务器失败，请稍后重试"; break;
      case 4: text = "子频道人数已满"; break;
      case 5: text = "没有权限访问"; break;
      default: text = "进入子频道失败"; break;
    }
    port_->showWarning(text);
    return;
  }
  const auto cur = channel_->currentSid();
  followTextSubchannel();
  // The password typed for this sub-channel was right: it is reused from now on, for the life of the
  // process (a re-join after the link came back included).
  if (isInChannel(cur)) {
    if (const auto typed = port_->textAttr(typedPasswordKey(cur))) port_->setTextAttr(correctPasswordKey(cur), *typed);
  }
  port_->stopSpeak();
  Utils::consoleLog(fmt::format("加入子频道 sid = {}", cur));
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "加入子频道 sid = {}", cur);
  Utils::logf(LogModule::kChannel, LogLevel::kInfo,
              "assign MUser's NewJoinChannel_currentSid={} (in SingleChannelController::BizNotificationToUI:type:data:)",
              cur);
  port_->setAttr("NewJoinChannel_currentSid", cur);
  if (micqueueInfo_ && micqueueInfo_->sid != cur) micqueueInfo_.reset();
  port_->queryChannelUserInfo({myUid()});
  const bool otherQueue = !micqueueInfo_ || micqueueInfo_->sid != cur;
  if (otherQueue) {
    startMuteTime_.reset();
    port_->removeMemberAndRoleBuffer();
    maixuArray_.clear();
  }
  if (nav_->lastPasswordSubChannelId == cur) nav_->passwordIsRight = true;
  withView([](RoomView& v) { v.refreshMaixuTableView(); });
  channel_->changesubChannel();
  port_->resetSubChannelToAudio(cur);
  withView([](RoomView& v) { v.refreshSubViews(); });
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "ZProto_TypeSubsessionChanged currentSid = {}", cur);
  const auto sub = port_->subchannel(cur);
  // The tree marks the sub-channel the user is in now.
  if (sub) withView([](RoomView& v) { v.refreshCurrVisableCellInSubChannel(); });
  if (!sub || !sub->title) port_->querySubChannelNames({cur});
  // The details of the sub-channel entered are asked now, whatever was asked before.
  asks_.answered(fmt::format("detail {}", cur));
  queryChannelDetail(cur);
  removeSplashView();
  const auto last = nav_->lastCurrentSid;
  if (isInChannel(last) && channelType_ != 1 && last != cur) {
    joinSubChannelSid(last, nav_->passwordIsRight ? lastPassword_ : std::nullopt);
  }
  const auto topSid = channel_->topSid();
  std::weak_ptr<RoomPort> port = port_;
  port_->performAfter("storeOnlineCount", kOnlineCountDelay, [port, topSid] {
    if (auto p = port.lock()) p->storeQueryChannelOnlineCount(topSid);
  });
  if (!port_->isSocRecording()) {
    port_->switchPrerecordOn(false);
    port_->switchPrerecordOn(true);
  }
  if (channelType_ != 1) withView([](RoomView& v) { v.showTextPage(); });
}

void RoomController::onSessionEvent(std::int32_t code) {
  // The one table of the channel events' texts, the list page's.
  const std::string text = sessionEventText(code);
  if (code == 5) {
    port_->showWarning(text);
    return;
  }
  // Keep the navigation controller: leaving drops this room.
  auto nav = nav_;
  nav->setListError(text);
  nav->leaveChannel();
  nav->popToRoot();
}

void RoomController::onRoleChanged(const BizDataArray& data) {
  bool changed = false, mine = false;
  for (const auto& item : data) {
    const auto* role = std::any_cast<std::shared_ptr<ChannelRole>>(&item);
    if (!role || !*role) continue;
    if ((*role)->uid == myUid()) mine = true;
    if (!changed && foundUidInMaixuArray((*role)->uid) >= 0) changed = true;
  }
  if (changed || mine) {
    withView([](RoomView& v) {
      v.refreshSubViews();
      v.refreshMaixuTableView();
    });
  }
}

void RoomController::onFollowAnswer(std::int32_t result, const BizDataArray& data) {
  if (result != 0) {
    Utils::logf(LogModule::kChannel, LogLevel::kError, "query user subsession error, ret={}", result);
    return;
  }
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "follow friend sub channel query ack received");
  const auto* ack = itemAt<pb::SessionUserSubsessionAck>(data, 0);
  if (!ack) return;
  const auto top = static_cast<std::int64_t>(ack->info().topsid());
  const auto sub = static_cast<std::int64_t>(ack->info().subsid());
  const auto cur = port_->attr("NewJoinChannel_topSid").value_or(0);
  if (cur == top) {
    clickJoinSubChannel(static_cast<std::int32_t>(sub));
  } else if (cur == 0) {
    port_->setAttr("macro_followSubSid", sub);
    port_->setAttr("macro_followSid", top);
  }
}

void RoomController::onFlowerNotice(std::int32_t uri, const BizDataArray& data) {
  auto& model = *flowerModel_;
  // The two requests among the flower kinds never come as notices.
  if (uri == pb::ZProto_TypeAppSubscribeReq || uri == pb::ZProto_TypeFlowerGiftReq) return;
  Utils::consoleLog(fmt::format("flower {}", UriNameUtils::getUriName(uri)));
  switch (uri) {
    case pb::ZProto_TypeAppAddedNotify:
      model.onAppAdded(channel_->currentSid());
      break;
    case pb::ZProto_TypeAppRemovedNotify:
      model.onAppRemoved();
      break;
    case pb::ZProto_TypeFlowerConfigNotify:
      model.onFlowerConfig(itemAt<pb::FlowerConfigNotify>(data, 0));
      break;
    case pb::ZProto_TypeFlowerGiftNotify:
      model.onFlowerGift();
      break;
    case pb::ZProto_TypeFlowerSyncMyData:
      model.onFlowerSyncMyData(itemAt<pb::FlowerSyncMyData>(data, 0));
      break;
    case pb::ZProto_TypeFlowerChannelConfigNotify:
      model.onFlowerChannelConfig(itemAt<pb::FlowerChannelConfigNotify>(data, 0));
      break;
    case pb::ZProto_TypeCardMicqueueNotify:
      model.onCardMicqueue(itemAt<pb::CardMicqueueNotify>(data, 0));
      break;
    default:
      return;
  }
  withView([](RoomView& v) { v.refreshFlowerView(); });
}

void RoomController::onBasketballPush(const BizDataArray& data) {
  Utils::consoleLog("flower ZProto_TypeApplicationDownLink");
  if (data.empty()) return;
  const auto* item = std::any_cast<pb::ApplicationDownLink>(&data.back());
  if (!item || item->type() != 0) return;
  // Read within fixed bounds; anything but an object (or too long, too deep) is dropped with a log line.
  const auto parsed = readRoomPush(item->pkg());
  if (!parsed) return;
  if (!myBasketballModel_) {
    Utils::log(LogModule::kChannel, LogLevel::kDebug, "room: a basketball update without a game is dropped");
    return;
  }
  const auto change = myBasketballModel_->addPushData(*parsed);
  if (!change.text && !change.score) return;
  withView([&](RoomView& v) { v.refreshBasketball(change.score); });
  if (change.score) nav_->refreshChannelBar();
}

// ---- life cycle and switches

// The recordings client is not made here: the app shell makes it at login with its ports, and a
// client made from the room would come without them (no audio, no alerts) and stay the shared one.
void RoomController::viewDidLoad() {
  trace("SingleChannelController viewDidLoad");
  port_->querySessionFace();
}

// Each appearance goes through the load's work again: it asks for the channel face, the first
// appearance too (right after the load asked).
void RoomController::viewWillAppear() {
  viewDidLoad();
  withView([](RoomView& v) { v.showGuajiView(); });
}

void RoomController::viewDidAppear(double volume) {
  if (!hasShownVolumeView_) {
    hasShownVolumeView_ = true;
    showVolumeView(volume);
  }
  // The whole refresh group, not only the queue's three clocks: the disappearance stops the
  // own-speaking and flower clocks with the others, and only a new press of the microphone button
  // or the service switching flowers on would start them again. With the queue's clocks alone, a
  // user still speaking when he comes back from a screen pushed over the room (or from another
  // tab) would keep a frozen entry of his own among the speakers: it would no longer go when his
  // voice falls silent, nor when his microphone closes. And the flowers would stop growing until
  // the service switched them on anew.
  nav_->startRefreshTimers();
}

void RoomController::showVolumeView(double volume) {
  if (volume >= kQuietVolume) return;
  removeVolumeView();
  volumeShown_ = true;
  withView([volume](RoomView& v) { v.showVolumeOverlay(volume); });
  // It goes after two seconds, or at once when the volume is changed.
  std::weak_ptr<RoomController> self = weak_from_this();
  port_->performAfter("removeVolumeView", kVolumeOverlaySeconds, [self] {
    if (auto room = self.lock()) room->removeVolumeView();
  });
  const int listening = port_->watchOutputVolume([self] {
    if (auto room = self.lock()) room->removeVolumeView();
  });
  // The overlay stays up either way: it still goes after its two seconds.
  if (listening != 0) {
    Utils::consoleLog(fmt::format(
        "AudioSessionAddPropertyListener kAudioSessionProperty_CurrentHardwareOutputVolume 错误 result = {}", listening));
  }
}

void RoomController::addSplashText(const std::optional<std::string>& text) {
  removeSplashView();
  withView([&text](RoomView& v) { v.showSplash(text); });
}

void RoomController::removeSplashView() {
  withView([](RoomView& v) { v.removeSplash(); });
}

void RoomController::viewDidDisappear() {
  withView([](RoomView& v) { v.hideGuajiView(); });
  nav_->releaseRefreshTimers();
}

void RoomController::removeVolumeView() {
  if (!volumeShown_) return;
  volumeShown_ = false;
  port_->cancelPerform("removeVolumeView");
  port_->stopWatchingOutputVolume();
  withView([](RoomView& v) { v.removeVolumeOverlay(); });
}

void RoomController::clickOnVoice(bool on) {
  flagOfShowVoice_ = on;
  port_->switchAudio(on);
}

void RoomController::clickOnText(bool on) {
  // The switch writes its own notice line into the public text, and that line is shown only while
  // the text flag is set: turning on sets the flag first, turning off clears it after the switch.
  if (on) {
    flagOfShowText_ = true;
    port_->switchText(true);
  } else {
    port_->switchText(false);
    flagOfShowText_ = false;
  }
}

void RoomController::restoreVoiceAndText() {
  port_->switchText(flagOfShowText_);
  port_->switchAudio(flagOfShowVoice_);
}

void RoomController::setNewGuajiTime_reLogin() {
  if (startOffline_ >= 2 && guajiTime_ >= 2) {
    const auto off = port_->nowSeconds() - startOffline_;
    startOffline_ = 0;
    guajiTime_ += off;
    nav_->refreshGuaji();
  }
}

void RoomController::sendJoinSuccessStatistics() {
  const auto sid = port_->attr("macro_joinChannelSid");
  const auto ip = port_->mediaFrontIp();
  // The media proxy logs in on its own thread and may answer after the join does: the statistic
  // then waits for its address instead of being lost.
  joinStatisticAwaitsMedia_ = sid && ip.empty();
  if (!sid || ip.empty()) return;
  const auto start = port_->attr("macro_startJoinChannelDate");
  const std::int64_t ms = start ? static_cast<std::int32_t>(port_->uptimeMs() - *start) : 0;
  const auto category = port_->attr("macro_channelCategoryString").value_or(0);
  port_->joinChannelStatistic(ip, static_cast<std::int32_t>(*sid), ms, static_cast<std::int32_t>(category));
  port_->removeAttr("macro_joinChannelSid");
}

void RoomController::mediaAddressKnown() {
  if (joinStatisticAwaitsMedia_) sendJoinSuccessStatistics();
}

// ---- idle mode

void RoomController::enterGuaji() {
  if (guajiFlag_) return;
  guajiFlag_ = true;
  port_->switchPrerecordOn(false);
  guajiTime_ = port_->nowSeconds();
  startOffline_ = 0;
  withView([](RoomView& v) { v.closeKeyboard(); });
  port_->channelBeginGuaJi(channel_->topSid(),
                           static_cast<std::int32_t>(port_->attr("macro_channelCategoryString").value_or(0)));
  port_->guaji();
  port_->sendUpdateSessionIgnorePushReq(true);
  nav_->popToRoot();
  nav_->releaseRefreshTimers();
}

void RoomController::clickCancelGuaji() {
  if (!guajiFlag_) return;
  const auto d = port_->nowSeconds() - guajiTime_;
  if (guajiTime_ > 1) port_->channelExitGuaJi(channel_->topSid(), d);
  channel_->minusGuajiTimeLong(d);
  guajiFlag_ = false;
  port_->switchPrerecordOn(true);
  port_->cancelGuaji();
  restoreVoiceAndText();
  guajiTime_ = 0;
  withView([](RoomView& v) { v.removeGuajiCover(); });
  nav_->stopGuajiTimer();
  nav_->startRefreshTimers();
  port_->sendUpdateSessionIgnorePushReq(false);
}

void RoomController::quitChannel() {
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "clear MUser's NewJoinChannel_XXX (in NewSingleChannelMenuView::onClickQuitButton:)");
  for (const char* key : {"NewJoinChannel_topSid", "NewJoinChannel_currentSid", "NewJoinChannel_basketballModel"}) {
    port_->removeAttr(key);
  }
  channel_->sendUsedTimeInChannel();
  joinStatisticAwaitsMedia_ = false;
  // The navigation may drop this room while leaving.
  const auto keep = shared_from_this();
  nav_->resetAllChannelSid();
  // Channel 1 is left like any other channel. Leaving only above 1 kept a user who quit channel 1
  // in it: its voice went on and the bar still named it after the room said goodbye.
  if (isInChannel(channel_->topSid())) nav_->leaveChannel();
  nav_->popToRoot();
}

std::string RoomController::idleClockText(std::int64_t now, bool signedIn) {
  if (signedIn) return guajiText(now - guajiTime_);
  if (startOffline_ < 1) startOffline_ = now;
  return "目前处于离线状态";
}

std::string RoomController::guajiText(std::int64_t seconds) {
  // A wall clock set back during idle mode would show a negative count: it reads 0 seconds.
  if (seconds < 0) seconds = 0;
  if (seconds < 60) return fmt::format("{}秒", seconds);
  if (seconds < 3600) return fmt::format("{}分钟", seconds / 60);
  return fmt::format("{}小时{}分钟", seconds / 3600, seconds % 3600 / 60);
}

}  // namespace zorva::channel
