// The room controller fed the results the messaging core hands its listeners, with a fake store,
// media facade and navigation controller on a manual clock.
#include "channel/controller/RoomController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "channel/controller/PasswordDialog.h"
#include "channel/controller/StandardRoomPort.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/contacts/MUser.h"
#include "store/DBCenter.h"
#include "store/channel/MemberRoleBuffer.h"
#include "tests/channel/controller/FakeRoomPort.h"
#include "tests/channel/model/FakeModelPort.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/DroppedLines.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva::channel {
namespace {

// A sub-channel record with only its place in the tree set.
DBTSubchannel subchannel(std::int32_t sid, std::int32_t pid) {
  DBTSubchannel record;
  record.sid = sid;
  record.pid = pid;
  return record;
}

using std::chrono::seconds;

constexpr std::int32_t kRoomTop = 87001;
constexpr std::int32_t kRoomSub = 87002;
constexpr std::int32_t kRoomMe = 7;

class RoomTest : public ::testing::Test {
 protected:
  RoomTest() {
    model->setTopSid(kRoomTop);
    model->setCurrentSid(kRoomTop);
    port->uid = kRoomMe;
    room->setView(view);
    RoomController::resetLastMediaOpenedTopSid();
  }

  void notify(std::int32_t result, std::int32_t uri, BizDataArray data = {}) {
    room->BizNotificationToUI(result, uri, data);
  }
  void join(std::int32_t result = 0, int appType = 0) {
    pb::JoinSessionAck ack;
    ack.set_result(static_cast<pb::JoinSessionAck_Result>(result == 0 ? 0 : 1));
    ack.set_topsid(kRoomTop);
    ack.set_apptype(static_cast<pb::JoinSessionAck_AppType>(appType));
    notify(result, pb::ZProto_TypeJoinSessionAck, {ack});
  }
  std::vector<std::int32_t> listed() const {
    std::vector<std::int32_t> uids;
    for (const auto& e : room->maixuArray()) uids.push_back(e.member->uid);
    return uids;
  }
  std::vector<std::int32_t> queue() const {
    return room->micqueueInfo() ? room->micqueueInfo()->mutableUidsList : std::vector<std::int32_t>{};
  }
  // The full queue of the current sub-channel: uids, a turn of `total` seconds, `spent` gone.
  void fullQueue(std::vector<std::uint32_t> uids, std::uint32_t total = 60, std::uint32_t spent = 0, bool mute = false) {
    pb::SessionMicqueueListNotify n;
    n.set_channelid(static_cast<std::uint32_t>(model->currentSid()));
    auto* q = n.mutable_micqueueinfo();
    q->set_ismute(mute);
    q->set_isdisable(false);
    q->set_spendtime(spent);
    q->set_totaltime(total);
    for (auto u : uids) q->add_uids(u);
    notify(0, pb::ZProto_TypeSessionMicqueueNotify, {n});
  }
  int count(const std::string& call) const {
    return static_cast<int>(std::count(port->calls.begin(), port->calls.end(), call));
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<test::FakeModelPort> modelPort = std::make_shared<test::FakeModelPort>();
  std::shared_ptr<CurrentChannelInfo> model = std::make_shared<CurrentChannelInfo>(modelPort, clock);
  std::shared_ptr<test::FakeRoomPort> port = std::make_shared<test::FakeRoomPort>(clock);
  std::shared_ptr<test::FakeNav> nav = std::make_shared<test::FakeNav>();
  std::shared_ptr<test::FakeView> view = std::make_shared<test::FakeView>();
  std::shared_ptr<RoomController> room = std::make_shared<RoomController>(port, model, nav);
};

// ---- joining

TEST_F(RoomTest, FirstJoinOpensMediaShowsRoomAndSendsTheStatisticOnce) {
  port->attrs["macro_joinChannelSid"] = kRoomTop;
  join();
  EXPECT_TRUE(room->joinEverSucceeded());
  EXPECT_EQ(count("openMedia"), 1);
  EXPECT_EQ(nav->pushes, 1);
  EXPECT_EQ(port->attrs["NewJoinChannel_topSid"], kRoomTop);
  EXPECT_EQ(port->stats, (std::vector<std::string>{"join 127.0.0.1 87001"}));
  EXPECT_FALSE(port->attrs.count("macro_joinChannelSid"));
  EXPECT_EQ(RoomController::lastMediaOpenedTopSid(), kRoomTop);

  // A re-join after a relogin: not pushed again, no second statistic, the switches re-applied.
  room->clickOnVoice(false);
  room->clickOnText(false);
  room->enterGuaji();
  port->calls.clear();
  join();
  EXPECT_EQ(nav->pushes, 1);
  EXPECT_EQ(port->stats.size(), 2u);  // the idle start only
  for (const char* call : {"openMedia", "audioOff", "textOff", "guaji", "ignorePush"}) EXPECT_EQ(count(call), 1) << call;
}

// The media proxy logs in on its own thread: when the join is answered first, the statistic waits
// for the proxy's address and goes out once it is told, once; a room left meanwhile sends none.
TEST_F(RoomTest, TheJoinStatisticWaitsForTheMediaProxysAddress) {
  port->attrs["macro_joinChannelSid"] = kRoomTop;
  port->frontIp.clear();
  join();
  EXPECT_TRUE(port->stats.empty());
  EXPECT_TRUE(port->attrs.count("macro_joinChannelSid")) << "kept for the statistic still to come";
  port->frontIp = "127.0.0.1:7000";
  room->mediaAddressKnown();
  EXPECT_EQ(port->stats, (std::vector<std::string>{"join 127.0.0.1:7000 87001"}));
  EXPECT_FALSE(port->attrs.count("macro_joinChannelSid"));
  room->mediaAddressKnown();  // a later login of the proxy (a relogin): nothing more
  EXPECT_EQ(port->stats.size(), 1u);

  port->stats.clear();
  port->attrs["macro_joinChannelSid"] = kRoomTop;
  port->frontIp.clear();
  join();
  room->quitChannel();
  port->frontIp = "127.0.0.1:7001";
  room->mediaAddressKnown();
  EXPECT_TRUE(port->stats.empty()) << "the room was left before the proxy answered";
}

TEST_F(RoomTest, EveryJoinAnswerLetsTheListsStillLoadingAskAgain) {
  join();
  EXPECT_EQ(view->loadingListsRefreshes, 1);
  join();  // a re-join after the link came back
  EXPECT_EQ(view->loadingListsRefreshes, 2);
  join(3);  // refused: nothing to ask again
  EXPECT_EQ(view->loadingListsRefreshes, 2);
}

TEST_F(RoomTest, FirstJoinFailureClearsTheModelAndReportsRejoinFailureRetriesAfterTenSeconds) {
  port->attrs["macro_joinChannelSid"] = kRoomTop;
  join(5);
  EXPECT_EQ(model->topSid(), 0);
  EXPECT_EQ(model->currentSid(), 0);
  EXPECT_EQ(nav->loginFails, (std::vector<int>{5}));
  EXPECT_EQ(port->stats, (std::vector<std::string>{"joinError 87001 5"}));
  EXPECT_TRUE(port->delayed.empty());

  model->setTopSid(kRoomTop);
  model->setCurrentSid(kRoomTop);
  join();
  join(1);
  EXPECT_EQ(nav->loginFails.size(), 1u);
  ASSERT_TRUE(port->delayed.count("reLoginChannel"));
  EXPECT_EQ(port->delays["reLoginChannel"], 10.0);
  port->runDelayed("reLoginChannel");
  EXPECT_EQ(nav->reLogins, 1);
}

TEST_F(RoomTest, MediaFailureLeavesTheRoomSilentWithANotice) {
  struct Case {
    bool openedBefore;
    const char* notice;
  };
  for (const Case& c : {Case{false, "没有声音？请重新进入频道试试！"}, Case{true, "没有声音？请重新进入频道试试 ！"}}) {
    RoomController::resetLastMediaOpenedTopSid();
    if (c.openedBefore) {
      auto first = std::make_shared<RoomController>(port, model, std::make_shared<test::FakeNav>());
      port->mediaResult = 0;
      first->BizNotificationToUI(0, pb::ZProto_TypeJoinSessionAck, {pb::JoinSessionAck()});
    }
    modelPort->lines.clear();
    auto fresh = std::make_shared<RoomController>(port, model, nav);
    port->mediaResult = -1;
    nav->pushes = 0;
    fresh->BizNotificationToUI(0, pb::ZProto_TypeJoinSessionAck, {pb::JoinSessionAck()});
    ASSERT_EQ(modelPort->lines.size(), 1u);
    EXPECT_EQ(modelPort->lines[0].content, c.notice);
    EXPECT_EQ(nav->pushes, 0);  // stopped before the room is shown
  }
}

// The join answers and an accepted sub-channel change each leave their line in the log.
TEST_F(RoomTest, JoinAnswersAndASubChannelChangeLogTheirLines) {
  RoomController::resetLastMediaOpenedTopSid();
  const zorva::test::TempDir logs;
  zorva::test::LogTrap trap(logs.path());
  const auto logged = [&](const std::string& line) {
    const auto all = trap.everything();
    return all.find("[CHANNEL:INFO] " + line + "\r\n") != std::string::npos || all.find("[CHANNEL:INFO] " + line + "\n") != std::string::npos;
  };
  join(5);
  EXPECT_TRUE(logged("ZProto_TypeJoinSessionAck 处理"));
  EXPECT_TRUE(logged("进入频道发生错误 5"));
  model->setTopSid(kRoomTop);
  model->setCurrentSid(kRoomTop);
  port->mediaResult = -1;
  join();
  EXPECT_TRUE(logged("成功进入频道 sid = 87001"));
  EXPECT_TRUE(logged("打开媒体失败 ret = -1"));
  port->mediaResult = 0;
  join();
  port->mediaResult = -1;
  join();
  EXPECT_TRUE(logged("重复进频道，打开媒体失败 ret == -1"));
  model->setCurrentSid(kRoomSub);
  notify(0, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kRoomSub}});
  EXPECT_TRUE(logged("加入子频道 sid = 87002")) << trap.everything();
  fullQueue({1001});
  EXPECT_TRUE(logged("ZProto_TypeSessionMicqueueNotify 麦旭回来"));
}

