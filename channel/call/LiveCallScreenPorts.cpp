// The call screen's ports over the real objects: the media facade, the audio manager it was given,
// the messaging core, the store, the navigation facade and the statistics.
#include <atomic>
#include <filesystem>

#include "channel/call/CallScreenPorts.h"
#include "channel/media/AudioMiddleBiz.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/ports/SystemServicesPort.h"
#include "media/client/AudioMgr.h"
#include "media/client/MediaStubs.h"
#include "platform/Files.h"
#include "platform/ui/Toaster.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::channel {

namespace {

std::atomic<media::AudioMgr*> g_callAudio{nullptr};

class LiveCallScreenPorts : public CallScreenPorts {
 public:
  // A call, coming in or going out, takes the sound device over while its screen is open.
  LiveCallScreenPorts(media::AudioMgr* audio, CallPeerStatusLookup peerStatus)
      : given_(audio), interrupted_(this->audio()), peerStatus_(std::move(peerStatus)) {
    if (interrupted_) interrupted_->beginInterruption();
  }
  ~LiveCallScreenPorts() override {
    // The audio manager is taken out of the slot before it goes.
    if (interrupted_ && audio() == interrupted_) interrupted_->endInterruption();
  }

  std::shared_ptr<AudioMiddleBiz> facade() { return AudioMiddleBiz::shareObj(); }

  bool speaking() override {
    auto f = facade();
    return f && f->getSpeakingState();
  }
  bool startSpeak(int quality) override {
    auto f = facade();
    return f && f->startSpeak(quality);
  }
  void stopSpeak() override {
    if (auto f = facade()) f->stopSpeak(media::kStubCall);
  }
  void setMicOpenedByPhoneCall(bool on) override {
    if (auto f = facade()) f->setMicOpenedByPhoneCall(on);
  }
  void acceptCallMedia() override {
    if (auto f = facade()) f->acceptPhoneCall();
  }
  void turnOffChannelVoice() override {
    if (auto f = facade()) f->turnOffChannelVoiceBy1on1();
  }
  bool isCallTargetStillOnline() override {
    auto f = facade();
    return !f || f->isCallTargetStillOnline();
  }
  std::int64_t callBytesSinceLast() override {
    auto f = facade();
    return f ? f->getByteOfAudioTextStream(false) : 0;
  }
  int callStrength() override {
    auto f = facade();
    return f ? f->getPhoneCallStrength() : 3;
  }
  int callRttc() override {
    auto f = facade();
    return f ? f->getCallRttc() : 0;
  }
  int callRtt() override {
    auto f = facade();
    return f ? f->getCallRtt() : 0;
  }
  int callLac() override {
    auto f = facade();
    return f ? f->getCallLac() : 0;
  }
  std::string mediaFrontIp() override {
    auto f = facade();
    return f ? f->mediaFrontIp() : std::string();
  }
  void switchOuterSpeakerOn(bool on) override {
    if (auto f = facade()) f->switchOuterSpeakerOn(on);
  }

  media::AudioMgr* audio() const { return given_ ? given_ : g_callAudio.load(); }
  bool headsetPluggedIn() override {
    auto* a = audio();
    return a && a->isHeadsetPluggedIn();
  }
  void playRingTone(const std::string& name, int loops) override {
    if (auto* a = audio()) a->playRingTone(name, "wav", loops);
  }
  void stopRingTone() override {
    if (auto* a = audio()) a->stopPlayRingTone();
  }
  void ringOnce() override {
    if (const auto services = SystemServicesPort::shared()) {
      const auto sound = AppFolders::shared().resource("incomingcall.wav");
      if (!sound.empty()) services->playSystemSound(sound);
    }
    Utils::playVibrate();
  }
  void setProximityMonitoring(bool) override {}  // a desktop has no proximity sensor
  void toast(const std::string& text) override { ui::Toaster::showWarning(text); }

