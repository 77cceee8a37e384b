#include "app/screens/CallScreens.h"

#include "channel/call/PhoneCallController.h"
#include "platform/RunLoop.h"
#include "platform/ui/Window.h"
#include "service/biz/ImBiz.h"

namespace zorva::app {
namespace {

using channel::PhoneCallController;

// A call as the pictures show it: the peer on Wi-Fi, the microphone open, some traffic.
class PictureCallPorts : public channel::CallScreenPorts {
 public:
  bool speaking() override { return speaking_; }
  bool startSpeak(int) override { return speaking_ = true; }
  void stopSpeak() override { speaking_ = false; }
  void setMicOpenedByPhoneCall(bool) override {}
  void acceptCallMedia() override {}
  void turnOffChannelVoice() override {}
  bool isCallTargetStillOnline() override { return true; }
  std::int64_t callBytesSinceLast() override { return 2600; }
  int callStrength() override { return 1; }
  int callRttc() override { return 0; }
  int callRtt() override { return 0; }
  int callLac() override { return 0; }
  std::string mediaFrontIp() override { return {}; }
  void switchOuterSpeakerOn(bool) override {}
  bool headsetPluggedIn() override { return false; }
  void playRingTone(const std::string&, int) override {}
  void stopRingTone() override {}
  void ringOnce() override {}
  void setProximityMonitoring(bool) override {}
  void toast(const std::string&) override {}
  channel::CallPeer peer(std::int32_t) override {
    channel::CallPeer peer;
    peer.name = "林小雨";
    pb::UserStatus status;
    status.set_uid(1001);
    status.set_net(pb::UserStatus_Net_Net1);
    peer.status = status;
    return peer;
  }
  std::shared_ptr<void> fetchPortrait(std::int32_t, std::function<void(const std::string&)>) override {
    return nullptr;  // the pictures show the default face
  }
  std::int32_t myUid() override { return 20001; }
  std::int32_t netMediaType() override { return 1; }
  std::shared_ptr<ImBiz> biz() override { return nullptr; }
  void cancelCall(std::int32_t, std::int32_t) override {}
  void lastLogoutQuery(std::int32_t) override {}
  void addLocalMessage(const std::string&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void refreshUnreadCount(std::int32_t) override {}
  void addUserToRecentGroup(std::int32_t, std::int32_t, std::int32_t) override {}
  void closeCallScreen() override {}
  void openChat(std::int32_t) override {}
  void callEvent(const std::string&, std::int32_t, std::int64_t) override {}
  void callStatistic(const HttpStatisticUtil::OneToOneCall&) override {}

 private:
  bool speaking_ = false;
};

// Keeps the picture's call service alive with its window.
class CallKeeper : public ui::View {
 public:
  explicit CallKeeper(std::shared_ptr<channel::PhoneCallService> service) : service_(std::move(service)) {
    setHidden(true);
  }

 private:
  std::shared_ptr<channel::PhoneCallService> service_;
};

std::shared_ptr<ui::Window> callWindow(bool dialled, const std::function<void(PhoneCallController&)>& steps) {
  channel::PhoneCallService::Parts parts;
  parts.biz = ImBiz::shareImBiz();
  parts.openCallScreen = [](std::int32_t, bool) {};
  auto service = channel::PhoneCallService::create(std::move(parts));
  service->setMAllowedPeerId(1001);
  auto screen = std::make_shared<PhoneCallController>(dialled, service, std::make_shared<PictureCallPorts>());
  screen->setMFriendUid(1001);
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  window->setRootViewController(screen);
  window->addSubview(std::make_shared<CallKeeper>(service));
  steps(*screen);
  return window;
}

}  // namespace

std::vector<NamedScreen> callScreens() {
  return {
      {"call-connecting", [] { return callWindow(true, [](PhoneCallController&) {}); }},
      {"call-dialling", [] { return callWindow(true, [](PhoneCallController& s) { s.doJoinChannelOk(); }); }},
      {"call-ringing", [] { return callWindow(false, [](PhoneCallController&) {}); }},
      {"call-connected",
       [] {
         return callWindow(false, [](PhoneCallController& s) {
           s.onAccept();
           s.onHandFree();
           for (int tick = 0; tick < 3; ++tick) s.doUpdateInUI();
         });
       }},
      {"call-ended",
       [] {
         return callWindow(false, [](PhoneCallController& s) {
           s.onAccept();
           for (int tick = 0; tick < 3; ++tick) s.doUpdateInUI();
           s.processServiceEvent(channel::PhoneCallService::kPeerHungUp);
         });
       }},
  };
}

}  // namespace zorva::app
