// The room run against the local peers in this process, with the demonstration channel's room:
// the room controller on the messaging core joins, sees the members and the queue, goes into the
// password-closed sub-channel through the password dialog's answers; the simulated members are
// heard, their public text shows with names asked for late, and the user gets a turn on the
// microphone. Every wait for the service is on a condition with a generous bound.
#include "app/voice/RoomJoinRun.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "channel/controller/RoomController.h"
#include "channel/media/AudioMiddleBiz.h"
#include "media/device/Wav.h"
#include "platform/RunLoop.h"
#include "platform/ui/Toaster.h"
#include "service/biz/ImBiz.h"
#include "tests/media/SpeechSamples.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::app {
namespace {

class ToastJournal : public ui::Toaster {
 public:
  void showToast(ui::ToastKind, const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

class RoomJoinRunTest : public ::testing::Test {
 protected:
  RoomJoinRunTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
  }
  ~RoomJoinRunTest() override { RunLoop::setMain(nullptr); }

  std::unique_ptr<localpeers::LocalPeers> start(std::chrono::seconds turn) {
    localpeers::LocalPeers::Options o;
    o.room = true;
    o.roomOptions.turn = turn;
    o.roomOptions.textEvery = std::chrono::seconds(1);
    return localpeers::LocalPeers::start(std::move(o));
  }
  RoomJoinOptions options() {
    RoomJoinOptions o;
    o.voice.device = "null";
    o.bound = std::chrono::seconds(30);
    return o;
  }
  // Bob has an account: he may line up for the microphone.
  RoomJoinOptions bobOptions(std::chrono::seconds stay) {
    auto o = options();
    o.account = "bob";
    o.password = "pw";
    o.stay = stay;
    return o;
  }
  static bool has(const std::vector<std::string>& list, const std::string& part) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; });
  }

  zorva::test::TempDir dir;
  zorva::test::LogTrap log{dir / "log"};
  RunLoop loop;
};

