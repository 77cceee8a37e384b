#include "channel/controller/StandardRoomPort.h"

#include <any>
#include <chrono>

#include "channel/media/AudioMiddleBiz.h"
#include "foundation/device/MilliSecondClass.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "media/client/AudioMgr.h"
#include "platform/RunLoop.h"
#include "platform/Value.h"
#include "platform/ui/Toaster.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/MUser.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"
#include "store/channel/ChannelDirectory.h"
#include "store/accounts/DBMyInfo.h"
#include "store/channel/MemberRoleBuffer.h"
#include "store/channel/SubChannelBuffer.h"

namespace zorva::channel {
namespace {

std::optional<std::int64_t> numberOf(const std::any& value) {
  if (const auto* i = std::any_cast<std::int32_t>(&value)) return *i;
  if (const auto* l = std::any_cast<std::int64_t>(&value)) return *l;
  if (const auto* u = std::any_cast<std::uint64_t>(&value)) return static_cast<std::int64_t>(*u);
  // What the store writes (the online counts) is a dynamic value.
  if (const auto* v = std::any_cast<Value>(&value)) {
    if (v->is_number_integer()) return v->get<std::int64_t>();
    return std::nullopt;
  }
  if (const auto* s = std::any_cast<std::string>(&value)) {
    try {
      return std::stoll(*s);
    } catch (...) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

class StandardRoomPort final : public RoomPort {
 public:
  explicit StandardRoomPort(media::AudioMgr* audio) : audio_(audio) {}
  ~StandardRoomPort() override {
    stopWatchingOutputVolume();
    if (RunLoop* loop = RunLoop::main()) loop->cancel(this);
  }

  static std::shared_ptr<ImBiz> biz() { return ImBiz::shareImBiz(); }
  static std::shared_ptr<DBCenter> store() { return DBCenter::installed(); }

  bool loginedSuccess() override { return biz()->state.loginedSuccess; }
  bool isGuestLogin() override { return biz()->state.is_guest; }
  std::int32_t myUid() override { return DBMyInfo::ShareDBCenter()->uid(); }
  void querySessionFace() override { biz()->querySessionFace(); }
  void changeSubChannel(std::int32_t sid, const std::optional<std::string>& password) override {
    biz()->changeSubChannel(sid, password);
  }
  void queryAllSubChannels() override { biz()->queryAllSubChannels(); }
  void querySubChannelNames(const std::vector<std::int32_t>& sids) override { biz()->querySubChannelNames(sids); }
  void querySubChannelDetail(std::int32_t sid) override { biz()->querySubChannelDetail(sid); }
  void querySubChannelUserList(std::int32_t sid) override { biz()->querySubChannelUserList(sid); }
  void queryChannelUserInfo(const std::vector<std::int32_t>& uids) override { biz()->queryChannelUserInfo(uids); }
  void queryChannelOnlineCount(std::int32_t topSid) override { biz()->queryChannelOnlineCount(topSid); }
  void sendUpdateSessionIgnorePushReq(bool ignore) override { biz()->sendUpdateSessionIgnorePushReq(ignore); }
  void joinMicQueue(std::int32_t sid) override { biz()->joinMicQueu(sid); }
  void leaveMicQueue(std::int32_t sid) override { biz()->leaveMicQueu(sid); }

  std::shared_ptr<ChannelMember> memberOf(std::int32_t uid) override {
    const auto s = store();
    return s ? s->members().GetMemberByUid(uid) : nullptr;
  }
  std::shared_ptr<ChannelRole> roleOf(std::int32_t uid) override {
    const auto s = store();
    return s ? s->members().GetRoleByUid(uid) : nullptr;
  }
  std::shared_ptr<DBTSubchannel> subchannel(std::int32_t sid) override {
    const auto s = store();
    return s ? s->subChannels().GetSubchannel(sid) : nullptr;
  }
  std::optional<DBTChannel> getCurrentTopChannel() override {
    const auto s = store();
    return s ? s->channelDirectory().getCurrentTopChannel() : std::nullopt;
  }
  std::int32_t effectiveRole(const ChannelRole* role, std::int32_t sid) override {
    return ChannelRoleClass::getMyChannelRoleInSid(sid, role, DBMyInfo::sharedUid());
  }
  std::int32_t subChannelGetState() override {
    const auto s = store();
    return s ? s->subChannels().getSubChannelGetState() : 0;
  }
  std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> subChannelArray(std::int32_t topSid) override {
    const auto s = store();
    if (!s) return std::nullopt;
    return s->subChannels().getSubChannelArray(topSid);
  }
  std::vector<std::int32_t> subChannelsWithoutNames() override {
    const auto s = store();
    return s ? s->subChannels().getAllSubChannelNum() : std::vector<std::int32_t>{};
  }
  bool hasMemberList(std::int32_t sid) override {
    const auto s = store();
    if (!s) return false;
    // Any list the service gave counts, an empty one too: it is the answer, and the room asks
    // again only while the store holds nothing for the sub-channel.
    const auto lists = s->members().getMemberAndRoleWithSid(sid);
    return lists && (lists->memberList || lists->roleList);
  }
  void removeMemberAndRoleBuffer() override {
    if (const auto s = store()) {
      s->members().removeMemberAndRoleBuffer();
      s->members().initMemberAndRoleBuffer();
    }
  }
  void readBufferFromDisk() override {
    if (const auto s = store()) s->subChannels().readBufferFromDisk();
  }
  void storeQueryChannelOnlineCount(std::int32_t topSid) override {
    if (const auto s = store()) s->subChannels().queryChannelOnlineCount(topSid);
  }

  static std::shared_ptr<AudioMiddleBiz> facade() { return AudioMiddleBiz::shareObj(); }
  int openChannelMedia() override {
    const auto f = facade();
    return f ? f->callOpenCurrentChannelMediaServer() : -1;
  }
  void switchAudio(bool on) override {
    if (const auto f = facade()) f->switchAudio(on);
  }
  void switchText(bool on) override {
    if (const auto f = facade()) f->switchText(on);
  }
  void guaji() override {
    if (const auto f = facade()) f->guaji();
  }
  void cancelGuaji() override {
    if (const auto f = facade()) f->cancelGuaji();
  }
  void resetSubChannelToAudio(std::int32_t sid) override {
    if (const auto f = facade()) f->resetSubChannelToAudio(static_cast<std::uint32_t>(sid));
  }
  bool startSpeak() override {
    const auto f = facade();
    return f && f->startSpeak(8);
  }
  void stopSpeak() override {
    if (const auto f = facade()) f->stopSpeak(f->activeStub());
  }
  bool speaking() override {
    const auto f = facade();
    return f && f->getSpeakingState();
  }
  bool voiceDetected() override {
    const auto f = facade();
    return f && f->isUserSpeaking();
  }
  bool channelVoiceTurnedOff() override {
    const auto f = facade();
    return f && f->hasTurnOffChannelVoice();
  }
  std::string mediaFrontIp() override {
    const auto f = facade();
    return f ? f->mediaFrontIp() : std::string();
  }
  bool isSocRecording() override { return audio_ && audio_->isSocRecording(); }
  void switchPrerecordOn(bool on) override {
    if (audio_) audio_->switchPrerecordOn(on);
  }

  void joinChannelStatistic(const std::string& ip, std::int32_t sid, std::int64_t ms, std::int32_t category) override {
    HttpStatisticUtil::Share()->joinChannel(ip, sid, ms, category);
  }
  void joinChannelError(std::int32_t sid, std::int32_t code) override {
    HttpStatisticUtil::Share()->joinChannelError(sid, code);
  }
  void channelBeginGuaJi(std::int32_t topSid, std::int32_t category) override {
    HttpStatisticUtil::Share()->channelBeginGuaJi(topSid, -1, category);
  }
  void channelExitGuaJi(std::int32_t topSid, std::int64_t seconds) override {
    HttpStatisticUtil::Share()->channelExitGuaJi(topSid, seconds);
  }

  std::optional<std::int64_t> attr(const std::string& key) override {
    const auto value = MUser::sharedUser()->attr(key);
    return value ? numberOf(*value) : std::nullopt;
  }
  void setAttr(const std::string& key, std::int64_t value) override { MUser::sharedUser()->setAttr(value, key); }
  std::optional<std::string> textAttr(const std::string& key) override {
    const auto value = MUser::sharedUser()->attr(key);
    const auto* text = value ? std::any_cast<std::string>(&*value) : nullptr;
    return text ? std::optional(*text) : std::nullopt;
  }
  void setTextAttr(const std::string& key, const std::string& value) override {
    MUser::sharedUser()->setAttr(value, key);
  }
  void removeAttr(const std::string& key) override { MUser::sharedUser()->removeAttr(key); }
  bool joinCancelled() override { return MUser::sharedUser()->attr("clickCancelJoinChannelButton").has_value(); }

  void performAfter(const std::string& name, double seconds, std::function<void()> work) override {
    RunLoop* loop = RunLoop::main();
    if (!loop) return;
    loop->cancel(this, name);
    loop->performAfter(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)), std::move(work),
                       this, name);
  }
  void cancelPerform(const std::string& name) override {
    if (RunLoop* loop = RunLoop::main()) loop->cancel(this, name);
  }
  int watchOutputVolume(std::function<void()> changed) override {
    stopWatchingOutputVolume();
    const auto f = facade();
    if (!f) return -1;
    // The session tells of a change on the thread that makes it; the room hears of it on the main loop.
    volumeWatch_ = f->addOutputVolumeListener([this, changed = std::move(changed)] {
      performAfter("outputVolumeChanged", 0, changed);
    });
    volumeFacade_ = f;
    return volumeWatch_ != 0 ? 0 : -1;
  }
  void stopWatchingOutputVolume() override {
    if (const auto f = volumeFacade_.lock()) f->removeOutputVolumeListener(volumeWatch_);
    volumeFacade_.reset();
    volumeWatch_ = 0;
    cancelPerform("outputVolumeChanged");
  }
  std::int64_t nowSeconds() override {
    const RunLoop* loop = RunLoop::main();
    const auto wall = loop ? loop->clock()->wallNow() : Clock::system()->wallNow();
    return std::chrono::duration_cast<std::chrono::seconds>(wall.time_since_epoch()).count();
  }
  std::int64_t uptimeMs() override {
    const RunLoop* loop = RunLoop::main();
    const auto now = loop ? loop->clock()->now() : Clock::system()->now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  }
  void showWarning(const std::string& text) override { ui::Toaster::showWarning(text); }

 private:
  media::AudioMgr* audio_;
  std::weak_ptr<AudioMiddleBiz> volumeFacade_;
  int volumeWatch_ = 0;
};

}  // namespace

// The facade's view of the room.
class MediaRoomPortBridge final : public MediaRoomPort {
 public:
  explicit MediaRoomPortBridge(std::weak_ptr<RoomController> room) : room_(std::move(room)) {}
  void removeSpeakingUserStateInMaixu() override {
    if (auto r = room_.lock()) r->removeSpeakingUserStateInMaixu();
  }
  bool guajiFlag() override {
    auto r = room_.lock();
    return r && r->guajiFlag();
  }
  bool flagOfShowVoice() override {
    auto r = room_.lock();
    return !r || r->flagOfShowVoice();
  }
  bool flagOfShowText() override {
    auto r = room_.lock();
    return !r || r->flagOfShowText();
  }
  // The room's voice was switched: the channel bar under the list draws the room again.
  void setNewMikeBaby(int) override {
    if (auto r = room_.lock()) r->nav().setNewMikeBaby(r->currMikeBabyName());
  }
  void loginChannelAudioFail(int code) override {
    Utils::logf(LogModule::kChannel, LogLevel::kInfo, "loginChannelAudioFail {}", code);
  }
  void loginFail(int code) override {
    if (auto r = room_.lock()) r->nav().loginFail(code);
  }
  void mediaAddressKnown() override {
    if (auto r = room_.lock()) r->mediaAddressKnown();
  }

