#include "channel/call/PhoneCallController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <tuple>

#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/qt/Renderer.h"
#include "service/biz/ImBiz.h"
#include "tests/support/TempDir.h"

namespace zorva::channel {
namespace {

using namespace std::chrono_literals;

class NoMedia : public CallMediaPort {
 public:
  void turnOffChannelVoice() override {}
  int open(const std::vector<pb::ServerInfo>&, std::uint32_t, std::uint32_t, std::uint32_t) override { return 0; }
  void leave() override {}
};

// Records what the screen asks of the client.
class FakePorts : public CallScreenPorts {
 public:
  bool speaking() override { return speaking_; }
  bool startSpeak(int quality) override {
    quality_ = quality;
    if (micFails) return false;
    speaking_ = true;
    return true;
  }
  void stopSpeak() override { speaking_ = false; }
  void setMicOpenedByPhoneCall(bool on) override { micOpenedByCall.push_back(on); }
  void acceptCallMedia() override { ++accepts; }
  void turnOffChannelVoice() override {}
  bool isCallTargetStillOnline() override { return online; }
  std::int64_t callBytesSinceLast() override { return bytesPerTick; }
  int callStrength() override { return strength; }
  int callRttc() override { return 7; }
  int callRtt() override { return 120; }
  int callLac() override { return 3; }
  std::string mediaFrontIp() override { return "127.0.0.1"; }
  void switchOuterSpeakerOn(bool on) override { routes.push_back(on); }
  bool headsetPluggedIn() override { return headset; }
  void playRingTone(const std::string& name, int loops) override { tones.push_back(name + "/" + std::to_string(loops)); }
  void stopRingTone() override { tones.push_back("stop"); }
  void ringOnce() override { ++rings; }
  void setProximityMonitoring(bool on) override { proximity.push_back(on); }
  void toast(const std::string& text) override { toasts.push_back(text); }
  CallPeer peer(std::int32_t) override {
    CallPeer p;
    p.name = "小熊";
    p.status = status;
    p.portrait = portraitFile;
    return p;
  }
  std::shared_ptr<void> fetchPortrait(std::int32_t uid, std::function<void(const std::string&)> arrived) override {
    portraitAsked.push_back(uid);
    portraitArrived = std::move(arrived);
    return std::make_shared<int>(0);
  }
  std::int32_t myUid() override { return 500; }
  std::int32_t netMediaType() override { return netType; }
  std::int32_t netType = 1;  // 1 WiFi, else a data network
  std::shared_ptr<ImBiz> biz() override { return bizPort; }
  void cancelCall(std::int32_t uid, std::int32_t reason) override { cancels.emplace_back(uid, reason); }
  void lastLogoutQuery(std::int32_t uid) override { logoutQueries.push_back(uid); }
  void addLocalMessage(const std::string& text, std::int32_t conversation, std::int32_t from, std::int32_t to,
                       std::int32_t state) override {
    records.push_back({text, conversation, from, to, state});
  }
  void refreshUnreadCount(std::int32_t uid) override { unreadRefreshed.push_back(uid); }
  void addUserToRecentGroup(std::int32_t uid, std::int32_t, std::int32_t) override { recent.push_back(uid); }
  void closeCallScreen() override { ++closes; }
  void openChat(std::int32_t uid) override { chats.push_back(uid); }
  void callEvent(const std::string& kind, std::int32_t, std::int64_t seconds) override {
    statEvents.push_back(kind + ":" + std::to_string(seconds));
  }
  void callStatistic(const HttpStatisticUtil::OneToOneCall& call) override { statistics.push_back(call); }

  struct Record {
    std::string text;
    std::int32_t conversation, from, to, state;
  };
  bool speaking_ = false, micFails = false, online = true, headset = false;
  int quality_ = 0, accepts = 0, rings = 0, closes = 0, strength = 4;
  std::int64_t bytesPerTick = 0;
  std::optional<pb::UserStatus> status;
  std::vector<bool> routes, proximity, micOpenedByCall;
  std::vector<std::string> tones, toasts, statEvents;
  std::vector<std::pair<std::int32_t, std::int32_t>> cancels;
  std::vector<std::int32_t> logoutQueries, unreadRefreshed, recent, chats;
  std::vector<Record> records;
  std::vector<HttpStatisticUtil::OneToOneCall> statistics;
  // The picture file peer() names (none: the device has not fetched it), and the portrait requests.
  std::optional<std::string> portraitFile;
  std::vector<std::int32_t> portraitAsked;
  std::function<void(const std::string&)> portraitArrived;
  // The messaging core the screen listens to (none: the screen hears nothing of it).
  std::shared_ptr<ImBiz> bizPort;
};

class PhoneCallControllerTest : public ::testing::Test {
 public:
  static constexpr std::int32_t kPeer = 1001;

  PhoneCallControllerTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    biz = std::make_shared<ImBiz>(loop);
    PhoneCallService::Parts parts;
    parts.biz = biz;
    parts.media = std::make_shared<NoMedia>();
    parts.openCallScreen = [](std::int32_t, bool) {};
    service = PhoneCallService::create(std::move(parts));
  }
  ~PhoneCallControllerTest() override {
    screen.reset();
    service->waitForMediaWork();
    loop.runUntilIdle();
    service.reset();
    biz.reset();
    RunLoop::setMain(nullptr);
  }

  void open(bool dialled) {
    service->setMAllowedPeerId(kPeer);
    screen = std::make_shared<PhoneCallController>(dialled, service, ports);
    screen->setMFriendUid(kPeer);
    screen->view();
  }
  // Second by second, as a repeating timer skips the beats it missed.
  void advance(Duration step) {
    for (Duration moved{}; moved < step; moved += std::chrono::seconds(1)) {
      clock->advance(std::min<Duration>(std::chrono::seconds(1), step - moved));
      loop.runUntilIdle();
    }
  }
  // An outgoing call through to the connected state: the callee rang and answered.
  void connectOutgoing() {
    open(true);
    screen->doJoinChannelOk();
    screen->doCallWasAccepted();  // the media join has not been reported yet
    EXPECT_EQ(screen->mState(), PhoneCallController::kDialling);
    screen->doJoinChannelOk();
    ASSERT_EQ(screen->mState(), PhoneCallController::kConnected);
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  std::shared_ptr<ImBiz> biz;
  std::shared_ptr<PhoneCallService> service;
  std::shared_ptr<FakePorts> ports = std::make_shared<FakePorts>();
  std::shared_ptr<PhoneCallController> screen;
};

// The screen hears the link's events from the messaging core: the link lost (10008) ends a
// connected call with its text and record; another event leaves the call alone.
TEST_F(PhoneCallControllerTest, TheLinkLostOnTheMessagingCoreEndsAConnectedCall) {
  ports->bizPort = biz;
  connectOutgoing();
  biz->eventNotify(10007);
  loop.runUntilIdle();
  EXPECT_FALSE(screen->ended());
  biz->eventNotify(10008);
  loop.runUntilIdle();
  EXPECT_TRUE(screen->ended());
  EXPECT_EQ(screen->mFaileReason(), PhoneCallController::kLinkDropped);
  ASSERT_FALSE(ports->records.empty());
  EXPECT_EQ(ports->records.back().text.rfind("[dyset]3[/dyset]@ 通话时长 0秒", 0), 0u) << ports->records.back().text;
}

// The rule above the buttons is a faint line on the night background, not a bright stroke across
// the screen (a contrast under 1.5 to 1 with the background just above it).
TEST_F(PhoneCallControllerTest, TheRuleAboveTheButtonsStaysFaint) {
  const auto luminance = [](std::uint32_t pixel) {
    const auto linear = [](std::uint32_t c) {
      const double v = c / 255.0;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(pixel >> 24) + 0.7152 * linear((pixel >> 16) & 0xff) + 0.0722 * linear((pixel >> 8) & 0xff);
  };
  open(false);
  const ui::Bitmap picture = ui::renderView(screen->view(), 1, clock->now());
  double rule = 0;  // the brightest row where the rule lies (its frame is 392 to 394)
  for (int y = 390; y < 397; ++y) rule = std::max(rule, luminance(picture.pixel(10, y)));
  const double above = luminance(picture.pixel(10, 380));
  EXPECT_LT((std::max(rule, above) + 0.05) / (std::min(rule, above) + 0.05), 1.5);
  EXPECT_GT(rule, above) << "the rule is still there";
}

// A caller whose portrait the device has not fetched (the buddy list not opened yet): the screen
// shows the default face, asks for the portrait, and draws it when it comes; one already fetched is
// drawn at once and not asked for.
TEST_F(PhoneCallControllerTest, TheCallersPortraitIsAskedForAndDrawnWhenItComes) {
  ui::Bitmap red(40, 40);
  red.fill(0xFF0000FF);
  const auto png = red.encodePng();
  ASSERT_TRUE(png);
  const auto middle = [&] {
    const auto image = screen->portrait().image();
    const ui::Bitmap& pixels = image->bitmap();
    return pixels.pixel(pixels.width() / 2, pixels.height() / 2) >> 8;
  };

  open(false);
  ASSERT_TRUE(screen->portrait().image());
  EXPECT_EQ(screen->portrait().image()->resourceName(), "female_zorva_bear.png") << "the default face meanwhile";
  ASSERT_EQ(ports->portraitAsked, std::vector<std::int32_t>{kPeer});
  ports->portraitArrived(*png);
  EXPECT_TRUE(screen->portrait().image()->resourceName().empty());
  EXPECT_EQ(middle(), 0xFF0000u) << "the caller's portrait";

  // Fetched before the call: drawn at once, nothing asked.
  screen.reset();
  ports->portraitAsked.clear();
  zorva::test::TempDir folder;
  const auto file = folder.path() / "portrait.png";
  ASSERT_TRUE(files::writeAtomically(file, *png));
  ports->portraitFile = file.string();
  open(false);
  EXPECT_TRUE(ports->portraitAsked.empty());
  EXPECT_EQ(middle(), 0xFF0000u);
}

// How each ending looks: the status line, what is left to tap, the call record and the statistic.
TEST_F(PhoneCallControllerTest, EndReasonsShowTheirTextRecordAndStatistic) {
  struct Case {
    const char* name;
    std::function<void(PhoneCallControllerTest&)> run;
    int reason;
    const char* message;  // null: the screen closes at once
    const char* record;
    int messageState;
    int callResult;
    int connected;  // the statistic's cr
  };
  const auto status = [](int imState) {
    pb::UserStatus s;
    s.set_uid(kPeer);
    s.set_imstate(static_cast<pb::ImState>(imState));
    s.set_platform(pb::UserStatus_Platform_Platform1);
    return s;
  };
  const std::vector<Case> cases{
      {"connect time-out", [](auto& t) { t.open(true), t.advance(20s); }, 0, "连接失败，请稍后再试",
       "[dyset]1[/dyset]@ 无人接听", 4, 11, 2},
      {"dial time-out", [](auto& t) { t.open(true), t.screen->doJoinChannelOk(), t.advance(50s); }, 2, "对方无应答",
       "[dyset]1[/dyset]@ 无人接听", 4, 14, 2},
      {"refused", [](auto& t) { t.open(true), t.screen->processServiceEvent(2); }, 7, "对方正忙，请稍后再拨",
       "[dyset]1[/dyset]@ 无人接听", 4, 0, 2},
      {"busy", [](auto& t) { t.open(true), t.screen->processServiceEvent(6); }, 6, "对方正在通话",
       "[dyset]0[/dyset]@ 对方占线", 4, 0, 2},
      {"out of service", [](auto& t) { t.open(true), t.screen->processServiceEvent(5); }, 12, "对方不在服务区",
       "[dyset]0[/dyset]@ 未接通", 4, 0, 2},
      {"user cancels", [](auto& t) { t.open(true), t.screen->onCancel(); }, 10, nullptr, "[dyset]1[/dyset]@ 无人接听", 4,
       15, 2},
      {"offline before connecting", [&](auto& t) { t.open(true), t.screen->userStatusChanged(status(2)); }, 1,
       "连接失败，对方可能不在线", "[dyset]0[/dyset]@ 未接通", 4, 6, 2},
      {"media join failed", [](auto& t) { t.open(true), t.screen->doJoinChannelFailed(); }, 14, "连接失败，请稍后再试",
       "[dyset]0[/dyset]@ 未接通", 4, 0, 2},
      {"peer cancels while ringing", [](auto& t) { t.open(false), t.screen->processServiceEvent(3); }, 8, nullptr,
       "[dyset]1[/dyset]@ 未接来电", 4, 0, 2},
      {"peer hangs up while ringing", [](auto& t) { t.open(false), t.screen->processServiceEvent(4); }, 9,
       "对方取消呼叫", "[dyset]0[/dyset]@ 未接来电", 0, 0, 2},
      {"incoming time-out", [](auto& t) { t.open(false), t.advance(60s); }, 3, nullptr, "[dyset]1[/dyset]@ 未接来电", 4,
       0, 2},
      {"user refuses", [](auto& t) { t.open(false), t.screen->onReject(); }, 11, nullptr, "[dyset]0[/dyset]@ 挂断来电", 4,
       0, 2},
      {"peer hangs up while connected",
       [](auto& t) { t.ports->bytesPerTick = 2048, t.connectOutgoing(), t.advance(65s), t.screen->processServiceEvent(4); },
       9, "通话结束", "[dyset]3[/dyset]@ 通话时长 1分5秒\r\nWIFI流量: ", 4, 0, 1},
      {"user hangs up", [](auto& t) { t.connectOutgoing(), t.advance(3s), t.screen->onCancel(); }, 10, nullptr,
       "[dyset]3[/dyset]@ 通话时长 3秒\r\nWIFI流量: ", 4, 15, 1},
      {"peer offline while connected", [&](auto& t) { t.connectOutgoing(), t.screen->userStatusChanged(status(2)); }, 5,
       "对方网络中断", "[dyset]3[/dyset]@ 通话时长 0秒\r\nWIFI流量: ", 4, 6, 1},
      {"link dropped while connected", [](auto& t) { t.connectOutgoing(), t.screen->serviceEvent(10008); }, 4,
       "网络中断，请稍后再拨", "[dyset]3[/dyset]@ 通话时长 0秒\r\nWIFI流量: ", 4, 4, 1},
      {"microphone fails", [](auto& t) { t.ports->micFails = true, t.connectOutgoing(); }, 15, nullptr,
       "[dyset]0[/dyset]@ 未接通", 4, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ports = std::make_shared<FakePorts>();
    service->resetStat();
    c.run(*this);
    EXPECT_TRUE(screen->ended());
    EXPECT_EQ(screen->mFaileReason(), c.reason);
    if (c.message) {
      EXPECT_EQ(screen->statusLine().text(), c.message);
    }
    loop.runUntilIdle();
    EXPECT_EQ(ports->closes, c.message ? 0 : 1);
    ASSERT_EQ(ports->records.size(), 1u);
    EXPECT_EQ(ports->records[0].text.rfind(c.record, 0), 0u) << ports->records[0].text;
    EXPECT_EQ(ports->records[0].state, c.messageState);
    EXPECT_EQ(ports->unreadRefreshed.size(), c.messageState == 0 ? 1u : 0u);
    const bool dialled = screen->mState() != PhoneCallController::kRinging;
    EXPECT_EQ(ports->records[0].from, dialled ? 500 : kPeer);
    ASSERT_EQ(ports->statistics.size(), 1u);
    EXPECT_EQ(ports->statistics[0].ec, c.callResult);
    EXPECT_EQ(ports->statistics[0].cr, c.connected);
    EXPECT_EQ(ports->statistics[0].ct, dialled ? 2 : 1);
    EXPECT_EQ(ports->tones.back(), "busy/3") << "every ending plays the busy tone";
    EXPECT_EQ(service->mCallResult(), 0) << "the statistic is reset once sent";
    screen.reset();
  }
}

// The service ends an incoming call itself when its media fails (a failing join answer after the
// screen rang): the ringing screen ends with it and says why, instead of ringing over a call that
// has neither voice nor state; the service's cancel is the only one.
TEST_F(PhoneCallControllerTest, AnIncomingCallWhoseMediaFailsEndsTheRingingScreen) {
  const auto hear = [this](std::int32_t result, std::int32_t uri, std::any message) {
    BizDataArray data;
    data.push_back(std::move(message));
    service->BizNotificationToUI(result, uri, data);
    service->waitForMediaWork();
    loop.runUntilIdle();
  };
  pb::Session1On1IncomingCallReq request;
  request.set_calleruid(kPeer);
  request.set_topsid(77);
  hear(0, pb::ZProto_TypeSession1On1IncomingCallReq, request);
  pb::Session1On1JoinAck join;
  join.set_result(pb::Session1On1JoinAck_Result_Result0);
  join.set_peerid(kPeer);
  hear(0, pb::ZProto_TypeSession1On1JoinAck, join);
  ASSERT_TRUE(service->mChannelJoinSuccessed());
  screen = std::make_shared<PhoneCallController>(false, service, ports);
  screen->setMFriendUid(kPeer);
  screen->view();
  ASSERT_EQ(screen->mState(), PhoneCallController::kRinging);

  join.set_result(pb::Session1On1JoinAck_Result_Result1);
  hear(1, pb::ZProto_TypeSession1On1JoinAck, join);
  EXPECT_EQ(service->mAllowedPeerId(), 0);
  EXPECT_TRUE(screen->ended());
  EXPECT_EQ(screen->mFaileReason(), PhoneCallController::kMediaJoinFailed);
  EXPECT_EQ(screen->statusLine().text(), "连接失败，请稍后再试");
  EXPECT_TRUE(ports->cancels.empty()) << "the service has cancelled the call";
  ASSERT_EQ(ports->records.size(), 1u);
  EXPECT_EQ(ports->records[0].text, "[dyset]0[/dyset]@ 未接通");
  EXPECT_EQ(ports->records[0].from, kPeer);
}

TEST_F(PhoneCallControllerTest, EndingsThatAskOfferALeftMessageAndTheRestAClose) {
  open(true);
  screen->processServiceEvent(2);
  EXPECT_FALSE(screen->leaveMessageButton().hidden());
  EXPECT_FALSE(screen->quitButton().hidden());
  EXPECT_TRUE(screen->closeButton().hidden());
  screen->onLeaveMessage();
  loop.runUntilIdle();
  EXPECT_EQ(ports->closes, 1);
  EXPECT_EQ(ports->chats, std::vector<std::int32_t>{kPeer});
  // After the end the screen no longer reacts.
  screen->processServiceEvent(1);
  screen->doJoinChannelOk();
  EXPECT_EQ(screen->mState(), PhoneCallController::kConnecting);
}

// The peer hanging up sends the talk-time statistic in every state, with no talk time before the
// call connected; the talk time shown at the end stays that of the end.
TEST_F(PhoneCallControllerTest, APeerHangingUpSendsTheTalkTimeStatisticInEveryState) {
  struct Case {
    const char* name;
    std::function<void(PhoneCallControllerTest&)> reach;
    const char* statistic;
  };
  const Case cases[] = {
      {"connecting", [](auto& t) { t.open(true); }, "tts:0"},
      {"dialling", [](auto& t) { t.open(true), t.screen->doJoinChannelOk(); }, "tts:0"},
      {"ringing", [](auto& t) { t.open(false); }, "tts:0"},
      {"connected", [](auto& t) { t.connectOutgoing(), t.advance(65s); }, "tts:65"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ports = std::make_shared<FakePorts>();
    c.reach(*this);
    screen->processServiceEvent(PhoneCallService::kPeerHungUp);
    ASSERT_TRUE(screen->ended());
    EXPECT_EQ(ports->statEvents, std::vector<std::string>{c.statistic});
    const auto atTheEnd = screen->getEllaspedTimeString(true);
    clock->advance(10s);
    EXPECT_EQ(screen->getEllaspedTimeString(true), atTheEnd);
    screen.reset();
    loop.runUntilIdle();
  }
}

// A repeated media login moves only an outgoing call still on its way: a ringing screen keeps
// ringing and a running call keeps its talk time and its one microphone opening.
TEST_F(PhoneCallControllerTest, ARepeatedMediaLoginLeavesARingingOrRunningCallAlone) {
  open(false);
  screen->doJoinChannelOk();
  EXPECT_EQ(screen->mState(), PhoneCallController::kRinging);
  EXPECT_EQ(screen->statusLine().text(), "来电");
  EXPECT_FALSE(screen->acceptButton().hidden());
  screen.reset();
  loop.runUntilIdle();

  ports = std::make_shared<FakePorts>();
  connectOutgoing();
  advance(5s);
  screen->doJoinChannelOk();
  EXPECT_EQ(screen->mState(), PhoneCallController::kConnected);
  EXPECT_EQ(screen->timeText().text(), "00:05");
  EXPECT_EQ(screen->getEllaspedTimeString(false), "00:05");
  EXPECT_EQ(ports->micOpenedByCall, std::vector<bool>{true});
}

// The media's notifications may come on another thread: the screen acts on them on its own loop,
// and the posting thread is not held until it has.
TEST_F(PhoneCallControllerTest, MediaNotificationsFromAnotherThreadAreHandledOnTheScreensLoop) {
  open(true);
  std::thread media([] { NotificationCenter::defaultCenter().post(PhoneCallService::kJoinMediaOk); });
  media.join();
  EXPECT_EQ(screen->mState(), PhoneCallController::kConnecting) << "nothing changes off the screen's loop";
  loop.runUntilIdle();
  EXPECT_EQ(screen->mState(), PhoneCallController::kDialling);
  std::thread accepted([] { NotificationCenter::defaultCenter().post(PhoneCallService::kPhoneWasAccepted); });
  accepted.join();
  loop.runUntilIdle();
  EXPECT_TRUE(screen->mSwitchToConnectedViewDelayed()) << "the call's own media join is not done";
  std::thread failed([] { NotificationCenter::defaultCenter().post(PhoneCallService::kJoinMediaFailed); });
  failed.join();
  EXPECT_FALSE(screen->ended());
  loop.runUntilIdle();
  EXPECT_EQ(screen->mFaileReason(), PhoneCallController::kMediaJoinFailed);
  EXPECT_EQ(ports->cancels.back(), std::make_pair(kPeer, static_cast<std::int32_t>(PhoneCallService::kCancelMediaFailed)));
}

// Each state as the person sees and hears it: the status line, the buttons left to tap, the tone
// looping until the next state, and whether the call goes to the loudspeaker.
TEST_F(PhoneCallControllerTest, EachStateShowsItsLineButtonsAndTone) {
  struct Case {
    const char* name;
    std::function<void(PhoneCallControllerTest&)> reach;
    int state;
    const char* line;
    const char* tone;  // the last tone request
    bool accept, reject, cancel;
    bool speaker;
  };
  const std::vector<Case> cases{
      {"connecting", [](auto& t) { t.open(true); }, PhoneCallController::kConnecting, "正在建立连接",
       "call_connecting/-1", false, false, true, false},
      {"dialling", [](auto& t) { t.open(true), t.screen->doJoinChannelOk(); }, PhoneCallController::kDialling, "正在呼叫",
       "dial/-1", false, false, true, false},
      {"ringing", [](auto& t) { t.open(false); }, PhoneCallController::kRinging, "来电", "", true, true, false, true},
      {"connected", [](auto& t) { t.connectOutgoing(); }, PhoneCallController::kConnected, "正在通话中", "stop", false,
       false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ports = std::make_shared<FakePorts>();
    c.reach(*this);
    ASSERT_EQ(screen->mState(), c.state);
    EXPECT_FALSE(screen->ended());
    EXPECT_EQ(screen->statusLine().text(), c.line);
    EXPECT_EQ(ports->tones.empty() ? std::string() : ports->tones.back(), c.tone);
    EXPECT_EQ(!screen->acceptButton().hidden(), c.accept);
    EXPECT_EQ(!screen->rejectButton().hidden(), c.reject);
    EXPECT_EQ(!screen->cancelButton().hidden(), c.cancel);
    ASSERT_FALSE(ports->routes.empty());
    EXPECT_EQ(ports->routes.back(), c.speaker);
    screen.reset();
  }
}

// A microphone that will not open when the call connects: the person is told and the call ends at
// once, the microphone never marked as the call's.
TEST_F(PhoneCallControllerTest, AMicrophoneThatWillNotOpenIsSaidAndEndsTheCall) {
  ports->micFails = true;
  connectOutgoing();
  EXPECT_EQ(ports->toasts, std::vector<std::string>{"打开话筒失败"});
  EXPECT_TRUE(screen->ended());
  EXPECT_EQ(screen->mFaileReason(), PhoneCallController::kMicFailed);
  EXPECT_EQ(std::count(ports->micOpenedByCall.begin(), ports->micOpenedByCall.end(), true), 0);
  loop.runUntilIdle();
  EXPECT_EQ(ports->closes, 1);
}

TEST_F(PhoneCallControllerTest, IncomingCallRingsEveryThreeSecondsUntilAccepted) {
  open(false);
  EXPECT_EQ(screen->mState(), PhoneCallController::kRinging);
  EXPECT_EQ(ports->rings, 1);
  advance(6s);
  EXPECT_EQ(ports->rings, 3);
  screen->onAccept();
  EXPECT_EQ(screen->mState(), PhoneCallController::kConnected);
  EXPECT_EQ(ports->accepts, 1);
  EXPECT_TRUE(ports->speaking_);
  advance(9s);
  EXPECT_EQ(ports->rings, 3);
  EXPECT_EQ(ports->statEvents, std::vector<std::string>{"recv_succ:0"});
  EXPECT_EQ(screen->timeText().text(), "00:09");
}

TEST_F(PhoneCallControllerTest, HandsFreeFollowsTheHeadsetRule) {
  for (const bool headset : {false, true}) {
    SCOPED_TRACE(headset ? "headset" : "no headset");
    ports = std::make_shared<FakePorts>();
    connectOutgoing();
    ports->headset = headset;
    const auto routes = ports->routes.size();
    const auto proximity = ports->proximity.size();
    const auto image = screen->handFreeButton().imageForState(ui::ControlState::Normal);
    screen->onHandFree();
    EXPECT_TRUE(screen->mSwitchToSpeaker());
    if (headset) {
      EXPECT_EQ(ports->routes.size(), routes);
      EXPECT_EQ(ports->proximity.size(), proximity);
      EXPECT_EQ(screen->handFreeButton().imageForState(ui::ControlState::Normal), image);
    } else {
      EXPECT_EQ(ports->routes.back(), true);
      EXPECT_EQ(ports->proximity.back(), false);
      EXPECT_EQ(screen->handFreeButton().imageForState(ui::ControlState::Normal),
                ui::Image::named("btn_call_handfree_down.png"));
    }
    screen->onCancel();
    screen.reset();
  }
}

TEST_F(PhoneCallControllerTest, MuteStopsAndRestartsTheCallsMicrophone) {
  ports->status = pb::UserStatus();
  ports->status->set_uid(kPeer);
  ports->status->set_net(pb::UserStatus_Net_Net1);
  connectOutgoing();
  EXPECT_EQ(ports->quality_, 8) << "both sides on Wi-Fi";
  EXPECT_EQ(screen->mUploadQuality(), 8);
  screen->onMute();
  EXPECT_FALSE(ports->speaking_);
  EXPECT_EQ(screen->muteButton().imageForState(ui::ControlState::Normal), ui::Image::named("btn_call_mute_down.png"));
  screen->onMute();
  EXPECT_TRUE(ports->speaking_);
  EXPECT_EQ(screen->muteButton().imageForState(ui::ControlState::Normal), ui::Image::named("btn_call_mute.png"));
}

TEST_F(PhoneCallControllerTest, TheConnectedCallMarksTheMicrophoneAsItsOwnUntilItCloses) {
  connectOutgoing();
  EXPECT_EQ(ports->micOpenedByCall, std::vector<bool>{true});
  screen->onCancel();
  EXPECT_FALSE(ports->speaking_);
  ASSERT_GE(ports->micOpenedByCall.size(), 2u);
  EXPECT_FALSE(ports->micOpenedByCall.back()) << "the call gives the microphone back";
}

TEST_F(PhoneCallControllerTest, QualityAndDataFollowTheTicksAndASilentPeerEndsTheCall) {
  connectOutgoing();
  EXPECT_EQ(screen->mLastSignalStrength(), 3) << "nothing shown yet";
  EXPECT_TRUE(screen->mSwitchToConnectedViewDelayed()) << "the acceptance came before the media join";
  ports->bytesPerTick = 100;
  struct Tick {
    int strength;
    const char* icon;
  };
  for (const Tick t : {Tick{4, "icon_call_xinhao_black.png"}, Tick{0, "icon_call_xinhao_green.png"},
                       Tick{4, "icon_call_xinhao_green.png"}, Tick{1, "icon_call_xinhao_orange.png"},
                       Tick{2, "icon_call_xinhao_red.png"}}) {
    ports->strength = t.strength;
    advance(1s);
    EXPECT_EQ(screen->signalIndicator().image(), ui::Image::named(t.icon)) << t.strength;
    if (t.strength != 4) {
      EXPECT_EQ(screen->mLastSignalStrength(), t.strength) << "no new sample keeps the level shown";
    }
  }
  EXPECT_EQ(screen->mFlowUsed(), 500);
  ports->online = false;
  advance(5s);  // the tenth tick still counts
  EXPECT_FALSE(screen->ended());
  advance(1s);  // the eleventh asks whether the peer is still there
  EXPECT_TRUE(screen->ended());
  EXPECT_EQ(screen->mFaileReason(), PhoneCallController::kPeerOfflineConnected);
  EXPECT_EQ(ports->statistics.at(0).ec, PhoneCallService::kResultPeerSilent);
  EXPECT_EQ(ports->statistics.at(0).size, 1000);
  EXPECT_EQ(ports->statistics.at(0).rtt, 120);
}

// Every label text on the call screen that starts with the prefix.
std::vector<std::string> linesStartingWith(const ui::View& root, const std::string& prefix) {
  std::vector<std::string> found;
  if (const auto* label = dynamic_cast<const ui::Label*>(&root); label && label->text().starts_with(prefix)) {
    found.push_back(label->text());
  }
  for (const auto& sub : root.subviews()) {
    for (auto& line : linesStartingWith(*sub, prefix)) found.push_back(std::move(line));
  }
  return found;
}

// The peer's network as the screen tells it, and the upload quality it picks from it (the own
// network is WiFi here): a record without a network shows no text yet counts as WiFi.
TEST_F(PhoneCallControllerTest, ThePeersNetworkTextAndTheQualityFollowItsStatus) {
  struct Case {
    std::optional<int> net;
    int platform;
    const char* text;  // null: no text
    int quality;
  };
  const Case cases[] = {
      {std::nullopt, 1, nullptr, 8},
      {1, 2, "对方网络: WIFI(免费)", 8},
      {2, 1, "对方网络: GPRS(10M流量约能通话70分钟)", 2},
      {2, 3, "对方网络: 数据流量(10M流量约能通话70分钟)", 2},
      {3, 2, "对方网络: 3G(10M流量约能通话70分钟)", 2},
      {4, 2, nullptr, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.net.value_or(0) * 10 + c.platform);
    pb::UserStatus status;
    status.set_uid(kPeer);
    status.set_imstate(static_cast<pb::ImState>(0));
    status.set_platform(static_cast<pb::UserStatus_Platform>(c.platform));
    if (c.net) status.set_net(static_cast<pb::UserStatus_Net>(*c.net));
    ports->status = status;
    connectOutgoing();
    const auto lines = linesStartingWith(screen->view(), "对方网络");
    EXPECT_EQ(lines, c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    EXPECT_EQ(linesStartingWith(screen->view(), "当前网络"), std::vector<std::string>{"当前网络: WIFI(免费)"});
    EXPECT_EQ(ports->quality_, c.quality);
    screen->onCancel();
    screen.reset();
    loop.runUntilIdle();
  }
}

// The own network as the screen tells it, and the name of the traffic the call's record counts.
TEST_F(PhoneCallControllerTest, TheOwnNetworkTextAndTheTrafficNameFollowTheNetworkType) {
  const std::tuple<std::int32_t, const char*, const char*> cases[] = {
      {1, "当前网络: WIFI(免费)", "WIFI流量: "},
      {2, "当前网络: 数据流量(10M流量约能通话70分钟)", "GPRS流量: "},
      {3, "当前网络: 数据流量(10M流量约能通话70分钟)", "GPRS流量: "},
  };
  for (const auto& [type, network, traffic] : cases) {
    SCOPED_TRACE(type);
    ports = std::make_shared<FakePorts>();
    ports->netType = type;
    service->resetStat();
    connectOutgoing();
    EXPECT_EQ(linesStartingWith(screen->view(), "当前网络"), std::vector<std::string>{network});
    advance(3s);
    screen->onCancel();
    loop.runUntilIdle();
    ASSERT_EQ(ports->records.size(), 1u);
    EXPECT_EQ(ports->records[0].text.rfind(std::string("[dyset]3[/dyset]@ 通话时长 3秒\r\n") + traffic, 0), 0u)
        << ports->records[0].text;
    screen.reset();
  }
}

TEST(PhoneCallTalkTime, ShortAndLongForms) {
  struct Case {
    std::int64_t seconds;
    const char* shortForm;
    const char* longForm;
  };
  for (const Case c : {Case{0, "00:00", "0秒"}, Case{59, "00:59", "59秒"}, Case{65, "01:05", "1分5秒"},
                       Case{3599, "59:59", "59分59秒"}, Case{3600, "60:00", "1小时0分"}, Case{7325, "122:05", "2小时2分"}}) {
    EXPECT_EQ(PhoneCallController::shortTalkTime(c.seconds), c.shortForm);
    EXPECT_EQ(PhoneCallController::longTalkTime(c.seconds), c.longForm);
  }
}

}  // namespace
}  // namespace zorva::channel