// Every kind the dispatcher acts on is traced by its name and "处理"; the four it registers and
// passes over by name say "没有处理"; the call kinds it registers and any other number get the
// numbered line; the join answer (its own INFO line) and the idle push answer get none.
TEST(RoomDispatchTrace, EachKindIsTracedAsHandledPassedOverOrUnknown) {
  struct Case {
    std::int32_t uri;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {20, "ZProto_TypeSessionFaceAck 处理"},
      {22, "ZProto_TypeSubsessionListAck 处理"},
      {24, "ZProto_TypeSubsessionListallAck 处理"},
      {26, "ZProto_TypeSubsessionNamesAck 处理"},
      {28, "ZProto_TypeSubsessionDetailAck 处理"},
      {29, "ZProto_TypeSubsessionDetailChanged 处理"},
      {31, "ZProto_TypeSubsessionChanged 处理"},
      {35, "ZProto_TypeSubsessionUserListAck 处理"},
      {37, "ZProto_TypeSessionUserInfoAck 处理"},
      {40, "ZProto_TypeSessionEvent 处理"},
      {42, "ZProto_TypeSessionOnlineCountAck 处理"},
      {47, "ZProto_TypeSessionUserRoleChanged 处理"},
      {48, "ZProto_TypeSessionUserCapabilityChanged 处理"},
      {49, "ZProto_TypeSessionTextLimitModeChanged 处理"},
      {157, "ZProto_TypeSessionMicqueueDisable 处理"},
      {163, "ZProto_TypeSessionMicqueueDoubleTime 处理"},
      {169, "ZProto_TypeSessionMicqueueNotify 处理"},
      {219, "ZProto_TypeAppAddedNotify 处理"},
      {222, "ZProto_TypeFlowerConfigNotify 处理"},
      {227, "ZProto_TypeCardMicqueueNotify 处理"},
      {247, "ZProto_TypeApplicationDownLink 处理"},
      {251, "ZProto_TypeSessionUserSubsessionAck 处理"},
      {30, "ZProto_TypeVisitSubsession 没有处理"},
      {33, "ZProto_TypeSessionPwdAck 没有处理"},
      {39, "ZProto_TypeQuitSessionAck 没有处理"},
      {43, "ZProto_TypeSessionMediaInfoChanged 没有处理"},
      {112, "ZProto = 112 没有处理"},
      {136, "ZProto = 136 没有处理"},
      {221, "ZProto = 221 没有处理"},  // a request number inside the flower range: no flower notice
      {223, "ZProto = 223 没有处理"},
      {156, "ZProto = 156 没有处理"},  // just below the queue notices
      {170, "ZProto = 170 没有处理"},  // just above them
      {5000, "ZProto = 5000 没有处理"},
      {18, std::nullopt},
      {214, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(RoomController::dispatchTrace(c.uri), c.line);
  }
  // Every registered kind but the join answer and the idle push answer has its line.
  for (const std::int32_t uri : RoomController::listenedUris()) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(RoomController::dispatchTrace(uri).has_value(), uri != 18 && uri != 214);
  }
}

// The dispatch traces stay out of the log file; the join answer's own line is there.
TEST_F(RoomTest, DispatchTracesNeverReachTheLogFile) {
  const zorva::test::TempDir logs;
  zorva::test::LogTrap trap(logs.path());
  notify(0, pb::ZProto_TypeSubsessionDetailAck);
  notify(0, pb::ZProto_TypeVisitSubsession);
  notify(0, 5000);
  join(5);
  const auto all = trap.everything();
  EXPECT_EQ(all.find("ZProto_TypeSubsessionDetailAck 处理"), std::string::npos) << all;
  EXPECT_EQ(all.find("没有处理"), std::string::npos) << all;
  EXPECT_NE(all.find("[CHANNEL:INFO] ZProto_TypeJoinSessionAck 处理"), std::string::npos) << all;
}

TEST_F(RoomTest, CancelledJoinIgnoresEveryNotice) {
  port->cancelled = true;
  join();
  EXPECT_FALSE(room->joinEverSucceeded());
  EXPECT_EQ(count("openMedia"), 0);
  EXPECT_EQ(nav->pushes, 0);
}

TEST_F(RoomTest, FollowAnswerBeforeTheJoinIsAppliedAfterIt) {
  port->addSub(kRoomSub, 0);
  pb::SessionUserSubsessionAck ack;
  ack.set_result(pb::SessionUserSubsessionAck_Result_ResultSuccess);
  ack.mutable_info()->set_uid(99);
  ack.mutable_info()->set_topsid(kRoomTop);
  ack.mutable_info()->set_subsid(kRoomSub);
  notify(0, pb::ZProto_TypeSessionUserSubsessionAck, {ack});
  EXPECT_TRUE(port->changes.empty());
  join();
  ASSERT_EQ(port->changes.size(), 1u);
  EXPECT_EQ(port->changes[0].first, kRoomSub);
  EXPECT_FALSE(port->attrs.count("macro_followSid"));
}

// ---- sub-channel change answers and channel events

TEST_F(RoomTest, RefusedSubChannelChangeShowsTheReason) {
  const std::vector<std::pair<int, std::string>> cases{{1, "未知错误，请稍后重试"}, {2, "进入子频道失败"},
                                                       {3, "连接服务器失败，请稍后重试"}, {4, "子频道人数已满"},
                                                       {5, "没有权限访问"}, {77, "进入子频道失败"}};
  for (const auto& [result, text] : cases) {
    port->warnings.clear();
    notify(result, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kRoomSub}});
    EXPECT_EQ(port->warnings, (std::vector<std::string>{text})) << result;
  }
  EXPECT_EQ(view->splashRemovals, static_cast<int>(cases.size()));
  EXPECT_EQ(count("dropMembers"), 0);
}

TEST_F(RoomTest, AcceptedSubChannelChangeStopsSpeakingAndDropsTheOldQueue) {
  port->addMember(1, "a");
  fullQueue({1});
  ASSERT_EQ(listed(), (std::vector<std::int32_t>{1}));
  port->speakingNow = true;
  model->setCurrentSid(kRoomSub);  // as the messaging core does before the listeners hear it
  notify(0, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kRoomSub}});
  EXPECT_EQ(count("stopSpeak"), 1);
  EXPECT_FALSE(room->micqueueInfo().has_value());
  EXPECT_TRUE(room->maixuArray().empty());
  EXPECT_EQ(count("dropMembers"), 1);
  EXPECT_EQ(port->attrs["NewJoinChannel_currentSid"], kRoomSub);
  EXPECT_EQ(port->userInfoQueries.back(), (std::vector<std::int32_t>{kRoomMe}));
  EXPECT_EQ(port->delays["storeOnlineCount"], 2.0);
  EXPECT_EQ(view->treeRefreshes, 0) << "no record of the new sub-channel yet";
  // With its record known, the tree marks the sub-channel the user is in now.
  port->addSub(kRoomSub, 0);
  notify(0, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kRoomSub}});
  EXPECT_EQ(view->treeRefreshes, 1);
}

// The re-join memory is logged where it is written: the top channel on a join, the sub-channel on a
// change the service accepted, and nothing on a refused change.
TEST_F(RoomTest, TheRejoinMemoryIsLoggedWhereItIsWritten) {
  const zorva::test::TempDir logs;
  zorva::test::LogTrap trap(logs.path());
  join();
  model->setCurrentSid(kRoomSub);
  notify(5, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kRoomSub}});
  const auto refused = trap.everything();
  EXPECT_EQ(refused.find("NewJoinChannel_currentSid="), std::string::npos) << refused;
  notify(0, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kRoomSub}});
  const auto all = trap.everything();
  EXPECT_NE(all.find("[CHANNEL:INFO] assign MUser's NewJoinChannel_topSid=87001 "
                     "(in SingleChannelController::BizNotificationToUI:type:data:)"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("[CHANNEL:INFO] assign MUser's NewJoinChannel_currentSid=87002 "
                     "(in SingleChannelController::BizNotificationToUI:type:data:)"),
            std::string::npos)
      << all;
}

TEST_F(RoomTest, ChannelEventsKickOutOrWarn) {
  const std::vector<std::pair<int, std::string>> cases{{1, "发生未知错误"}, {2, "被踢出频道"}, {3, "你被禁止进入此频道"},
                                                       {4, "你所在的网段被禁止进入此频道"}, {5, "被踢出子频道"},
                                                       {9, "频道服务器错误"}};
  for (const auto& [code, text] : cases) {
    auto fresh = std::make_shared<test::FakeNav>();
    auto r = std::make_shared<RoomController>(port, model, fresh);
    port->warnings.clear();
    r->BizNotificationToUI(code, pb::ZProto_TypeSessionEvent, {std::int32_t{kRoomTop}});
    if (code == 5) {
      EXPECT_EQ(port->warnings, (std::vector<std::string>{text}));
      EXPECT_EQ(fresh->leaves, 0);
    } else {
      EXPECT_EQ(fresh->listError, text) << code;
      EXPECT_EQ(fresh->leaves, 1);
      EXPECT_EQ(fresh->pops, 1);
    }
  }
}

TEST_F(RoomTest, FlowerNoticesReachTheModelAndRedraw) {
  pb::FlowerChannelConfigNotify config;
  config.set_channelid(kRoomTop);
  config.set_isallowed(0);
  notify(0, pb::ZProto_TypeAppAddedNotify, {});
  EXPECT_EQ(room->flowerModel().flowerCurrentChannelSid, kRoomTop);
  notify(0, pb::ZProto_TypeFlowerChannelConfigNotify, {config});
  EXPECT_EQ(room->flowerModel().flowerFunctionEnable, ChannelFlowerModel::kFlowersOff);
  EXPECT_GE(view->flowers, 2);
}

// ---- the microphone queue

// The queue notices as one table: a starting queue, one notice, the queue and the list after it,
// and whether the user's own voice was stopped.
// The channel's flower setting turned on starts the navigator's flower clock; turned off, it
// does not.
TEST_F(RoomTest, FlowersAllowedStartTheFlowerClock) {
  const auto config = [this](std::uint32_t allowed) {
    pb::FlowerChannelConfigNotify notice;
    notice.set_channelid(kRoomTop);
    notice.set_isallowed(allowed);
    notify(0, pb::ZProto_TypeFlowerChannelConfigNotify, {notice});
  };
  notify(0, pb::ZProto_TypeAppAddedNotify, {});  // the flowers' channel
  config(1);
  for (const std::uint32_t allowed : {0u, 1u, 0u}) {
    SCOPED_TRACE(allowed);
    const int before = nav->flowerTimerStarts;
    config(allowed);
    EXPECT_EQ(nav->flowerTimerStarts - before, static_cast<int>(allowed));
    EXPECT_EQ(room->flowerModel().flowerFunctionEnable,
              allowed ? ChannelFlowerModel::kFlowersOn : ChannelFlowerModel::kFlowersOff);
  }
}

// The flower clock's tick redraws the bubble only when the bubble's picture changes: the growth
// of the next flower reaching another fifth of its period, or a grown flower filling it red.
TEST_F(RoomTest, TheFlowerClockRedrawsTheBubbleOnlyWhenItsPictureChanges) {
  auto& flowers = room->flowerModel();
  const auto now = std::chrono::duration_cast<seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  flowers.user_current_count = 0;
  flowers.user_grown_period = 300;
  flowers.timeInterval_get_user_current_count = now - 150;  // half the way to the next flower
  const int before = view->flowers;
  flowers.refreshFlowerLevel();
  EXPECT_EQ(flowers.levelImageStr, "icon_channel_qipao2.PNG");
  EXPECT_EQ(view->flowers - before, 1);

  flowers.refreshFlowerLevel();
  EXPECT_EQ(view->flowers - before, 1) << "the same picture is not drawn again";

  flowers.user_current_count = 1;
  flowers.refreshFlowerLevel();
  EXPECT_EQ(flowers.levelImageStr, "icon_channel_hongqipao.PNG");
  EXPECT_EQ(view->flowers - before, 2);
}