 private:
  std::weak_ptr<RoomController> room_;
};

std::shared_ptr<RoomPort> makeStandardRoomPort(media::AudioMgr* audio) {
  return std::make_shared<StandardRoomPort>(audio);
}

InstalledRoom::InstalledRoom(std::shared_ptr<RoomController> room)
    : room_(std::move(room)), media_(std::make_shared<MediaRoomPortBridge>(room_)) {
  const auto biz = ImBiz::shareImBiz();
  const auto& uris = RoomController::listenedUris();
  for (const auto uri : uris) biz->addProtocolListener(room_, {uri});
  if (const auto f = AudioMiddleBiz::shareObj()) f->setRoom(media_);
  std::weak_ptr<RoomController> weak = room_;
  auto& hooks = ChannelModelHooks::shared();
  hooks.addNewTextInPub = [weak](const TextInPubType& line) {
    if (auto r = weak.lock()) r->pubTextFromServer(line);
  };
  hooks.room = [weak]() -> std::optional<RoomState> {
    auto r = weak.lock();
    if (!r) return std::nullopt;
    RoomState state;
    state.channelType = r->channelType();
    state.selfIsFirstInMaixuArray = r->selfIsFirstInMaixuArray();
    state.guajiTime = r->guajiTime();
    state.startOffline = r->startOffline();
    return state;
  };
  hooks.sendText = [](const std::string& text) {
    const auto f = AudioMiddleBiz::shareObj();
    return f && f->sendText(text);
  };
  MUser::sharedUser()->setAttr(std::any(room_), "SingleChannelController_obj");
  // The channel grid, shown again while the user is in this channel, scrolls once.
  MUser::sharedUser()->setAttr(std::any(), "9grid_should_setNewOffset");
}

InstalledRoom::~InstalledRoom() {
  ImBiz::shareImBiz()->removeListener(room_.get());
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "removeListener singleChannelController");
  auto& hooks = ChannelModelHooks::shared();
  hooks.addNewTextInPub = nullptr;
  hooks.room = nullptr;
  hooks.sendText = nullptr;
  if (const auto f = AudioMiddleBiz::shareObj()) f->setRoom({});
  MUser::sharedUser()->removeAttr("SingleChannelController_obj");
}

}  // namespace zorva::channel