  CallPeer peer(std::int32_t uid) override {
    CallPeer peer;
    if (auto row = DBCenter::ShareDBCenter()->GetUserByUid(uid)) {
      peer.name = row->remark.empty() ? row->nickname : row->remark;
      peer.gender = row->gender;
      // The portrait the lists show: the file recorded for it, else the picture fetched from its
      // address (the lists keep that one without recording it).
      std::error_code error;
      if (!row->portraitFile.empty() && std::filesystem::is_regular_file(row->portraitFile, error)) {
        peer.portrait = row->portraitFile;
      } else if (const auto fetched = row->portraitUrl.empty() ? std::nullopt : Utils::getLocalImageFilePath(row->portraitUrl);
                 fetched && std::filesystem::is_regular_file(*fetched, error)) {
        peer.portrait = fetched->string();
      }
    }
    // The network line, the upload quality and the call's statistic read the peer's presence.
    if (peerStatus_) peer.status = peerStatus_(uid);
    return peer;
  }
  std::shared_ptr<void> fetchPortrait(std::int32_t uid, std::function<void(const std::string&)> arrived) override {
    auto core = biz();
    if (!core) return nullptr;
    DBTUser user;
    user.uid = uid;
    if (auto row = DBCenter::ShareDBCenter()->GetUserByUid(uid)) user = *row;
    // Hears the fetcher's portrait (and that of any other fetcher of the user, the buddy list's).
    struct Request : DBTUser_UI_Delegate {
      ~Request() override { DBTUserUIRegistry::shared().removeDelegate(this); }
      void portraitFetched(DBTUser_UI& fetched) override {
        if (fetched.iconImage) arrived(*fetched.iconImage);
      }
      std::function<void(const std::string&)> arrived;
      std::shared_ptr<DBTUser_UI> fetcher;
    };
    auto request = std::make_shared<Request>();
    request->arrived = std::move(arrived);
    request->fetcher = DBTUser_UI::getDBTUser_UI(std::move(user), std::nullopt, *core);
    // As the profile asks: the portrait's address from the service, then its picture.
    request->fetcher->startFetchUserInfo(request, false, false, true, true, false);
    return request;
  }
  std::int32_t myUid() override { return DBMyInfo::ShareDBCenter()->uid(); }
  std::int32_t netMediaType() override {
    auto b = ImBiz::shareImBiz();
    return b ? b->state.netMediaType : 0;
  }
  std::shared_ptr<ImBiz> biz() override { return ImBiz::shareImBiz(); }
  void cancelCall(std::int32_t uid, std::int32_t reason) override {
    if (auto b = biz()) b->Session1On1CancelReq(uid, reason);
  }
  void lastLogoutQuery(std::int32_t uid) override {
    if (auto b = biz()) b->LastLogoutQueryReq({uid});
  }
  void addLocalMessage(const std::string& text, std::int32_t conversation, std::int32_t from, std::int32_t to,
                       std::int32_t state) override {
    if (auto b = biz()) b->addLocalMessage(text, conversation, from, to, state);
  }
  void refreshUnreadCount(std::int32_t uid) override {
    auto store = DBCenter::ShareDBCenter();
    store->UpdateUnreadMsgCount(store->GetUnreadMsgCountForUser(uid), uid);
  }
  void addUserToRecentGroup(std::int32_t uid, std::int32_t timestamp, std::int32_t type) override {
    if (auto* shell = getStaticSwitchViewController()) shell->addUserToRecentGroup(uid, timestamp, type);
  }
  void closeCallScreen() override {
    if (auto* shell = getStaticSwitchViewController()) {
      shell->popAndShowViewFromStack();
      shell->setMIsPhoneCallViewOnTop(false);
    }
  }
  void openChat(std::int32_t uid) override {
    if (auto* shell = getStaticSwitchViewController()) shell->switchToTalkView(uid);
  }
  void callEvent(const std::string& kind, std::int32_t to, std::int64_t seconds) override {
    auto stats = HttpStatisticUtil::Share();
    if (!stats) return;
    if (kind == "recv_succ") stats->phoneRecvCallSucc(to);
    if (kind == "end_unconnected") stats->phoneEndUnConnectedCall(to);
    if (kind == "not_recv") stats->phoneNotRecvCall(to);
    if (kind == "tts") stats->phoneCallTTS(to, seconds);
  }
  void callStatistic(const HttpStatisticUtil::OneToOneCall& call) override {
    if (auto stats = HttpStatisticUtil::Share()) stats->sjzorva1V1(call);
  }

 private:
  media::AudioMgr* given_;
  media::AudioMgr* interrupted_;
  CallPeerStatusLookup peerStatus_;
};

}  // namespace

void setCallScreenAudio(media::AudioMgr* audio) { g_callAudio = audio; }

std::shared_ptr<CallScreenPorts> liveCallScreenPorts(media::AudioMgr* audio, CallPeerStatusLookup peerStatus) {
  return std::make_shared<LiveCallScreenPorts>(audio, std::move(peerStatus));
}

}  // namespace zorva::channel