TEST_F(RoomTest, QueueNoticesEditTheQueue) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> start;
    std::function<std::pair<int, std::any>()> notice;
    std::vector<std::int32_t> after;
    bool ownVoiceStopped;
  };
  const auto ch = static_cast<std::uint32_t>(kRoomTop);
  const std::vector<Case> cases{
      {"join", {1}, [&] { pb::SessionMicqueueJoin n; n.set_channelid(ch); n.add_uids(2); n.add_uids(1); n.add_uids(3);
                          return std::pair<int, std::any>{160, n}; }, {1, 2, 3}, false},
      {"drag", {1}, [&] { pb::SessionMicqueueDrag n; n.set_channelid(ch); n.set_uid(kRoomMe);
                          return std::pair<int, std::any>{158, n}; }, {1, kRoomMe}, false},
      {"leave self", {kRoomMe, 2}, [&] { pb::SessionMicqueueLeave n; n.set_channelid(ch); n.add_uids(kRoomMe);
                                     return std::pair<int, std::any>{159, n}; }, {2}, true},
      {"kick other", {kRoomMe, 2}, [&] { pb::SessionMicqueueKick n; n.set_channelid(ch); n.set_uid(2);
                                     return std::pair<int, std::any>{161, n}; }, {kRoomMe}, false},
      {"kick self", {kRoomMe, 2}, [&] { pb::SessionMicqueueKick n; n.set_channelid(ch); n.set_uid(kRoomMe);
                                    return std::pair<int, std::any>{161, n}; }, {2}, true},
      {"kick all with self", {1, kRoomMe}, [&] { pb::SessionMicqueueKickAll n; n.set_channelid(ch);
                                             return std::pair<int, std::any>{162, n}; }, {}, true},
      {"kick all without self", {1, 2}, [&] { pb::SessionMicqueueKickAll n; n.set_channelid(ch);
                                              return std::pair<int, std::any>{162, n}; }, {}, false},
      {"mute", {1, 2}, [&] { pb::SessionMicqueueMute n; n.set_channelid(ch); n.set_ismute(true);
                             return std::pair<int, std::any>{164, n}; }, {1, 2}, true},
      {"move second up", {1, 2, 3}, [&] { pb::SessionMicqueueMove n; n.set_channelid(ch); n.set_uid(2); n.set_isdown(false);
                                          return std::pair<int, std::any>{165, n}; }, {2, 1, 3}, false},
      {"move first down", {1, 2, 3}, [&] { pb::SessionMicqueueMove n; n.set_channelid(ch); n.set_uid(1); n.set_isdown(true);
                                           return std::pair<int, std::any>{165, n}; }, {2, 1, 3}, false},
      {"move last down", {1, 2, 3}, [&] { pb::SessionMicqueueMove n; n.set_channelid(ch); n.set_uid(3); n.set_isdown(true);
                                          return std::pair<int, std::any>{165, n}; }, {1, 2, 3}, false},
      {"turn", {1, 2, 3}, [&] { pb::SessionMicqueueTurn n; n.set_channelid(ch); n.set_uid(3); n.set_time(60);
                                return std::pair<int, std::any>{166, n}; }, {3, 1, 2}, false},
      {"timeout self", {kRoomMe, 2}, [&] { pb::SessionMicqueueTimeout n; n.set_channelid(ch); n.set_uid(kRoomMe);
                                       return std::pair<int, std::any>{167, n}; }, {2}, true},
      {"top in queue", {1, 2, 3}, [&] { pb::SessionMicqueueTop n; n.set_channelid(ch); n.set_uid(3);
                                        return std::pair<int, std::any>{168, n}; }, {1, 3, 2}, false},
      {"top empty queue", {}, [&] { pb::SessionMicqueueTop n; n.set_channelid(ch); n.set_uid(3);
                                    return std::pair<int, std::any>{168, n}; }, {3}, false},
      {"other sub-channel", {1, 2}, [&] { pb::SessionMicqueueJoin n; n.set_channelid(ch + 5); n.add_uids(3);
                                          return std::pair<int, std::any>{160, n}; }, {1, 2}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = std::make_shared<RoomController>(port, model, nav);
    for (std::int32_t uid : {1, 2, 3, kRoomMe}) port->addMember(uid, "m" + std::to_string(uid));
    pb::SessionMicqueueListNotify full;
    full.set_channelid(ch);
    full.mutable_micqueueinfo()->set_ismute(false);
    full.mutable_micqueueinfo()->set_isdisable(false);
    full.mutable_micqueueinfo()->set_spendtime(0);
    full.mutable_micqueueinfo()->set_totaltime(60);
    for (auto u : c.start) full.mutable_micqueueinfo()->add_uids(u);
    r->BizNotificationToUI(0, pb::ZProto_TypeSessionMicqueueNotify, {full});
    port->speakingNow = true;
    port->calls.clear();
    const auto [uri, notice] = c.notice();
    r->BizNotificationToUI(0, uri, {notice});
    EXPECT_EQ(r->micqueueInfo()->mutableUidsList, c.after);
    std::vector<std::int32_t> shown;
    for (const auto& e : r->maixuArray()) shown.push_back(e.member->uid);
    EXPECT_EQ(shown, c.after);
    EXPECT_EQ(count("stopSpeak"), c.ownVoiceStopped ? 1 : 0);
  }
}

// The queue ends the user's speaking through the room view's microphone button; where the button does
// nothing (idle mode freezes it), the room still ends the speaking itself, once.
TEST_F(RoomTest, TheQueueEndsTheOwnSpeakingThroughTheViewsButton) {
  for (const bool buttonActs : {true, false}) {
    SCOPED_TRACE(buttonActs ? "the button ends it" : "a frozen button");
    view->mikeClicks = 0;
    view->onClickMike = [&] {
      if (buttonActs) room->clickMike();
    };
    fullQueue({kRoomMe, 2});
    port->speakingNow = true;
    port->calls.clear();
    pb::SessionMicqueueTimeout n;
    n.set_channelid(static_cast<std::uint32_t>(kRoomTop));
    n.set_uid(kRoomMe);
    notify(0, pb::ZProto_TypeSessionMicqueueTimeout, {n});
    EXPECT_EQ(view->mikeClicks, 1);
    EXPECT_FALSE(port->speakingNow);
    EXPECT_EQ(count("stopSpeak"), 1);
  }
  view->onClickMike = nullptr;
}

TEST_F(RoomTest, DisableForAnotherSubChannelStillRedrawsAndEmptyNoticesAreDropped) {
  pb::SessionMicqueueDisable other;
  other.set_channelid(kRoomSub);
  other.set_isdisable(true);
  notify(0, pb::ZProto_TypeSessionMicqueueDisable, {other});
  EXPECT_EQ(view->mikeBabies, 1);
  EXPECT_FALSE(room->micqueueInfo()->isDisable);
  notify(0, pb::ZProto_TypeSessionMicqueueJoin, {});
  EXPECT_EQ(room->micqueueInfo()->mutableUidsList.size(), 0u);
}

// Between a switch's quit and the new join's answer the channel just left may still send its queue
// notices: none of them becomes the new room's sub-channel or queue. Once the join is answered, a
// room without a sub-channel takes the notice's, as before.
TEST_F(RoomTest, QueueNoticesBeforeTheJoinsAnswerAreNotTheRoomsOwn) {
  model->setTopSid(0);
  model->setCurrentSid(0);
  pb::SessionMicqueueJoin stale;
  stale.set_channelid(kRoomSub + 40);  // a sub-channel of the channel left
  stale.add_uids(5);
  notify(0, pb::ZProto_TypeSessionMicqueueJoin, {stale});
  EXPECT_EQ(model->currentSid(), 0);
  EXPECT_TRUE(queue().empty());

  model->setTopSid(kRoomTop);  // the join's answer
  pb::SessionMicqueueJoin own;
  own.set_channelid(kRoomSub);
  own.add_uids(6);
  notify(0, pb::ZProto_TypeSessionMicqueueJoin, {own});
  EXPECT_EQ(model->currentSid(), kRoomSub);
  EXPECT_EQ(queue(), std::vector<std::int32_t>{6});
}

TEST_F(RoomTest, TurnClockStopsWhileMuted) {
  port->addMember(1, "a");
  fullQueue({1, 2}, 60, 10);
  EXPECT_EQ(room->turnSecondsLeft(), 50);
  clock->advance(seconds(5));
  EXPECT_EQ(room->turnSecondsLeft(), 45);
  pb::SessionMicqueueMute mute;
  mute.set_channelid(kRoomTop);
  mute.set_ismute(true);
  notify(0, pb::ZProto_TypeSessionMicqueueMute, {mute});
  clock->advance(seconds(30));
  EXPECT_TRUE(room->muted());
  EXPECT_EQ(room->turnSecondsLeft(), 45);
  mute.set_ismute(false);
  notify(0, pb::ZProto_TypeSessionMicqueueMute, {mute});
  EXPECT_EQ(room->turnSecondsLeft(), 45);
  clock->advance(seconds(5));
  EXPECT_EQ(room->turnSecondsLeft(), 40);
  // A turn notice sets the clock from the service's figure.
  pb::SessionMicqueueTurn turn;
  turn.set_channelid(kRoomTop);
  turn.set_uid(2);
  turn.set_time(20);
  notify(0, pb::ZProto_TypeSessionMicqueueTurn, {turn});
  EXPECT_EQ(room->turnSecondsLeft(), 20);
  // A manager doubles the speaker's time: the clock shows the service's figure; for anyone but the
  // speaker it is not touched.
  pb::SessionMicqueueDoubleTime twice;
  twice.set_channelid(kRoomTop);
  twice.set_uid(1);
  twice.set_time(50);
  notify(0, pb::ZProto_TypeSessionMicqueueDoubleTime, {twice});
  EXPECT_EQ(room->turnSecondsLeft(), 20);
  twice.set_uid(2);
  notify(0, pb::ZProto_TypeSessionMicqueueDoubleTime, {twice});
  EXPECT_EQ(room->turnSecondsLeft(), 50);
}

TEST_F(RoomTest, MissingMemberRecordsAreAskedInOneBatchAndTheListIsRebuiltWhenTheyArrive) {
  port->addMember(1, "a");
  port->addMember(3, "c");
  fullQueue({1});
  ASSERT_EQ(listed(), (std::vector<std::int32_t>{1}));
  port->userInfoQueries.clear();
  pb::SessionMicqueueJoin join3;
  join3.set_channelid(kRoomTop);
  for (std::uint32_t u : {2u, 3u, 4u}) join3.add_uids(u);
  notify(0, pb::ZProto_TypeSessionMicqueueJoin, {join3});
  EXPECT_EQ(queue(), (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(port->userInfoQueries, (std::vector<std::vector<std::int32_t>>{{2, 4}}));
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{1}));  // unchanged until the records come

  port->addMember(2, "b");
  notify(0, pb::ZProto_TypeSessionUserInfoAck, {port->members[2]});
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{1}));  // 4 is still on its way
  port->addMember(4, "d");
  notify(0, pb::ZProto_TypeSessionUserInfoAck, {port->members[4]});
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

