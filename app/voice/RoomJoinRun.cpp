#include "app/voice/RoomJoinRun.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "channel/controller/StandardRoomPort.h"
#include "channel/model/CurrentChannelInfo.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/RunLoop.h"
#include "service/biz/DemoSession.h"
#include "service/biz/ImBiz.h"
#include "service/biz/ImBizNetBridge.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "app/delegate/ProgramPorts.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "store/channel/MemberRoleBuffer.h"

namespace zorva::app {
namespace {

// The navigation controller of a run without screens: it notes what the room asks of it. The
// run has no channel list, no idle mode (no menu to enter it) and no screens whose clocks would
// redraw them, so those operations have nothing to act on here.
class RunNavigation : public channel::RoomNavigation {
 public:
  bool roomShown() override { return shown; }
  void pushRoom() override { shown = true; }
  void popToRoot() override { shown = false; }
  // A re-join after a failed one: the run's channel again.
  void reLoginChannel() override {
    Utils::log(LogModule::kChannel, LogLevel::kInfo, "room: joining the channel again");
    if (rejoin) rejoin();
  }
  void leaveChannel() override { left = true; }
  void loginFail(int code) override { failed = code; }
  void setListError(const std::string& text) override {
    Utils::logf(LogModule::kChannel, LogLevel::kWarning, "room: left the channel: {}", text);
  }
  void refreshGuaji() override {}
  void startGuajiTimer(double) override {}
  void stopGuajiTimer() override {}
  void startRefreshTimers() override {}
  void releaseRefreshTimers() override {}
  // The run's own entry is left out of the speakers it reports, so no clock keeps it there.
  void startSelfSpeakTimer() override {}
  void stopSelfSpeakTimer() override {}
  // The run has no give-flower button whose bubble the flowers' clock would redraw.
  void startFlowerTimer() override {}
  void resetAllChannelSid() override { forgetReJoin(); }
  void setNewMikeBaby(const std::string& name) override {
    Utils::logf(LogModule::kChannel, LogLevel::kInfo, "room: {} has the microphone", name);
  }
  // The run shows no channel bar; a game's score reaches its log through the room's pushes.
  void refreshChannelBar() override {}
  bool shown = false, left = false;
  std::optional<int> failed;
  std::function<void()> rejoin;
};

// The join answer and the member list of the current sub-channel, as they arrive.
class RunListener : public ImBizNotificationToUIDelegate {
 public:
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override {
    if (uri == pb::ZProto_TypeJoinSessionAck) joinAnswer = result;
    if (uri != pb::ZProto_TypeSubsessionUserListAck || result < 1) return;
    members.clear();
    for (const auto& item : data) {
      if (const auto* m = std::any_cast<std::shared_ptr<ChannelMember>>(&item); m && *m) {
        members.push_back(fmt::format("{} ({})", (*m)->nickname, (*m)->uid));
      }
    }
  }
  std::optional<std::int32_t> joinAnswer;
  std::vector<std::string> members;
};

std::string nameOf(std::uint32_t uid) {
  const auto store = DBCenter::installed();
  const auto member = store ? store->members().GetMemberByUid(static_cast<std::int32_t>(uid)) : nullptr;
  return member ? fmt::format("{} ({})", member->nickname, uid) : fmt::format("{}", uid);
}

}  // namespace

RoomJoinResult runRoomJoin(RunLoop& mainLoop, const std::string& address, std::uint16_t port,
                           const RoomJoinOptions& options) {
  RoomJoinResult result;
  auto store = DBCenter::ShareDBCenter();
  const bool guest = options.account.empty();
  // A guest has the store the window's guest has; an account its own, under the name the login
  // answer opens (an account named "guest" is not the guest).
  const auto file = guest ? std::optional<std::string>(DBCenter::kGuestName) : DBCenter::AccountFileNameFor(options.account);
  if (!file || !store->InitAndCopyDBFile(DBCenter::kTemplateName, *file)) {
    Utils::log(LogModule::kLogin, LogLevel::kError, "cannot open the account's database");
    return result;
  }
  auto biz = std::make_shared<ImBiz>(mainLoop);
  ImBiz::setShared(biz);
  // The store reads the channel model and asks the service as in the window (no buddy cache here).
  auto storePort = std::make_shared<ProgramStorePort>(biz, nullptr);
  store->setPort(storePort);
  DBMyInfo::ShareDBCenter()->setPort(storePort);
  auto bridge = installFixedAddressBridge(*biz, address, port);
  auto channel = channel::CurrentChannelInfo::sharePtr();
  IncomingServices services;
  services.channel = channel;
  biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, services));
  auto listener = std::make_shared<RunListener>();
  biz->addProtocolListener(listener, {pb::ZProto_TypeJoinSessionAck, pb::ZProto_TypeSubsessionUserListAck});

  if (guest) {
    biz->login("guest", std::nullopt);
  } else {
    biz->login(options.account, options.password);
  }
  result.signedIn = mainLoop.runUntil([&] { return biz->state.loginedSuccess; }, options.bound);
  if (!result.signedIn) {
    Utils::log(LogModule::kLogin, LogLevel::kError, "room: could not sign in");
    ImBiz::setShared(nullptr);
    return result;
  }
  result.uid = static_cast<std::uint32_t>(DBMyInfo::ShareDBCenter()->uid());
  auto voice = VoiceStartup::start(options.voice);

  auto nav = std::make_shared<RunNavigation>();
  nav->rejoin = [&biz, &options] { biz->joinChannel(static_cast<std::int32_t>(options.channel)); };
  auto room = std::make_shared<channel::RoomController>(
      channel::makeStandardRoomPort(voice ? &voice->audio() : nullptr), channel, nav);
  {
    channel::InstalledRoom installed(room);
    Utils::logf(LogModule::kChannel, LogLevel::kInfo, "room: user {} joining channel {}", result.uid, options.channel);
    biz->joinChannel(static_cast<std::int32_t>(options.channel));
    mainLoop.runUntil([&] { return listener->joinAnswer.has_value(); }, options.bound);
    result.joined = listener->joinAnswer == 0 && room->joinEverSucceeded();
    if (result.joined) {
      room->viewDidLoad();
      room->getCurrentSubChannelArray();
      room->getCurrentMajiaList();
      if (options.inRoom) options.inRoom(*room);
      std::set<std::uint32_t> heard;
      bool queued = false, speaking = false;
      const auto started = std::chrono::steady_clock::now();
      std::chrono::steady_clock::time_point spokeAt{};
      mainLoop.runUntil(
          [&] {
            const auto now = std::chrono::steady_clock::now();
            if (auto* facade = channel::AudioMiddleBiz::shareObj().get()) {
              for (const auto uid : facade->getAllCurrentMikeUid(static_cast<std::uint32_t>(channel->currentSid()))) {
                if (uid != result.uid) heard.insert(uid);
              }
            }
            if (options.speak.count() > 0) {
              if (!queued && room->getMicQueueStatus() == 0) {
                room->clickQueue();
                queued = true;
              }
              if (queued && !speaking && !result.gotTurn && room->selfIsFirstInMaixuArray()) {
                result.gotTurn = true;
                speaking = room->port().startSpeak();
                spokeAt = now;
                Utils::logf(LogModule::kChannel, LogLevel::kInfo, "room: the microphone is ours for {} s",
                            options.speak.count());
              }
              const auto left = room->turnSecondsLeft();
              if (speaking && (now - spokeAt >= options.speak || (left && *left <= 0))) {
                room->port().stopSpeak();
                speaking = false;
                result.spokeSeconds = std::chrono::duration<double>(now - spokeAt).count();
                room->clickQueue();  // leaves the queue
              }
            }
            if (nav->left) return true;
            if (now - started < options.stay) return false;
            // Speaking was asked and the turn is still to come or under way: stay, within the bound.
            const bool turnPending = options.speak.count() > 0 && (!result.gotTurn || speaking);
            return !(options.untilTurn && turnPending && now - started < options.turnBound);
          },
          (options.untilTurn ? std::max(options.stay, options.turnBound) : options.stay) + options.bound);
      result.queued = queued;
      result.roomSeconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
      if (queued && !result.gotTurn) result.aheadInQueue = room->foundUidInMaixuArray(static_cast<std::int32_t>(result.uid));
      if (speaking) {
        room->port().stopSpeak();
        result.spokeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - spokeAt).count();
      }
      for (const auto uid : heard) result.speakers.push_back(nameOf(uid));
      result.members = listener->members;
      if (const auto* lines = room->getTextAry()) {
        for (const auto& line : *lines) {
          if (line.category != TextInPubType::kSpoken) continue;
          result.textLines.push_back(fmt::format("{}: {}", line.name.value_or(std::to_string(line.uid)), line.content));
        }
      }
      if (voice) result.framesPlayed = static_cast<std::int64_t>(voice->engine().speaker_frames_played());
      if (auto facade = channel::AudioMiddleBiz::shareObj()) facade->leaveChannelInMedia(media::kStubVoiceChannel);
      biz->leaveChannel(static_cast<std::int32_t>(options.channel));
      channel->Reset();  // the ids, media servers and sub-channel passwords of the channel left
    } else {
      Utils::logf(LogModule::kChannel, LogLevel::kError, "room: channel {} was not joined ({})", options.channel,
                  listener->joinAnswer ? fmt::format("answer {}", *listener->joinAnswer) : std::string("no answer"));
    }
  }
  biz->logout();
  mainLoop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
  mainLoop.runUntilIdle();
  ImBiz::setShared(nullptr);
  return result;
}

}  // namespace zorva::app