TEST_F(RoomJoinRunTest, MembersQueueAndThePasswordClosedSubChannel) {
  testing::TestStore store{"guest"};
  auto peers = start(std::chrono::seconds(60));
  ASSERT_TRUE(peers);
  const std::string secret = "open-sesame";  // the world's password of 密室 (87003)
  auto o = options();
  o.stay = std::chrono::seconds(1);
  auto toasts = std::make_shared<ToastJournal>();
  ui::Toaster::setShared(toasts);
  bool queueNamed = false, movedIn = false;
  std::optional<std::string> remembered;
  o.inRoom = [&](channel::RoomController& room) {
    // The queue of the two members is listed once their records have come.
    queueNamed = loop.runUntil(
        [&] {
          const auto& list = room.maixuArray();
          return list.size() == 2 && list[0].member->nickname == "小雨" && list[1].member->nickname == "阿杰";
        },
        std::chrono::seconds(20));
    room.getCurrentSubChannelArray();  // the sub-channel tree: asked for, then stored
    loop.runUntil([&] { return room.port().subchannel(87003) && room.port().subchannel(87003)->is_protect; },
                  std::chrono::seconds(20));
    room.clickJoinSubChannel(87003);
    EXPECT_EQ(room.tempJoinSid(), 87003) << "the password dialog is up";
    room.passwordDialogAnswer(1, std::string("not-it"));
    EXPECT_TRUE(loop.runUntil([&] { return !toasts->texts.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(toasts->texts, (std::vector<std::string>{"没有权限访问"}));
    EXPECT_FALSE(room.port().textAttr("correctOfSid_87003")) << "no password accepted";
    EXPECT_EQ(room.channel().currentSid(), 87001);
    room.passwordDialogAnswer(1, secret);
    // The core moves the model before the room hears the answer: wait for the room's part too.
    movedIn = loop.runUntil(
        [&] { return room.channel().currentSid() == 87003 && room.port().textAttr("correctOfSid_87003").has_value(); },
        std::chrono::seconds(20));
    remembered = room.port().textAttr("correctOfSid_87003");
  };
  const auto result = runRoomJoin(loop, localpeers::LocalPeers::kAddress, peers->servicePort(), o);
  EXPECT_TRUE(result.signedIn);
  EXPECT_TRUE(result.joined);
  EXPECT_TRUE(has(result.members, "小雨 (87101)"));
  EXPECT_TRUE(has(result.members, "阿杰 (87102)"));
  EXPECT_TRUE(queueNamed);
  EXPECT_TRUE(movedIn);
  EXPECT_EQ(remembered, secret);
  const auto all = log.everything();
  EXPECT_NE(all.find("ZProto_TypeSubsessionChanged"), std::string::npos);
  EXPECT_EQ(all.find(secret), std::string::npos);
  EXPECT_EQ(all.find("not-it"), std::string::npos) << "a typed password never reaches a log";
  // The guest's own store, as the window's guest has it, not the one of an account named "guest".
  EXPECT_EQ(store.store->mDBFileDocName(), DBCenter::kGuestName);
  ui::Toaster::setShared(nullptr);
}

TEST_F(RoomJoinRunTest, IdleModeStopsTheChannelsNoticesUntilTheUserComesBack) {
  testing::TestStore store{"guest"};
  auto peers = start(std::chrono::seconds(1));  // the queue turns every second
  ASSERT_TRUE(peers);
  auto o = options();
  o.stay = std::chrono::seconds(1);
  std::optional<bool> turnedBefore, turnedWhileIdle, turnedAfter;
  o.inRoom = [&](channel::RoomController& room) {
    const auto head = [&] {
      const auto& info = room.micqueueInfo();
      return info && !info->mutableUidsList.empty() ? info->mutableUidsList.front() : 0;
    };
    // Whether the queue's head changes within a few seconds (a queue notice arrived).
    const auto turns = [&] {
      const auto first = head();
      return loop.runUntil([&] { return head() != first; }, std::chrono::milliseconds(2500));
    };
    turnedBefore = turns();
    // The service's answer to idle mode comes after every notice it sent before it, and the client
    // hands its envelopes to the main loop's listeners one at a time, in order: once a listener of
    // its own has heard the answer, the room has heard every notice sent before it, and a turn seen
    // can only be a notice sent while idle. (The log's "recv uri" line is written as the envelope
    // arrives, before the notices ahead of it have reached the room.)
    struct AnswerWitness : ImBizNotificationToUIDelegate {
      int heard = 0;
      void BizNotificationToUI(std::int32_t, std::int32_t, const BizDataArray&) override { ++heard; }
    };
    auto witness = std::make_shared<AnswerWitness>();
    auto biz = ImBiz::shareImBiz();
    ASSERT_NE(biz, nullptr);
    biz->addProtocolListener(witness, {pb::ZProto_TypeUpdateIgnorePushAck});
    room.enterGuaji();
    ASSERT_TRUE(loop.runUntil([&] { return witness->heard > 0; }, std::chrono::seconds(20)));
    biz->removeListener(witness.get());
    turnedWhileIdle = turns();
    room.clickCancelGuaji();
    turnedAfter = turns();
  };
  const auto result = runRoomJoin(loop, localpeers::LocalPeers::kAddress, peers->servicePort(), o);
  ASSERT_TRUE(result.joined);
  EXPECT_EQ(turnedBefore, true);
  EXPECT_EQ(turnedWhileIdle, false) << "no channel notices while idle";
  EXPECT_EQ(turnedAfter, true) << "they come again after";
}

TEST_F(RoomJoinRunTest, SimulatedMembersAreHeardWriteAndLetTheUserSpeak) {
  testing::TestStore store{"bob"};
  auto peers = start(std::chrono::seconds(1));
  ASSERT_TRUE(peers);
  auto o = bobOptions(std::chrono::seconds(4));
  o.speak = std::chrono::seconds(1);
  const auto result = runRoomJoin(loop, localpeers::LocalPeers::kAddress, peers->servicePort(), o);
  ASSERT_TRUE(result.joined);
  EXPECT_TRUE(has(result.speakers, "(87101)") || has(result.speakers, "(87102)"));
  EXPECT_GT(result.framesPlayed, 0);
  EXPECT_TRUE(has(result.textLines, "小雨: ") || has(result.textLines, "阿杰: ")) << "lines named once the records came";
  EXPECT_TRUE(result.gotTurn);
  EXPECT_GT(result.spokeSeconds, 0.5);
  EXPECT_TRUE(result.ok(true));
}

// Asked to speak, a run whose stay is shorter than the queue's wait leaves without a turn and says
// how many were still ahead; told to stay until its turn, it waits for it (within the bound) and
// speaks.
TEST_F(RoomJoinRunTest, ARunThatIsToSpeakStaysUntilItsTurnWhenAsked) {
  testing::TestStore store{"bob"};
  auto peers = start(std::chrono::seconds(3));  // two members ahead, three seconds each
  ASSERT_TRUE(peers);
  for (const bool untilTurn : {false, true}) {
    SCOPED_TRACE(untilTurn ? "until the turn" : "the stay only");
    auto o = bobOptions(std::chrono::seconds(1));
    o.speak = std::chrono::seconds(1);
    o.untilTurn = untilTurn;
    o.turnBound = std::chrono::seconds(60);
    const auto result = runRoomJoin(loop, localpeers::LocalPeers::kAddress, peers->servicePort(), o);
    ASSERT_TRUE(result.joined);
    EXPECT_TRUE(result.queued);
    EXPECT_EQ(result.gotTurn, untilTurn);
    EXPECT_EQ(result.ok(true), untilTurn);
    if (untilTurn) {
      EXPECT_GT(result.spokeSeconds, 0.5);
      EXPECT_LT(result.roomSeconds, 60);
    } else {
      EXPECT_GE(result.aheadInQueue, 1) << "the report tells who was still ahead";
    }
  }
}

// The own entry among the speakers follows the voice the engine hears on the open microphone, and
// stays as it is while channel voice is turned off for a recording (the facade's flag).
TEST_F(RoomJoinRunTest, TheOwnSpeakerEntryFollowsTheMicrophoneUnlessChannelVoiceIsOff) {
  testing::TestStore store{"bob"};
  auto peers = start(std::chrono::seconds(60));
  ASSERT_TRUE(peers);
  auto o = bobOptions(std::chrono::seconds(1));
  const auto samples = media::testing::speech_at(8000, 30.0);
  const auto header = media::wav_header({1, 8000, 16}, static_cast<std::uint32_t>(samples.size() * 2));
  zorva::test::writeWholeFile(dir / "speech.wav",
                              std::string(header.begin(), header.end()) +
                                  std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
  o.voice.capture_wav = (dir / "speech.wav").string();
  bool listed = false, keptWhileOff = false, clockRanWhileOff = false, droppedAfter = false;
  o.inRoom = [&](channel::RoomController& room) {
    // Into 密室, where anyone may speak, with the microphone open.
    room.getCurrentSubChannelArray();
    loop.runUntil([&] { return room.port().subchannel(87003) && room.port().subchannel(87003)->is_protect; },
                  std::chrono::seconds(20));
    room.clickJoinSubChannel(87003);
    room.passwordDialogAnswer(1, std::string("open-sesame"));
    // The core moves the model before the room hears the answer: wait for the room's part too.
    ASSERT_TRUE(loop.runUntil(
        [&] { return room.channel().currentSid() == 87003 && room.port().textAttr("correctOfSid_87003").has_value(); },
        std::chrono::seconds(20)));
    ASSERT_TRUE(room.port().startSpeak());
    const auto me = static_cast<std::int32_t>(room.port().myUid());
    // One tick of the own-speaking clock on every turn of the loop until the engine hears the voice.
    listed = loop.runUntil(
        [&] {
          room.refreshSelfSpeaking();
          const int at = room.foundUidInMaixuArray(me);
          return at >= 0 && room.maixuArray()[static_cast<std::size_t>(at)].isSpeaking;
        },
        std::chrono::seconds(20));
    // A recording takes the channel's voice: the microphone closes, the entries stay.
    auto facade = channel::AudioMiddleBiz::shareObj();
    ASSERT_TRUE(facade);
    ASSERT_TRUE(facade->turnOffChannelVoiceByConversation());
    room.port().stopSpeak();
    clockRanWhileOff = room.refreshSelfSpeaking();
    keptWhileOff = room.foundUidInMaixuArray(me) >= 0;
    ASSERT_TRUE(facade->turnOnChannelVoiceByConversation());
    droppedAfter = !room.refreshSelfSpeaking() && room.foundUidInMaixuArray(me) < 0;
  };
  const auto result = runRoomJoin(loop, localpeers::LocalPeers::kAddress, peers->servicePort(), o);
  ASSERT_TRUE(result.joined);
  EXPECT_TRUE(listed) << "the own entry among the speakers while the voice is heard";
  EXPECT_TRUE(clockRanWhileOff);
  EXPECT_TRUE(keptWhileOff) << "nothing changes while channel voice is off";
  EXPECT_TRUE(droppedAfter) << "the closed microphone drops the entry and stops the clock";
}

}  // namespace
}  // namespace zorva::app