// The speaker named for the channel bar follows the queue as the service changes it, also while
// the room's screen is away: the first in line, nobody once the queue is empty. In free speech the
// voices heard name the speaker, not the queue.
TEST_F(RoomTest, TheSpeakerNamedForTheChannelBarFollowsTheQueue) {
  room->setView(std::weak_ptr<RoomView>());  // the room's screen is away
  port->addSub(kRoomTop, 2);
  port->addMember(kRoomMe, "晓风");
  port->addMember(1, "小雨");
  port->addMember(2, "阿杰");
  fullQueue({kRoomMe, 1, 2});
  EXPECT_EQ(room->currMikeBabyName(), "晓风");
  pb::SessionMicqueueTimeout over;  // the user's own turn is over
  over.set_channelid(kRoomTop);
  over.set_uid(kRoomMe);
  notify(0, pb::ZProto_TypeSessionMicqueueTimeout, {over});
  EXPECT_EQ(room->currMikeBabyName(), "小雨");
  pb::SessionMicqueueTurn turn;
  turn.set_channelid(kRoomTop);
  turn.set_uid(2);
  turn.set_time(60);
  notify(0, pb::ZProto_TypeSessionMicqueueTurn, {turn});
  EXPECT_EQ(room->currMikeBabyName(), "阿杰");
  pb::SessionMicqueueKickAll all;
  all.set_channelid(kRoomTop);
  notify(0, pb::ZProto_TypeSessionMicqueueKickAll, {all});
  EXPECT_EQ(room->currMikeBabyName(), "");
  EXPECT_EQ(nav->newSpeakers, (std::vector<std::string>{"晓风", "小雨", "阿杰", ""}));

  // A newcomer without a record is named once the record comes.
  pb::SessionMicqueueJoin join;
  join.set_channelid(kRoomTop);
  join.add_uids(9);
  notify(0, pb::ZProto_TypeSessionMicqueueJoin, {join});
  EXPECT_EQ(room->currMikeBabyName(), "");
  port->addMember(9, "小明");
  notify(0, pb::ZProto_TypeSessionUserInfoAck, {port->members[9]});
  EXPECT_EQ(room->currMikeBabyName(), "小明");

  port->subs[kRoomTop]->style = 0;  // free speech
  fullQueue({1});
  EXPECT_EQ(room->currMikeBabyName(), "小明") << "the queue does not name the speaker";
}

TEST_F(RoomTest, SpeakersComeFirstInFreeSpeechButNotInQueueMode) {
  port->addSub(kRoomTop, 0);
  port->addMember(1, "a");
  port->addMember(2, "b");
  fullQueue({1});
  room->addMember(port->members[2], port->roles[2], true);
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(room->getMikeBabyNameOfSpeaking(), "b");
  port->subs[kRoomTop]->style = 2;
  room->removeSpeakingUserNotInMaixu();
  room->addMember(port->members[2], port->roles[2], true);
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{1}));
}

// Emptying the shown list keeps the service's queue; emptying all drops both. A speaker report
// from the media reaches the room view unchanged, and nothing else changes.
TEST_F(RoomTest, EmptyingTheListKeepsTheQueueAndSpeakerReportsGoToTheView) {
  port->addSub(kRoomTop, 2);
  port->addMember(1, "a");
  port->addMember(2, "b");
  fullQueue({1, 2});
  ASSERT_EQ(listed(), (std::vector<std::int32_t>{1, 2}));
  room->removeAllMaixuArray();
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(queue(), (std::vector<std::int32_t>{1, 2}));
  {
    // The rebuild empties the list first, and traces it (below the log's levels).
    zorva::test::DroppedLines traces;
    ASSERT_TRUE(room->addAllMemberToMaixuInData());
    EXPECT_NE(traces.lines().find("[CHANNEL:DEBUG] maixuArray removeAllObjects\n"), std::string::npos) << traces.lines();
  }
  EXPECT_EQ(listed(), (std::vector<std::int32_t>{1, 2})) << "the list is rebuilt from the queue it kept";
  room->removeAllMaixu();
  EXPECT_TRUE(listed().empty());
  EXPECT_TRUE(queue().empty());

  const int redraws = view->mikeBabies;
  room->mikeBaby(2, kRoomTop, true);
  room->mikeBaby(-5, 0, false);
  using Report = test::FakeView::SpeakerReport;
  EXPECT_EQ(view->speakerReports, (std::vector<Report>{{2, kRoomTop, true}, {-5, 0, false}}));
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(view->mikeBabies, redraws);
  view.reset();
  room->mikeBaby(2, kRoomTop, false);  // no view: dropped
}

// A sub-channel whose details have not come yet (a new record: its style is not known) reports no
// queue: the queue button offers nothing, as in free speech.
TEST_F(RoomTest, NoQueueIsReportedBeforeTheSubChannelsDetailsCome) {
  port->subs[kRoomTop] = std::make_shared<DBTSubchannel>();
  port->subs[kRoomTop]->sid = kRoomTop;
  port->addMember(kRoomMe, "me", 100);
  EXPECT_EQ(port->subs[kRoomTop]->style, DBTSubchannel::kStyleUnknown);
  EXPECT_EQ(room->getMicQueueStatus(), 1);
  port->subs[kRoomTop]->style = 2;  // the details: a queue
  EXPECT_EQ(room->getMicQueueStatus(), 0);
}

TEST_F(RoomTest, QueueButtonByRoleAndState) {
  port->addSub(kRoomTop, 2);
  port->addMember(kRoomMe, "me", 25);
  fullQueue({});
  EXPECT_EQ(room->getMicQueueStatus(), 0);
  port->subs[kRoomTop]->is_guest_limit = true;
  EXPECT_EQ(room->getMicQueueStatus(), 1);  // guests may not join here
  port->roles[kRoomMe]->roleAndSidDic[0] = 200;
  EXPECT_EQ(room->getMicQueueStatus(), 0);  // managers always may
  room->clickQueue();
  EXPECT_EQ(count("joinQueue"), 1);
  pb::SessionMicqueueJoin j;
  j.set_channelid(kRoomTop);
  j.add_uids(kRoomMe);
  notify(0, pb::ZProto_TypeSessionMicqueueJoin, {j});
  EXPECT_EQ(room->getMicQueueStatus(), 2);
  EXPECT_TRUE(room->selfIsFirstInMaixuArray());
  port->guest = true;
  EXPECT_EQ(room->getMicQueueStatus(), 1);
}

// The room's manager and guest tests, the model's text rules and the role classes read one effective
// role: the role in the sub-channel the user is in, with the top channel's role first (by id, else by
// short id) and, for a plain member, the sub-channel's own role and its parent's. The user is two
// levels down: top, kRoomSub, kDeep.
TEST_F(RoomTest, TheRoomTheTextRulesAndTheRoleClassesAgreeOnManagersAndGuests) {
  constexpr std::int32_t kDeep = 87003, kOther = 87004, kShort = 555;
  modelPort->subs[kRoomSub] = subchannel(kRoomSub, kRoomTop);
  modelPort->subs[kDeep] = subchannel(kDeep, kRoomSub);
  modelPort->subs[kOther] = subchannel(kOther, kRoomTop);
  model->setAsid(kShort);
  model->setCurrentSid(kDeep);
  port->addSub(kDeep, 2);
  port->subs[kDeep]->is_guest_limit = true;  // guests may not join the queue here
  CurrentChannelInfo::setShared(model);

  struct Case {
    const char* name;
    std::optional<std::map<std::int32_t, std::int32_t>> roles;  // none: no record
    bool manager, guest;
  };
  const Case cases[] = {
      {"no record", std::nullopt, false, true},
      {"a guest of the top channel", {{{kRoomTop, 25}}}, false, true},
      {"a visitor", {{{kRoomTop, 88}}}, false, false},
      {"a plain member", {{{kRoomTop, 100}}}, false, false},
      {"a manager of the top channel", {{{kRoomTop, 200}}}, true, false},
      {"a role under the short id", {{{kShort, 200}}}, true, false},
      {"the id's role before the short id's", {{{kRoomTop, 25}, {kShort, 200}}}, false, true},
      {"a member managing this sub-channel", {{{kRoomTop, 100}, {kDeep, 150}}}, true, false},
      {"a member managing its parent", {{{kRoomTop, 100}, {kRoomSub, 150}}}, true, false},
      {"a member managing another sub-channel", {{{kRoomTop, 100}, {kOther, 150}}}, false, false},
      {"a guest mark here does not demote a member", {{{kRoomTop, 100}, {kDeep, 25}}}, false, false},
      {"a sub-channel role without a top role", {{{kDeep, 150}}}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<ChannelRole> record;
    if (c.roles) record = std::make_shared<ChannelRole>(ChannelRole{kRoomMe, *c.roles});
    if (record) {
      port->roles[kRoomMe] = record;
      modelPort->roles[kRoomMe] = *record;
    } else {
      port->roles.erase(kRoomMe);
      modelPort->roles.erase(kRoomMe);
    }
    EXPECT_EQ(room->selfIsManager(), c.manager);
    EXPECT_EQ(room->canJoinMicQueue(), c.manager || !c.guest);
    EXPECT_EQ(ChannelRoleClass::isManager(record.get(), *model), c.manager);
    EXPECT_EQ(ChannelRoleClass::isGuest(record.get(), *model), c.guest);
    EXPECT_EQ(ChannelRoleClass::isManager(record.get()), c.manager) << "the shared model's form";
    EXPECT_EQ(ChannelRoleClass::isGuest(record.get()), c.guest) << "the shared model's form";
    SImInfo info;
    modelPort->subs[kDeep].text_limit_mode = 2;  // only managers write
    EXPECT_EQ(model->prepareSendText(3, info), c.manager ? CurrentChannelInfo::kTextMayGo : CurrentChannelInfo::kNoText);
    modelPort->subs[kDeep].text_limit_mode = 3;  // guests may not write
    EXPECT_EQ(model->prepareSendText(3, info), c.guest ? CurrentChannelInfo::kNoGuestText : CurrentChannelInfo::kTextMayGo);
  }
  CurrentChannelInfo::setShared(nullptr);
}

// ---- sub-channels and passwords

// The log names the sub-channel the channel's face answer and a sub-channel change found the user
// in, and the face answer the channel's stored title.
TEST_F(RoomTest, TheFaceAnswerAndASubChannelChangeLogTheSubChannel) {
  DBTChannel top;
  top.sid = kRoomTop, top.asid = 8701, top.title = "语音大厅";
  port->topChannel = top;
  model->setAsid(8701);
  const zorva::test::TempDir logs;
  zorva::test::LogTrap trap(logs.path());
  notify(0, pb::ZProto_TypeSessionFaceAck);
  model->setCurrentSid(kRoomSub);
  notify(0, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kRoomSub}});
  const auto all = trap.everything();
  EXPECT_NE(all.find("ZProto_TypeSessionFaceAck currentSid = 87001  asid = 8701  title = 语音大厅"), std::string::npos)
      << all;
  EXPECT_NE(all.find("ZProto_TypeSubsessionChanged currentSid = 87002"), std::string::npos) << all;
}

TEST_F(RoomTest, PasswordDialogPathNeverLogsThePassword) {
  zorva::test::TempDir folder;
  zorva::test::LogTrap trap(folder.path());
  const std::string secret = "s3cr3t-pass";
  port->addSub(kRoomTop, 0);
  port->addSub(kRoomSub, 0, true);
  port->addMember(kRoomMe, "me", 100);
  room->clickJoinSubChannel(kRoomSub);
  EXPECT_EQ(view->passwordDialogs, (std::vector<std::int32_t>{kRoomSub}));
  room->passwordDialogAnswer(1, std::string());  // empty: asked again
  EXPECT_EQ(view->passwordDialogs.size(), 2u);
  EXPECT_TRUE(port->changes.empty());
  room->passwordDialogAnswer(1, std::string("wrong"));
  notify(5, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kRoomSub}});
  EXPECT_EQ(port->textAttr("inputOfSid_87002"), "wrong") << "the typed password stays";
  EXPECT_FALSE(port->textAttr("correctOfSid_87002")) << "a refused password is not kept as accepted";
  room->passwordDialogAnswer(1, secret);
  ASSERT_EQ(port->changes.size(), 2u);
  EXPECT_EQ(port->changes[1], std::make_pair(kRoomSub, std::optional<std::string>(secret)));
  model->setCurrentSid(kRoomSub);
  notify(0, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kRoomSub}});
  EXPECT_EQ(port->textAttr("correctOfSid_87002"), secret);
  EXPECT_TRUE(nav->passwordIsRight);
  // Back to the top and in again without the dialog: the accepted password goes with the request.
  model->setCurrentSid(kRoomTop);
  room->joinSubChannelSid(kRoomSub, std::nullopt);
  EXPECT_EQ(port->changes.back(), std::make_pair(kRoomSub, std::optional<std::string>(secret)));
  // Cancel forgets the pending sub-channel.
  room->inputPassword(kRoomSub);
  room->passwordDialogAnswer(0, std::nullopt);
  EXPECT_EQ(room->tempJoinSid(), 0);
  EXPECT_EQ(trap.everything().find(secret), std::string::npos);
  EXPECT_EQ(trap.everything().find("wrong"), std::string::npos);
}

// The link went away and came back: the re-join returns to the sub-channel the user was in, with
// the password the service accepted there, though the last try (another sub-channel, a wrong
// password) was refused and the leave under the re-join cleared the channel.
TEST_F(RoomTest, TheReJoinReturnsToAProtectedSubChannelWithItsAcceptedPassword) {
  constexpr std::int32_t kOtherSub = kRoomSub + 1;
  port->addSub(kRoomTop, 0);
  port->addSub(kRoomSub, 0, true);
  port->addSub(kOtherSub, 0, true);
  port->addMember(kRoomMe, "me", 100);
  join();
  room->clickJoinSubChannel(kRoomSub);
  room->passwordDialogAnswer(1, std::string("secret"));
  model->setCurrentSid(kRoomSub);
  notify(0, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kRoomSub}});
  room->clickJoinSubChannel(kOtherSub);
  room->passwordDialogAnswer(1, std::string("wrong"));
  notify(5, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kOtherSub}});
  ASSERT_FALSE(nav->passwordIsRight);

  // The navigation remembers where the user was; the leave under the re-join resets the channel.
  nav->lastCurrentSid = kRoomSub;
  model->Reset();
  model->setTopSid(kRoomTop);
  model->setCurrentSid(kRoomTop);
  port->changes.clear();
  join();
  ASSERT_EQ(port->changes.size(), 1u);
  EXPECT_EQ(port->changes[0], std::make_pair(kRoomSub, std::optional<std::string>("secret")));
}

TEST_F(RoomTest, SubChannelEntryChecks) {
  port->addSub(kRoomTop, 0);
  port->addSub(kRoomSub, 0, true);
  port->addMember(kRoomMe, "boss", 200);
  room->clickJoinSubChannel(kRoomSub);  // a manager passes the password
  EXPECT_TRUE(view->passwordDialogs.empty());
  EXPECT_EQ(port->changes.size(), 1u);

  model->setCurrentSid(kRoomSub);
  port->subs[kRoomTop]->topAccessLimit = true;
  port->roles[kRoomMe]->roleAndSidDic[0] = 88;
  room->clickJoinSubChannel(kRoomTop);
  EXPECT_EQ(port->warnings, (std::vector<std::string>{"当前设置不允许游客或嘉宾进入顶级频道"}));
  port->subs[kRoomTop]->sub_member_only = true;
  port->roles[kRoomMe]->roleAndSidDic[0] = 60;
  EXPECT_FALSE(room->canJoinSubChannel(kRoomSub + 1));
  EXPECT_TRUE(room->canJoinSubChannel(kRoomTop));
  port->logined = false;
  room->joinSubChannelSid(kRoomSub + 1, std::nullopt);
  EXPECT_EQ(port->warnings.back(), "你还处于未登录状态，无法切换子频道");
  EXPECT_EQ(port->changes.size(), 1u);
}

// A members-only channel lets into its sub-channels those whose role in the top channel is above
// 65. Each record files other roles under the sub-channel picked, the one the user is in and no
// sub-channel at all, so that a look-up under any sid but the top channel's changes the answer.
TEST_F(RoomTest, AMembersOnlyChannelLetsInRolesAbove65InTheTopChannel) {
  constexpr std::int32_t kPicked = kRoomSub + 1;
  struct Case {
    std::int32_t topRole;
    bool membersOnly;
    bool letIn;
  };
  const Case cases[] = {
      {65, true, false}, {66, true, true},  {100, true, true},
      {200, true, true}, {25, false, true}, {65, false, true},
  };
  port->addSub(kRoomTop, 0);
  port->addSub(kRoomSub, 0);
  port->addSub(kPicked, 0);
  port->addMember(kRoomMe, "me", 25);
  model->setCurrentSid(kRoomSub);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "role " << c.topRole << (c.membersOnly ? ", members only" : ", open"));
    port->warnings.clear();
    port->subs[kRoomTop]->sub_member_only = c.membersOnly;
    port->roles[kRoomMe]->roleAndSidDic = {{0, 25}, {kRoomTop, c.topRole}, {kRoomSub, 25}, {kPicked, 200}};
    EXPECT_EQ(room->canJoinSubChannel(kPicked), c.letIn);
    EXPECT_EQ(port->warnings, c.letIn ? std::vector<std::string>{} : std::vector<std::string>{"你没有进入这个频道的权限"});
  }
}

// The console names the sub-channel asked for and only whether a password goes with it (also the
// one accepted before and sent again); the line stays out of the log file.
TEST_F(RoomTest, TheChangeIsTracedOnTheConsoleWithoutThePassword) {
  const std::string secret = "s3cr3t-pass";
  constexpr std::int32_t kOpen = kRoomSub + 1;
  struct Case {
    const char* what;
    std::int32_t sid;
    std::optional<std::string> password;
    bool acceptedBefore;
    const char* line;
  };
  const Case cases[] = {
      {"typed", kRoomSub, secret, false, "newSid = |87002|  pwd = |(given)|\n"},
      {"accepted before", kRoomSub, std::nullopt, true, "newSid = |87002|  pwd = |(given)|\n"},
      {"none", kOpen, std::nullopt, false, "newSid = |87003|  pwd = |(null)|\n"},
  };
  const zorva::test::TempDir folder;
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    port->removeAttr("correctOfSid_87002");
    if (c.acceptedBefore) port->setTextAttr("correctOfSid_87002", secret);
    std::string traces;
    std::string file;
    {
      zorva::test::ConsoleAndFile log(folder.path() / std::to_string(++round));
      room->joinSubChannelSid(c.sid, c.password);
      traces = log.traces();
      file = log.file();
    }
    EXPECT_EQ(traces, c.line);
    EXPECT_EQ(file.find("newSid"), std::string::npos) << file;
    EXPECT_EQ(file.find(secret), std::string::npos) << file;
  }
}

// The room's traces for the person at the console: the join answer (and the opened media's top
// channel), the entered sub-channel (also in the log), each flower notice by its kind's name, the
// flower clock's remaining seconds and the basketball push. Only the sub-channel line reaches the file.
TEST_F(RoomTest, TheRoomTellsTheConsoleOfJoinsSubChannelsFlowersAndPushes) {
  pb::FlowerSyncMyData sync;
  sync.set_currentcount(2);
  sync.set_remaintime(120);
  pb::FlowerConfigNotify config;
  config.set_grownperiod(300);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string traces;
    const char* inFile;  // a line the log file holds too, or none
  };
  const Case cases[] = {
      {"a join whose media opened", [&] { join(); },
       "singleChannelController ZProto_TypeJoinSessionAck\ntopsid = 87001\n", nullptr},
      {"a join whose media did not open",
       [&] {
         port->mediaResult = -1;
         join();
         port->mediaResult = 0;
       },
       "singleChannelController ZProto_TypeJoinSessionAck\n", nullptr},
      {"a refused first join clears the top channel",
       [&] {
         auto fresh = std::make_shared<RoomController>(port, model, std::make_shared<test::FakeNav>());
         pb::JoinSessionAck ack;
         fresh->BizNotificationToUI(1, pb::ZProto_TypeJoinSessionAck, {ack});
         model->setTopSid(kRoomTop);
       },
       "singleChannelController ZProto_TypeJoinSessionAck\ntopsid = 0\ntopsid = 87001\n", nullptr},
      {"an accepted sub-channel change",
       [&] {
         model->setCurrentSid(kRoomSub);
         notify(0, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kRoomSub}});
       },
       "加入子频道 sid = 87002\n", "[CHANNEL:INFO] 加入子频道 sid = 87002"},
      {"flowers added", [&] { notify(0, pb::ZProto_TypeAppAddedNotify, {}); }, "flower ZProto_TypeAppAddedNotify\n",
       nullptr},
      {"flowers removed", [&] { notify(0, pb::ZProto_TypeAppRemovedNotify, {}); },
       "flower ZProto_TypeAppRemovedNotify\n", nullptr},
      {"the flower setting", [&] { notify(0, pb::ZProto_TypeFlowerConfigNotify, {config}); },
       "flower ZProto_TypeFlowerConfigNotify\n", nullptr},
      {"a flower given", [&] { notify(0, pb::ZProto_TypeFlowerGiftNotify, {}); },
       "flower ZProto_TypeFlowerGiftNotify\n", nullptr},
      {"the own flowers", [&] { notify(0, pb::ZProto_TypeFlowerSyncMyData, {sync}); },
       "flower ZProto_TypeFlowerSyncMyData\nuser_remain_time = 120\n", nullptr},
      {"the own flowers without a record", [&] { notify(0, pb::ZProto_TypeFlowerSyncMyData, {}); },
       "flower ZProto_TypeFlowerSyncMyData\nuser_remain_time = 120\n", nullptr},
      {"the channel's flower setting", [&] { notify(0, pb::ZProto_TypeFlowerChannelConfigNotify, {}); },
       "flower ZProto_TypeFlowerChannelConfigNotify\n", nullptr},
      {"the queue head's flowers", [&] { notify(0, pb::ZProto_TypeCardMicqueueNotify, {}); },
       "flower ZProto_TypeCardMicqueueNotify\n", nullptr},
      {"a basketball push without data", [&] { notify(0, pb::ZProto_TypeApplicationDownLink, {}); },
       "flower ZProto_TypeApplicationDownLink\n", nullptr},
  };
  const zorva::test::TempDir folder;
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string traces;
    std::string file;
    {
      zorva::test::ConsoleAndFile log(folder.path() / std::to_string(++round));
      c.act();
      traces = log.traces();
      file = log.file();
    }
    EXPECT_EQ(traces, c.traces);
    if (c.inFile) {
      EXPECT_NE(file.find(c.inFile), std::string::npos) << file;
    }
    for (const char* consoleOnly : {"singleChannelController ZProto_TypeJoinSessionAck", "topsid = ", "flower Z",
                                    "user_remain_time"})
      EXPECT_EQ(file.find(consoleOnly), std::string::npos) << file;
  }
}

// ---- what the room lacks, asked of a service that does not answer

// Runs the pacer's retry of the name the given number of times (fewer when it is gone), the
// screens asking between; the pauses it waited.
std::vector<double> runRetries(test::FakeRoomPort& port, const std::string& name, const std::function<void()>& screensAsk,
                               int times) {
  std::vector<double> pauses;
  for (int run = 0; run < times && port.delayed.count(name); ++run) {
    pauses.push_back(port.delays[name]);
    port.runDelayed(name);
    screensAsk();  // the screens go on asking on every redraw
  }
  return pauses;
}

TEST_F(RoomTest, DetailsAskedOnEveryRedrawGoOutOnceThenAfterGrowingPausesAndNeverStop) {
  for (int redraw = 0; redraw < 10; ++redraw) room->queryChannelDetail(kRoomSub);
  EXPECT_EQ(count("detail"), 1);
  const auto pauses = runRetries(*port, "ask detail 87002", [&] { room->queryChannelDetail(kRoomSub); }, 7);
  EXPECT_EQ(pauses, (std::vector<double>{2, 4, 8, 16, 32, 32, 32})) << "then on at the longest pause";
  EXPECT_EQ(count("detail"), 8) << "each retry sent once, the redraws nothing";
  EXPECT_TRUE(port->delayed.count("ask detail 87002")) << "still asked";

  // The answer after all: the retries end, and the next question about it goes at once.
  auto record = std::make_shared<DBTSubchannel>();
  record->sid = kRoomSub;
  notify(0, pb::ZProto_TypeSubsessionDetailAck, {record});
  port->runDelayed("ask detail 87002");
  EXPECT_EQ(count("detail"), 8) << "no retry after the answer";
  room->queryChannelDetail(kRoomSub);
  EXPECT_EQ(count("detail"), 9);
  // An explicit change into the sub-channel asks afresh, whatever is pending.
  model->setCurrentSid(kRoomSub);
  notify(0, pb::ZProto_TypeSubsessionChanged);
  EXPECT_EQ(count("detail"), 10);
}

TEST_F(RoomTest, ListsNeverAnsweredAreOverdueTheirPagesToldAndStillAskedAtTheLongestPause) {
  struct Case {
    const char* name;
    int subState;            // the store's sub-channel state
    const char* request;     // what goes to the service
    std::string retry;       // the pacer's name of its retry
    bool members;            // the member list, else the sub-channel tree
  };
  const std::vector<Case> cases = {
      {"the member list", 3, "userList", "ask members 87001", true},
      {"the sub-channel tree", 0, "allSubs", "ask allSubs", false},
      {"the names of the sub-channels", 2, "names", "ask names", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fresh = std::make_shared<RoomController>(port, model, nav);
    auto pageView = std::make_shared<test::FakeView>();
    fresh->setView(pageView);
    port->calls.clear();
    port->delayed.clear();
    port->subState = c.subState;
    auto ask = [&] {
      if (c.members) {
        EXPECT_FALSE(fresh->getCurrentMajiaList());
      } else {
        EXPECT_FALSE(fresh->getCurrentSubChannelArray());
      }
    };
    auto overdue = [&] { return c.members ? fresh->memberListOverdue() : fresh->subChannelListOverdue(); };
    for (int redraw = 0; redraw < 5; ++redraw) ask();
    EXPECT_EQ(count(c.request), 1);
    EXPECT_EQ(runRetries(*port, c.retry, ask, 4), (std::vector<double>{2, 4, 8, 16}));
    EXPECT_FALSE(overdue());
    EXPECT_EQ(runRetries(*port, c.retry, ask, 1), (std::vector<double>{32}));
    EXPECT_TRUE(overdue());
    EXPECT_EQ(c.members ? pageView->memberPages : pageView->treePages, 1) << "the page shows the list could not be had";
    EXPECT_EQ(count(c.request), 6) << "the last paced try unanswered, and asked again";
    // Left alone, it is still asked at the longest pause: a lost answer is made good without a touch.
    EXPECT_EQ(runRetries(*port, c.retry, ask, 2), (std::vector<double>{32, 32}));
    EXPECT_EQ(count(c.request), 8);
    EXPECT_EQ(c.members ? pageView->memberPages : pageView->treePages, 1) << "told once";
    // The user pulls the list (or touches the text in its place): asked again at once.
    fresh->askListsAgain();
    EXPECT_FALSE(overdue());
    ask();
    EXPECT_EQ(count(c.request), 9);
    // A join (the link back) starts every question over.
    runRetries(*port, c.retry, ask, 5);
    EXPECT_TRUE(overdue());
    fresh->BizNotificationToUI(0, pb::ZProto_TypeJoinSessionAck, {pb::JoinSessionAck()});
    EXPECT_FALSE(overdue());
    port->subState = c.subState;
    const auto beforeAsk = count(c.request);
    ask();
    EXPECT_EQ(count(c.request), beforeAsk + 1);
  }
}

// The store's sub-channel state decides: a held tree (3 or 4) is a list even when the store keeps
// none for the channel (empty, so the page draws no rows rather than waiting); any other state
// gives no list yet.
TEST_F(RoomTest, AHeldTreeWithoutAStoredListIsEmptyNotMissing) {
  const std::vector<std::pair<int, bool>> cases{{3, true}, {4, true}, {2, false}, {0, false}, {1, false}, {5, false}};
  for (const auto& [state, list] : cases) {
    port->subState = state;
    const auto got = room->getCurrentSubChannelArray();
    EXPECT_EQ(got.has_value(), list) << state;
    if (got) {
      EXPECT_TRUE(got->empty()) << state;
    }
  }
}

TEST_F(RoomTest, AnAnsweredListStopsTheRetries) {
  port->subState = 0;
  EXPECT_FALSE(room->getCurrentSubChannelArray());
  EXPECT_FALSE(room->getCurrentMajiaList());
  port->subState = 3;  // the store holds the tree the answer brought
  notify(0, pb::ZProto_TypeSubsessionListallAck);
  port->memberListsHeld.insert(kRoomTop);  // and the member list
  notify(kRoomTop, pb::ZProto_TypeSubsessionUserListAck);
  port->runDelayed("ask allSubs");
  port->runDelayed("ask members 87001");
  EXPECT_EQ(count("allSubs"), 1);
  EXPECT_EQ(count("userList"), 1);
  EXPECT_FALSE(room->subChannelListOverdue());
  EXPECT_FALSE(room->memberListOverdue());
}

// A member-list answer the store did not keep (a sub-channel outside the channel it holds) is no
// answer: the redraw it causes asks again only at the paced pause, not at once, answer after answer.
TEST_F(RoomTest, AMemberListAnswerTheStoreDidNotKeepLeavesTheQuestionPaced) {
  EXPECT_FALSE(room->getCurrentMajiaList());
  EXPECT_EQ(count("userList"), 1);
  for (int redraw = 0; redraw < 5; ++redraw) {
    notify(kRoomTop, pb::ZProto_TypeSubsessionUserListAck);
    EXPECT_FALSE(room->getCurrentMajiaList());
  }
  EXPECT_EQ(count("userList"), 1) << "asked again without a pause";
  port->runDelayed("ask members 87001");
  EXPECT_EQ(count("userList"), 2) << "the paced retry still goes";
}

TEST_F(RoomTest, SpeakersWithoutRecordsAreAskedForOnceEachUntilTheRecordsCome) {
  for (int redraw = 0; redraw < 10; ++redraw) room->insertUidAryToFirst({87101, 87102});
  EXPECT_EQ(port->userInfoQueries, (std::vector<std::vector<std::int32_t>>{{87101}, {87102}}));
  port->addMember(87101, "小雨");
  notify(0, pb::ZProto_TypeSessionUserInfoAck, {port->members[87101]});
  port->members.erase(87101);
  room->insertUidAryToFirst({87101});
  EXPECT_EQ(port->userInfoQueries.size(), 3u) << "asked afresh once its record had come and gone";
}

// The load asks for the channel face and every appearance asks again, the first one included.
TEST_F(RoomTest, TheLoadAndEveryAppearanceAskForTheChannelFace) {
  room->viewDidLoad();
  EXPECT_EQ(count("face"), 1);
  room->viewWillAppear();
  EXPECT_EQ(count("face"), 2);
  room->viewDidDisappear();
  room->viewWillAppear();
  EXPECT_EQ(count("face"), 3);
}

// An installed room that goes says so: the room itself and the removal of its listener.
TEST_F(RoomTest, AnInstalledRoomThatGoesLogsItsEndAndTheListenersRemoval) {
  const zorva::test::TempDir logs;
  zorva::test::LogTrap trap(logs.path());
  {
    auto gone = std::make_shared<RoomController>(port, model, nav);
    InstalledRoom installed(gone);
  }
  const auto all = trap.everything();
  for (const char* line : {"[CHANNEL:INFO] SingleChannelController dealloc: self=",
                           "[CHANNEL:INFO] singleChannelController dealloc",
                           "[CHANNEL:INFO] removeListener singleChannelController"}) {
    EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
  }
}

// ---- public text

TEST_F(RoomTest, LinesOfUnknownSendersWaitForOneBatchedRequest) {
  port->addMember(1, "known");
  const auto line = [](std::uint32_t uid, std::uint32_t sid, const char* text) {
    return TextInPubType(uid, std::nullopt, text, "(12:00:00)", ui::Color::black(), sid);
  };
  room->pubTextFromServer(line(1, kRoomTop, "hi"));
  room->pubTextFromServer(line(5, kRoomTop, "a"));
  room->pubTextFromServer(line(6, kRoomTop, "b"));
  room->pubTextFromServer(line(5, kRoomTop, "c"));
  room->pubTextFromServer(line(1, kRoomSub, "elsewhere"));  // another sub-channel: dropped
  room->pubTextFromServer(TextInPubType(kRoomMe, std::string("me"), "mine", "", ui::Color::black(), kRoomTop));
  ASSERT_EQ(room->getTextAry()->size(), 2u);
  EXPECT_EQ(room->getTextAry()->at(0).name, "known");
  EXPECT_EQ(room->getTextAry()->at(1).name, "me");
  EXPECT_EQ(room->getNotSentTextAry()->size(), 3u);
  EXPECT_TRUE(port->userInfoQueries.empty());
  port->runDelayed("flushMemberAsks");
  EXPECT_EQ(port->userInfoQueries, (std::vector<std::vector<std::int32_t>>{{5, 6}}));

  port->addMember(5, "five");
  notify(0, pb::ZProto_TypeSessionUserInfoAck, {port->members[5]});
  ASSERT_EQ(room->getTextAry()->size(), 4u);
  EXPECT_EQ(room->getTextAry()->at(2).content, "a");
  EXPECT_EQ(room->getTextAry()->at(3).name, "five");
  EXPECT_EQ(room->getNotSentTextAry()->size(), 1u);

  // The answer for 6 was lost: his next line asks again, so his lines are not stuck for good.
  room->pubTextFromServer(line(6, kRoomTop, "again"));
  port->runDelayed("flushMemberAsks");
  EXPECT_EQ(port->userInfoQueries, (std::vector<std::vector<std::int32_t>>{{5, 6}, {6}}));
  EXPECT_EQ(room->getNotSentTextAry()->size(), 2u) << "both lines of 6 wait for his record";

  // Text switched off: nothing is shown, not even lines named later.
  room->clickOnText(false);
  room->pubTextFromServer(line(1, kRoomTop, "off"));
  port->addMember(6, "six");
  notify(0, pb::ZProto_TypeSessionUserInfoAck, {port->members[6]});
  EXPECT_EQ(room->getTextAry()->size(), 4u);
  EXPECT_TRUE(room->getNotSentTextAry()->empty());
}

// Every shown line reaches the text page through sendTextInPub, which says whether the newest line
// is the user's own (the page then scrolls to it even while the user reads older lines).
TEST_F(RoomTest, ShownLinesReachTheTextPageSayingWhetherTheyAreOwn) {
  room->sendTextInPub(true);
  room->sendTextInPub(false);
  EXPECT_EQ(view->textOwns, (std::vector<bool>{true, false}));
  view->textOwns.clear();

  port->addMember(1, "known");
  room->pubTextFromServer(TextInPubType(kRoomMe, std::string("me"), "mine", "", ui::Color::black(), kRoomTop));
  room->pubTextFromServer(TextInPubType(1, std::nullopt, "theirs", "", ui::Color::black(), kRoomTop));
  room->pubTextFromServer(TextInPubType(5, std::nullopt, "waits", "", ui::Color::black(), kRoomTop));
  EXPECT_EQ(view->textOwns, (std::vector<bool>{true, false})) << "a line waiting for its sender's name is not handed";
  port->addMember(5, "five");
  notify(0, pb::ZProto_TypeSessionUserInfoAck, {port->members[5]});
  EXPECT_EQ(view->textOwns, (std::vector<bool>{true, false, false})) << "named late: handed as someone else's";
}

// The switch writes its notice into the public text the way the media side does, as the user's own
// line; the notice of either direction must reach the room's text.
TEST_F(RoomTest, TheTextSwitchShowsItsOwnNoticeBothWays) {
  port->onSwitchText = [this](bool on) {
    room->pubTextFromServer(TextInPubType(kRoomMe, std::string("me"), on ? "频道文字已开启" : "频道文字已关闭", "",
                                          ui::Color::black(), kRoomTop));
  };
  room->clickOnText(false);
  ASSERT_FALSE(room->getTextAry()->empty()) << "turning the text off wrote no notice";
  EXPECT_EQ(room->getTextAry()->back().content, "频道文字已关闭");
  EXPECT_FALSE(room->flagOfShowText());
  room->pubTextFromServer(TextInPubType(kRoomMe, std::string("me"), "while off", "", ui::Color::black(), kRoomTop));
  EXPECT_EQ(room->getTextAry()->back().content, "频道文字已关闭") << "a line while the text is off is dropped";
  room->clickOnText(true);
  EXPECT_EQ(room->getTextAry()->back().content, "频道文字已开启");
  EXPECT_TRUE(room->flagOfShowText());
  EXPECT_EQ(room->getTextAry()->size(), 2u);
}

TEST_F(RoomTest, TextListsAreBounded) {
  port->addMember(1, "known");
  for (std::size_t i = 0; i < RoomController::kMaxShownLines + 10; ++i) {
    room->pubTextFromServer(TextInPubType(1, std::nullopt, std::to_string(i), "", ui::Color::black(), kRoomTop));
  }
  for (std::uint32_t uid = 100; uid < 100 + RoomController::kMaxWaitingLines + 10; ++uid) {
    room->pubTextFromServer(TextInPubType(uid, std::nullopt, "x", "", ui::Color::black(), kRoomTop));
  }
  EXPECT_EQ(room->getTextAry()->size(), RoomController::kMaxShownLines);
  EXPECT_EQ(room->getTextAry()->front().content, "10");
  EXPECT_EQ(room->getNotSentTextAry()->size(), RoomController::kMaxWaitingLines);
  port->runDelayed("flushMemberAsks");
  EXPECT_EQ(port->userInfoQueries.size(), 1u);
}

// The text of the sub-channels the user left waits for his return, within a bound: past it the
// lists of the sub-channel left longest ago go, whatever its id; the current one and those left
// more recently stay and show again. A sub-channel the user came back to without a word counts
// as left at his last leave.
TEST_F(RoomTest, PastTheBoundTheTextOfTheSubChannelLeftLongestAgoGoes) {
  const auto n = static_cast<std::int32_t>(RoomController::kMaxTextSubchannels);
  const auto sub = [](std::int32_t i) { return 5000 + i; };
  struct Visit {
    std::int32_t i;
    bool says;
  };
  struct Case {
    const char* what;
    std::vector<Visit> visits;  // after them, the user enters sub-channel n + 1 and says a line there
    std::int32_t gone;
    std::vector<std::int32_t> kept;
  };
  const auto each = [&](std::int32_t from, std::int32_t to) {
    std::vector<Visit> v;
    for (std::int32_t i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) v.push_back({i, true});
    return v;
  };
  const auto plus = [](std::vector<Visit> v, Visit more) {
    v.push_back(more);
    return v;
  };
  const std::vector<Case> cases = {
      {"entered in the order of their ids", each(1, n), 1, {2, 3, n}},
      {"entered from the highest id down", each(n, 1), n, {1, 2, n - 1}},
      {"the lowest id entered again and spoken in", plus(each(1, n), {1, true}), 2, {1, 3, n}},
      {"the lowest id entered again in silence", plus(each(1, n), {1, false}), 2, {1, 3, n}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    port->addMember(1, "known");
    room = std::make_shared<RoomController>(port, model, nav);
    room->setView(view);
    std::map<std::int32_t, int> said;
    const auto enter = [&](std::int32_t i) {
      model->setCurrentSid(sub(i));  // as the messaging core does before the listeners hear it
      notify(0, pb::ZProto_TypeSubsessionChanged, {std::int32_t{sub(i)}});
    };
    const auto say = [&](std::int32_t i) {
      room->pubTextFromServer(TextInPubType(1, std::nullopt, fmt::format("{} #{}", i, ++said[i]), "",
                                            ui::Color::black(), static_cast<std::uint32_t>(sub(i))));
    };
    for (const auto& v : c.visits) {
      enter(v.i);
      if (v.says) say(v.i);
    }
    enter(n + 1);
    say(n + 1);
    ASSERT_NE(room->getTextAry(), nullptr) << "the current sub-channel keeps its line";
    EXPECT_EQ(room->getTextAry()->back().content, fmt::format("{} #1", n + 1));
    enter(c.gone);
    EXPECT_EQ(room->getTextAry(), nullptr) << "the sub-channel left longest ago lost its lines";
    for (const auto i : c.kept) {
      enter(i);
      ASSERT_NE(room->getTextAry(), nullptr) << i;
      std::vector<std::string> lines;
      for (const auto& line : *room->getTextAry()) lines.push_back(line.content);
      std::vector<std::string> expected;
      for (int k = 1; k <= said[i]; ++k) expected.push_back(fmt::format("{} #{}", i, k));
      EXPECT_EQ(lines, expected) << "back in " << i;
    }
    enter(n + 1);
    ASSERT_NE(room->getTextAry(), nullptr) << "and back where the user last spoke";
    EXPECT_EQ(room->getTextAry()->size(), 1u);
  }
}

// ---- overlays and idle mode

TEST_F(RoomTest, VolumeOverlayOnlyOnAQuietFirstAppearance) {
  room->viewDidAppear(0.5);
  EXPECT_TRUE(view->volumes.empty());
  auto other = std::make_shared<RoomController>(port, model, nav);
  other->setView(view);
  other->viewDidAppear(0.25);
  other->viewDidAppear(0.1);
  EXPECT_EQ(view->volumes, (std::vector<double>{0.25}));
  EXPECT_TRUE(other->volumeViewShown());
  EXPECT_EQ(port->delays["removeVolumeView"], 2.0);
  port->runDelayed("removeVolumeView");
  EXPECT_FALSE(other->volumeViewShown());
  EXPECT_FALSE(port->volumeWatcher) << "the overlay gone, the volume is no longer watched";
}

// A volume listener that cannot be registered is told on the console with its result; the overlay
// shows anyway and still goes after its two seconds. A registered one is not told.
TEST_F(RoomTest, AVolumeListenerThatCannotBeRegisteredIsToldOnTheConsole) {
  const zorva::test::TempDir logs;
  zorva::test::ConsoleAndFile console(logs.path());
  const std::string line = "AudioSessionAddPropertyListener kAudioSessionProperty_CurrentHardwareOutputVolume 错误 result = -1\n";
  room->showVolumeView(0.1);
  EXPECT_EQ(console.traces().find("AudioSessionAddPropertyListener"), std::string::npos) << console.traces();
  room->removeVolumeView();
  port->volumeWatchResult = -1;
  room->showVolumeView(0.1);
  EXPECT_NE(console.traces().find(line), std::string::npos) << console.traces();
  EXPECT_TRUE(room->volumeViewShown());
  EXPECT_EQ(view->volumes, (std::vector<double>{0.1, 0.1}));
  port->runDelayed("removeVolumeView");
  EXPECT_FALSE(room->volumeViewShown());
}

// The volume overlay asked for again while it shows is replaced, not stacked; a loud volume asks
// for none.
TEST_F(RoomTest, ShowVolumeViewReplacesTheOverlayAndSkipsALoudVolume) {
  room->showVolumeView(RoomController::kQuietVolume);
  EXPECT_TRUE(view->volumes.empty());
  EXPECT_FALSE(port->volumeWatcher);
  room->showVolumeView(0.25);
  room->showVolumeView(0.04);
  EXPECT_EQ(view->volumes, (std::vector<double>{0.25, 0.04}));
  EXPECT_EQ(view->volumesRemoved, 1) << "the first overlay went before the second came";
  port->runDelayed("removeVolumeView");
  EXPECT_FALSE(room->volumeViewShown());
  EXPECT_EQ(view->volumesRemoved, 2);
}

// A sub-channel change lays the room's own waiting overlay over the room until the answer; another
// text replaces it; showMyView has nothing to show.
TEST_F(RoomTest, TheWaitingOverlayCoversASubChannelChangeUntilItsAnswer) {
  join();
  port->addSub(kRoomSub, 0);
  room->showMyView();
  EXPECT_EQ(view->splashes, 0);
  room->joinSubChannelSid(kRoomSub, std::nullopt);
  ASSERT_EQ(view->splashTexts, (std::vector<std::optional<std::string>>{std::nullopt}));
  room->addSplashText("请稍候");
  EXPECT_EQ(view->splashTexts.back(), std::optional<std::string>("请稍候"));
  const int removals = view->splashRemovals;
  notify(0, pb::ZProto_TypeSubsessionChanged, {std::int32_t{kRoomSub}});
  EXPECT_GT(view->splashRemovals, removals) << "the answer takes the overlay away";
}

TEST_F(RoomTest, AVolumeChangeTakesTheOverlayAwayAtOnce) {
  room->viewDidAppear(0.1);
  ASSERT_TRUE(room->volumeViewShown());
  ASSERT_TRUE(port->volumeWatcher);
  port->volumeWatcher();
  EXPECT_FALSE(room->volumeViewShown());
  EXPECT_EQ(view->volumesRemoved, 1);
  EXPECT_FALSE(port->delayed.count("removeVolumeView")) << "its two seconds are cancelled";
  EXPECT_FALSE(port->volumeWatcher);
}

TEST_F(RoomTest, IdleEnterAndLeaveReportTheIdleTimeAndTakeItOffTheChannelTime) {
  join();
  const auto before = model->recordForSendLogFirstTime();
  port->attrs["macro_channelCategoryString"] = 3;
  room->enterGuaji();
  EXPECT_TRUE(room->guajiFlag());
  for (const char* call : {"guaji", "ignorePush"}) EXPECT_EQ(count(call), 1) << call;
  EXPECT_EQ(nav->pops, 1);
  // Each appearance and disappearance hands the cover to the room view (its rules are the view's).
  room->viewWillAppear();
  EXPECT_EQ(view->guajiShows, 1);
  room->viewDidDisappear();
  EXPECT_EQ(view->guajiHides, 1);
  room->viewWillAppear();
  EXPECT_EQ(view->guajiShows, 2);
  view->cover = true;  // as the view's own show made it
  clock->advance(seconds(180));
  room->clickCancelGuaji();
  EXPECT_FALSE(room->guajiFlag());
  EXPECT_EQ(room->guajiTime(), 0);
  EXPECT_FALSE(view->cover);
  EXPECT_EQ(port->stats.back(), "exitGuaji 87001 180");
  EXPECT_EQ(model->recordForSendLogFirstTime(), before + 180);
  for (const char* call : {"cancelGuaji", "textOn", "audioOn", "resumePush"}) EXPECT_EQ(count(call), 1) << call;
  EXPECT_EQ(RoomController::guajiText(59), "59秒");
  EXPECT_EQ(RoomController::guajiText(60), "1分钟");
  EXPECT_EQ(RoomController::guajiText(3600), "1小时0分钟");
}

TEST_F(RoomTest, OfflineSpanInIdleModeDoesNotCountAsIdleTime) {
  join();
  room->enterGuaji();
  const auto start = room->guajiTime();
  clock->advance(seconds(10));
  room->setStartOffline(port->nowSeconds());
  clock->advance(seconds(300));
  join();
  EXPECT_EQ(room->guajiTime(), start + 300);
  EXPECT_EQ(room->startOffline(), 0);
  // Not idle: the offline mark stays.
  room->clickCancelGuaji();
  room->setStartOffline(port->nowSeconds());
  join();
  EXPECT_EQ(room->startOffline(), port->nowSeconds());
}

}  // namespace
}  // namespace zorva::channel

namespace zorva::channel {
namespace {

TEST_F(RoomTest, PasswordDialogOnTheAlertViewAnswersTheRoom) {
  port->addSub(kRoomSub, 0, true);
  port->addMember(kRoomMe, "me", 100);
  auto dialog = std::make_shared<PasswordDialog>(room);
  room->inputPassword(kRoomSub);
  dialog->make();
  ASSERT_NE(dialog->alert(), nullptr);
  EXPECT_EQ(dialog->alert()->title(), "该频道需要输入密码");
  EXPECT_EQ(dialog->field()->tag(), PasswordDialog::kFieldTag);
  EXPECT_TRUE(dialog->field()->secureTextEntry());
  dialog->field()->setText("pw-1");
  dialog->clickedButtonAtIndex(*dialog->alert(), 1);  // "进入"
  ASSERT_EQ(port->changes.size(), 1u);
  EXPECT_EQ(port->changes[0], std::make_pair(kRoomSub, std::optional<std::string>("pw-1")));
  EXPECT_EQ(dialog->field()->text(), "") << "the typed text does not stay in the field";
}

}  // namespace
}  // namespace zorva::channel

namespace zorva::channel {
namespace {

// The room's port answers from the installed store whether the current sub-channel's member list
// is there: any list the service gave counts, an empty one too, so the room does not ask for it
// again on every redraw; only a store without a list has the room ask.
class StoreMemberListTest : public ::zorva::test::StoreTest {
 protected:
  void SetUp() override {
    ::zorva::test::StoreTest::SetUp();
    shared = std::move(store);
    DBCenter::setShared(shared);
  }
  void TearDown() override { DBCenter::setShared(nullptr); }
  std::shared_ptr<DBCenter> shared;
};

TEST_F(StoreMemberListTest, AnyListTheServiceGaveCountsEvenAnEmptyOne) {
  const auto roomPort = makeStandardRoomPort(nullptr);
  EXPECT_FALSE(roomPort->hasMemberList(87001)) << "nothing stored yet";
  struct Case {
    const char* name;
    std::vector<std::int32_t> members;
  };
  const Case cases[] = {
      {"an empty list", {}},
      {"a list of two", {501, 502}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shared->members().removeMemberAndRoleBuffer();
    EXPECT_FALSE(roomPort->hasMemberList(87001)) << "nothing stored after the buffer is emptied";
    std::vector<std::shared_ptr<ChannelMember>> members;
    for (const auto uid : c.members) {
      members.push_back(shared->members().generateOneChannelMember(uid, [uid](ChannelMember& member) {
        member.uid = uid;
        member.nickname = "m";
      }));
    }
    shared->members().SaveChannelMemberList(std::move(members));
    shared->members().setStateOfGetUserList();
    EXPECT_TRUE(roomPort->hasMemberList(87001));
  }
}

// ---- basketball channels

class BasketballRoomTest : public RoomTest {
 protected:
  BasketballRoomTest() { MUser::setShared(std::make_shared<MUser>()); }
  ~BasketballRoomTest() override { MUser::setShared(nullptr); }
  void push(const std::string& pkg) {
    pb::ApplicationDownLink down;
    down.set_pkg(pkg);
    down.set_type(pb::ApplicationDownLinkType0);
    notify(0, pb::ZProto_TypeApplicationDownLink, {down});
  }
  std::shared_ptr<BasketballModel> heldGame() {
    const auto value = MUser::sharedUser()->attr("NewJoinChannel_basketballModel");
    if (!value) return nullptr;
    const auto* game = std::any_cast<std::shared_ptr<BasketballModel>>(&*value);
    return game ? *game : nullptr;
  }
  std::shared_ptr<BasketballModel> game = std::make_shared<BasketballModel>(
      kRoomTop, kRoomSub, 501, -1, "19:30", 0, "", 1, BasketballTeamModel{11, "猛龙", "", 9999},
      BasketballTeamModel{12, "飞鹰", "", 9999});
};

TEST_F(BasketballRoomTest, AGameJoinKeepsTheGameForTheReJoinAndAnotherJoinDropsIt) {
  room->setMyBasketballModel(game);
  {
    const zorva::test::TempDir logs;
    zorva::test::LogTrap trap(logs.path());
    join(0, 1);
    EXPECT_NE(trap.everything().find("assign MUser's NewJoinChannel_basketballModel"), std::string::npos);
  }
  EXPECT_EQ(room->channelType(), 1);
  EXPECT_FALSE(room->isBasketballClub());
  EXPECT_EQ(heldGame(), game);

  auto club = std::make_shared<RoomController>(port, model, nav);
  club->BizNotificationToUI(0, pb::ZProto_TypeJoinSessionAck, {[] {
                              pb::JoinSessionAck ack;
                              ack.set_result(pb::JoinSessionAck_Result_ResultJoined);
                              ack.set_apptype(pb::JoinSessionAck_AppType_AppType2);
                              return ack;
                            }()});
  EXPECT_EQ(club->channelType(), 0);
  EXPECT_TRUE(club->isBasketballClub());
  EXPECT_EQ(heldGame(), nullptr);
}

// The sub-channel list's answer redraws the sub-channel page of a channel; a game's room has no
// such page and is left alone.
TEST_F(BasketballRoomTest, TheSubChannelListsAnswerRedrawsTheTreeOfAChannelButNotOfAGame) {
  for (const int appType : {0, 1}) {
    SCOPED_TRACE(appType == 0 ? "a channel" : "a game");
    join(0, appType);
    const int before = view->treePages;
    room->BizNotificationToUI(0, pb::ZProto_TypeSubsessionListAck, {});
    EXPECT_EQ(view->treePages - before, appType == 0 ? 1 : 0);
  }
}

// The join lays the room out for the channel's kind; a live game (and only a game) also asks for the
// channel's online count, which its header shows.
TEST_F(BasketballRoomTest, TheJoinLaysTheRoomOutForItsKindAndAGameAsksItsOnlineCount) {
  const struct {
    int appType;
    int countAsks;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.appType);
    port->calls.clear();
    const int layouts = view->kindLayouts;
    join(0, c.appType);
    EXPECT_EQ(count("onlineCount"), c.countAsks);
    EXPECT_EQ(view->kindLayouts, layouts + 1);
    // Asked again later, the room does the same.
    room->refreshForBasketball();
    EXPECT_EQ(count("onlineCount"), 2 * c.countAsks);
    EXPECT_EQ(view->kindLayouts, layouts + 2);
  }
}

TEST_F(BasketballRoomTest, PushesReachTheGameTheHeadAndTheChannelBar) {
  room->setMyBasketballModel(game);
  join(0, 1);
  push(R"({"text":"跳球","time":"第一节 10:00"})");
  push(R"({"text":"两分","status":1,"home_score":2,"visiting_score":0})");
  EXPECT_EQ(view->basketballRefreshes, (std::vector<bool>{false, true}));
  EXPECT_EQ(nav->barRefreshes, 1);
  ASSERT_EQ(game->liveLines().size(), 2u);
  EXPECT_EQ(game->liveLines().back().text, "两分");
  EXPECT_EQ(game->scoreText(), "2 : 0");

  // Text that is no JSON object, an update that changes nothing: nothing drawn.
  push("not json");
  push(R"(["text"])");
  push(R"({"home_score":2,"visiting_score":0})");
  EXPECT_EQ(view->basketballRefreshes.size(), 2u);
  EXPECT_EQ(game->liveLines().size(), 2u);
}

TEST_F(BasketballRoomTest, APushWithoutAGameIsDropped) {
  join(0, 0);
  push(R"({"text":"跳球"})");
  EXPECT_TRUE(view->basketballRefreshes.empty());
  EXPECT_EQ(nav->barRefreshes, 0);
}

}  // namespace
}  // namespace zorva::channel
