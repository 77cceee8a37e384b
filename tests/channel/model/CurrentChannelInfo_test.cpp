// The channel model through its public interface: the text rules and their messages (the worked
// examples included), sending a text, the client's notice lines, the speaking test, the report of
// the time spent in a channel, the ids and what leaving forgets.
#include <gtest/gtest.h>

#include "channel/model/CurrentChannelInfo.h"
#include "tests/channel/model/FakeModelPort.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/TempDir.h"

namespace zorva::channel {
namespace {

constexpr std::int32_t kTop = 10, kSub = 11, kMe = 7;

ChannelRole roleWith(std::int32_t topRole) {
  ChannelRole role;
  role.uid = kMe;
  role.roleAndSidDic[kTop] = topRole;
  return role;
}

struct ModelTest : ::testing::Test {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<test::FakeModelPort> port = std::make_shared<test::FakeModelPort>();
  std::shared_ptr<CurrentChannelInfo> model = std::make_shared<CurrentChannelInfo>(port, clock);

  ModelTest() {
    // The role tests read the effective role in the shared model's sub-channel.
    CurrentChannelInfo::setShared(model);
    model->setTopSid(kTop);
    model->setCurrentSid(kSub);
    model->alreadJoinChannel();
  }
  ~ModelTest() override { CurrentChannelInfo::setShared(nullptr); }
  std::int64_t now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock->wallNow().time_since_epoch()).count();
  }
  void after(int seconds) { clock->advance(std::chrono::seconds(seconds)); }
  DBTSubchannel& sub() {
    auto& record = port->subs[kSub];
    record.sid = kSub;
    record.pid = kTop;
    return record;
  }
  void setRole(std::optional<std::int32_t> topRole) {
    if (topRole)
      port->roles[kMe] = roleWith(*topRole);
    else
      port->roles.erase(kMe);
  }
};

TEST_F(ModelTest, TextRulesAnswerWithTheirCodeFiguresAndMessage) {
  constexpr std::optional<std::int32_t> guest = std::nullopt, member = 100, manager = 200;
  struct Case {
    const char* name;
    std::function<void(DBTSubchannel&)> rules;
    std::optional<std::int32_t> role;
    int secondsInSub;  // since the user entered the sub-channel
    int length;
    int code;
    SImInfo info;
    std::string message;
  };
  const auto guestRules = [](int maxText, int waitMinutes) {
    return [=](DBTSubchannel& s) {
      s.is_guest_limit = true;
      s.guest_max_text = maxText;
      s.guest_wait_time = waitMinutes;
    };
  };
  const std::vector<Case> cases = {
      {"free sub-channel", [](DBTSubchannel&) {}, guest, 0, 50, 1, {}, ""},
      {"closed to all, managers too", [](DBTSubchannel& s) { s.deny_text = 1; }, manager, 0, 5, 7, {},
       "注意：此频道不允许发言"},
      {"managers only", [](DBTSubchannel& s) { s.text_limit_mode = 2; }, member, 0, 5, 7, {}, "注意：此频道不允许发言"},
      {"managers only, a manager writes", [](DBTSubchannel& s) { s.text_limit_mode = 2; }, manager, 0, 5, 1, {}, ""},
      {"no guests, a guest", [](DBTSubchannel& s) { s.text_limit_mode = 3; }, guest, 0, 5, 6, {},
       "注意：此频道不允许游客发言"},
      {"no guests, a member", [](DBTSubchannel& s) { s.text_limit_mode = 3; }, member, 0, 5, 1, {}, ""},
      {"guest text too long", guestRules(10, 0), guest, 0, 11, 3, {0, 0, 0, 10}, "注意：最多能发送10个字符"},
      {"guest text at the limit", guestRules(10, 0), guest, 0, 10, 1, {}, ""},
      {"no length limit for guests at 0", guestRules(0, 0), guest, 0, 5000, 1, {}, ""},
      {"guest wait: 3 minutes, 100 s in", guestRules(0, 3), guest, 100, 5, 5, {3, 0, 80, 0},
       "注意：管理员规定游客必须进入频道3分钟后，才能发言！请1分钟20秒后再发言。"},
      {"guest wait over", guestRules(0, 3), guest, 180, 5, 1, {}, ""},
      {"guest rules do not hold for members", guestRules(1, 3), member, 0, 5, 1, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    port->subs.clear();
    c.rules(sub());
    setRole(c.role);
    model->setCurrentSid(kSub);  // the guest wait starts again
    after(c.secondsInSub);
    SImInfo info;
    EXPECT_EQ(model->prepareSendText(c.length, info), c.code);
    EXPECT_EQ(info.initWaitingMinutes, c.info.initWaitingMinutes);
    EXPECT_EQ(info.waitingSeconds, c.info.waitingSeconds);
    EXPECT_EQ(info.maxAllowedLength, c.info.maxAllowedLength);
    EXPECT_EQ(CurrentChannelInfo::textRuleMessage(c.code, info), c.message);
  }
  // A member who manages this first-level sub-channel (150 here, 175 in effect) is a manager.
  port->subs.clear();
  sub().text_limit_mode = 2;
  port->roles[kMe] = ChannelRole{kMe, {{kTop, 100}, {kSub, 150}}};
  SImInfo info;
  EXPECT_EQ(model->prepareSendText(3, info), 1);
  port->roles[kMe] = ChannelRole{kMe, {{kTop, 100}, {12, 150}}};
  EXPECT_EQ(model->prepareSendText(3, info), 7) << "managing another sub-channel does not count";

  port->subs.clear();
  SImInfo none;
  EXPECT_EQ(model->prepareSendText(1, none), 1) << "without a sub-channel record the text may go";
}

TEST_F(ModelTest, TheRateLimitCountsFromTheLastAllowedTextAndStartsAfreshAfterAChange) {
  sub().is_text_limit = true;
  sub().text_limit_intervel = 10;
  setRole(100);
  SImInfo info;
  EXPECT_EQ(model->prepareSendText(3, info), 1) << "the first text after joining is never limited";
  after(4);
  EXPECT_EQ(model->prepareSendText(3, info), 4);
  EXPECT_EQ(info.waitingSeconds, 6u);
  EXPECT_EQ(info.intervalSeconds, 10u);
  EXPECT_EQ(CurrentChannelInfo::textRuleMessage(4, info), "注意：对不起，频道目前限制文字聊天的速度！请6秒后再发言。");
  after(6);
  EXPECT_EQ(model->prepareSendText(3, info), 1);
  model->changesubChannel();
  EXPECT_EQ(model->prepareSendText(3, info), 1) << "a sub-channel change clears the limit";

  // Guests only: a member is not limited, a guest is.
  sub().text_limit_guest_only = true;
  EXPECT_EQ(model->prepareSendText(3, info), 1);
  setRole(std::nullopt);
  EXPECT_EQ(model->prepareSendText(3, info), 4);
}

TEST_F(ModelTest, AClockSetBackNeverBlocksForLongerThanTheRule) {
  auto& s = sub();
  s.is_text_limit = true;
  s.text_limit_intervel = 10;
  s.is_guest_limit = true;
  s.guest_wait_time = 1;
  setRole(std::nullopt);
  after(61);
  SImInfo info;
  ASSERT_EQ(model->prepareSendText(3, info), 1);
  clock->setWallTime(clock->wallNow() - std::chrono::hours(1));
  // Both times move back to now: the guest wait starts again, not an hour later.
  info = {};
  EXPECT_EQ(model->prepareSendText(3, info), 5);
  EXPECT_EQ(info.waitingSeconds, 60u);
  s.is_guest_limit = false;
  info = {};
  EXPECT_EQ(model->prepareSendText(3, info), 4);
  EXPECT_EQ(info.waitingSeconds, 10u) << "not an hour and ten seconds";
  EXPECT_EQ(model->lastSentMsg(), now());
  EXPECT_EQ(model->firstJoinTime(), now());
}

TEST_F(ModelTest, SendingShowsTheTypedLineAndSendsTheFilteredText) {
  port->filterOut = "bad";
  // A text sent is traced on the console (not in the log file) as "send".
  const zorva::test::TempDir logs;
  zorva::test::ConsoleAndFile console(logs.path());
  EXPECT_TRUE(model->sendTextOfUser("a bad word"));
  EXPECT_EQ(port->sent, std::vector<std::string>{"a  word"});
  EXPECT_EQ(console.traces(), "send\n");
  ASSERT_EQ(port->lines.size(), 1u);
  const TextInPubType own(kMe, "Me", "a bad word", "(12:00:00)", ui::Color::black(), kSub);
  EXPECT_EQ(port->lines[0], own);

  // Nothing left after the filter: nothing goes out, the line is still shown.
  EXPECT_TRUE(model->sendTextOfUser("bad"));
  EXPECT_EQ(port->sent.size(), 1u);
  EXPECT_EQ(port->lines.back().content, "bad");
  EXPECT_EQ(console.traces(), "send\n");
  EXPECT_EQ(console.file().find("send"), std::string::npos);

  // Refused: the reason is a client notice and nothing is sent.
  sub().is_guest_limit = true;
  sub().guest_max_text = 4;
  EXPECT_FALSE(model->sendTextOfUser("你好你好你"));  // five characters
  EXPECT_EQ(port->sent.size(), 1u);
  EXPECT_EQ(port->lines.back().content, "注意：最多能发送4个字符");
  EXPECT_EQ(port->lines.back().category, TextInPubType::kNotice);
  EXPECT_TRUE(model->sendTextOfUser("你好你好")) << "lengths count characters, not bytes";
}

TEST_F(ModelTest, SwitchNoticesAndWarningsAreClientLines) {
  struct Case {
    std::function<void()> call;
    std::int32_t channelType;
    const char* content;
  };
  const std::vector<Case> cases = {
      {[&] { model->openAudio(); }, 0, "频道声音已开启"},  {[&] { model->closeAudio(); }, 1, "频道声音已关闭"},
      {[&] { model->openText(); }, 0, "频道文字已开启"},   {[&] { model->closeText(); }, 0, "频道文字已关闭"},
      {[&] { model->openText(); }, 1, "聊天文字已开启"},   {[&] { model->closeText(); }, 1, "聊天文字已关闭"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    port->roomState = RoomState{c.channelType};
    c.call();
    const auto& line = port->lines.back();
    EXPECT_EQ(line.content, c.content);
    EXPECT_EQ(line.category, TextInPubType::kNotice);
    EXPECT_EQ(line.allHeight, 20 + 14);
    EXPECT_EQ(line.uid, static_cast<std::uint32_t>(kMe));
    EXPECT_EQ(line.channelId, static_cast<std::uint32_t>(kSub));
  }
  port->roomState.reset();
  model->openText();
  EXPECT_EQ(port->lines.back().content, "频道文字已开启") << "no room: an ordinary channel";
  model->addWarningMessage("warn");
  EXPECT_EQ(port->lines.back().category, TextInPubType::kWarning);
  EXPECT_EQ(port->lines.back().allHeight, 0);
}

TEST_F(ModelTest, WhoMaySpeak) {
  constexpr std::optional<std::int32_t> guest = std::nullopt, member = 100, manager = 200;
  struct Case {
    const char* name;
    bool hasSub;
    std::function<void(DBTSubchannel&)> rules;
    std::optional<std::int32_t> role;
    bool holdsMicrophone;
    bool guestLogin;
    bool maySpeak;
  };
  const auto style = [](int value) { return [=](DBTSubchannel& s) { s.style = value; }; };
  const auto guestNoSpeak = [](bool rulesOn) {
    return [=](DBTSubchannel& s) {
      s.style = 0;
      s.is_guest_limit = rulesOn;
      s.guest_no_speak = true;
    };
  };
  const std::vector<Case> cases = {
      {"a guest login never", true, style(0), manager, false, true, false},
      {"no sub-channel record", false, style(0), manager, false, false, false},
      {"voice denied, managers too", true, [](DBTSubchannel& s) { s.style = 0; s.deny_voice = 1; }, manager, false, false, false},
      {"managers in a managers-only mode", true, style(1), manager, false, false, true},
      {"members not in a managers-only mode", true, style(1), member, false, false, false},
      {"free speech, a member", true, style(0), member, false, false, true},
      {"free speech, a guest", true, style(0), guest, false, false, true},
      {"guests may not speak, a guest", true, guestNoSpeak(true), guest, false, false, false},
      {"guests may not speak, a member", true, guestNoSpeak(true), member, false, false, true},
      {"guest rules off", true, guestNoSpeak(false), guest, false, false, true},
      {"queue, holding the microphone", true, style(2), member, true, false, true},
      {"queue, waiting", true, style(2), member, false, false, false},
      // Before the sub-channel's details come, its record's style is not known: only managers speak.
      {"details not come yet, a member", true, [](DBTSubchannel&) {}, member, false, false, false},
      {"details not come yet, a manager", true, [](DBTSubchannel&) {}, manager, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    port->subs.clear();
    if (c.hasSub) c.rules(sub());
    setRole(c.role);
    port->guestLogin = c.guestLogin;
    port->roomState = RoomState{0, c.holdsMicrophone};
    EXPECT_EQ(model->checkRecorder(), c.maySpeak);
  }
  // A guest is known by the uid too, whatever the login said.
  port->subs.clear();
  sub();
  setRole(200);
  port->guestLogin = false;
  EXPECT_TRUE(model->checkRecorder());
  port->uid = 2'140'000'001;
  port->roles[port->uid] = roleWith(200);
  EXPECT_TRUE(model->isGuestUser());
  EXPECT_FALSE(model->checkRecorder());
}

TEST_F(ModelTest, RoleClassesOfARecordTakeItsRoleInTheCurrentSubChannel) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> topRole;
    std::int32_t effective;
    bool guest, belowMember, manager;
  };
  const Case cases[] = {
      {"no record is a guest", std::nullopt, kRoleGuest, true, true, false},
      {"a guest of the top channel", 25, 25, true, true, false},
      {"a visitor", 88, 88, false, true, false},
      {"a member", kRoleMember, kRoleMember, false, false, false},
      {"a manager", 200, 200, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ChannelRole> record;
    if (c.topRole) record = roleWith(*c.topRole);
    const ChannelRole* role = record ? &*record : nullptr;
    EXPECT_EQ(ChannelRoleClass::getMyChannelRoleInSid(kSub, role, kMe), c.effective);
    EXPECT_EQ(ChannelRoleClass::isGuest(role), c.guest);
    EXPECT_EQ(ChannelRoleClass::lessThenMember(role), c.belowMember);
    EXPECT_EQ(ChannelRoleClass::isManager(role), c.manager);
  }
  // A sub-channel manager counts in that sub-channel, not in the top channel.
  ChannelRole subManager = roleWith(kRoleMember);
  subManager.roleAndSidDic[kSub] = kRoleSubManager;
  EXPECT_EQ(ChannelRoleClass::getMyChannelRoleInSid(kTop, &subManager, kMe), kRoleMember);
  EXPECT_GT(ChannelRoleClass::getMyChannelRoleInSid(kSub, &subManager, kMe), kRoleMember);
  EXPECT_TRUE(ChannelRoleClass::isManager(&subManager));
}

TEST_F(ModelTest, WithoutItsOwnRoleTheModelAsksForIt) {
  sub();
  setRole(std::nullopt);
  model->checkRecorder();
  EXPECT_EQ(port->delayed, std::vector<std::string>{"delayQueryChannelUserInfoOfMe"});
  EXPECT_EQ(port->queries, (std::vector<std::vector<std::int32_t>>{{kMe}}));
  setRole(100);
  model->checkRecorder();
  EXPECT_EQ(port->queries.size(), 1u);
}

// The own record that does not come is asked for at a growing pace that levels off, never given up:
// a record that comes late is still fetched.
TEST_F(ModelTest, TheOwnRecordThatNeverComesIsAskedAtAGrowingPaceThatLevelsOff) {
  sub();
  setRole(std::nullopt);
  // The screens ask whether the user may speak four times a second, for two and a half minutes.
  std::vector<int> askedAt;
  for (int quarter = 0; quarter < 600; ++quarter) {
    const auto before = port->queries.size();
    model->checkRecorder();
    if (port->queries.size() != before) askedAt.push_back(quarter / 4);
    clock->advance(std::chrono::milliseconds(250));
  }
  EXPECT_EQ(askedAt, (std::vector<int>{0, 2, 6, 14, 30, 62, 94, 126}));
  EXPECT_EQ(port->queries.back(), (std::vector<std::int32_t>{port->uid}));
  // The record comes and goes again: asked afresh at once; a new join starts over as well.
  setRole(100);
  model->checkRecorder();
  setRole(std::nullopt);
  model->checkRecorder();
  EXPECT_EQ(port->queries.size(), 9u);
  for (int i = 0; i < 10; ++i) model->checkRecorder();
  model->alreadJoinChannel();
  model->checkRecorder();
  EXPECT_EQ(port->queries.size(), 10u);
}

TEST_F(ModelTest, TimeInTheChannelLeavesOutIdleAndOfflineSpans) {
  struct Case {
    const char* name;
    int stayed;
    std::optional<RoomState> room;  // times relative to the join
    std::int64_t minusIdle;
    std::optional<std::int64_t> reported;
  };
  const std::vector<Case> cases = {
      {"two seconds are not reported", 2, std::nullopt, 0, std::nullopt},
      {"three are", 3, std::nullopt, 0, 3},
      {"idle since 100 s", 160, RoomState{0, false, 100, 0}, 0, 100},
      {"offline since 150 s", 160, RoomState{0, false, 0, 150}, 0, 150},
      {"an idle span taken out", 160, std::nullopt, 40, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    port->exits.clear();
    model->alreadJoinChannel();
    const auto joined = now();
    port->roomState = c.room;
    if (port->roomState) {
      if (port->roomState->guajiTime) port->roomState->guajiTime += joined;
      if (port->roomState->startOffline) port->roomState->startOffline += joined;
    }
    model->minusGuajiTimeLong(c.minusIdle);
    after(c.stayed);
    model->sendUsedTimeInChannel();
    if (c.reported)
      EXPECT_EQ(port->exits, (std::vector<test::FakeModelPort::Exit>{{kTop, *c.reported, 4}}));
    else
      EXPECT_TRUE(port->exits.empty());
  }
}

TEST_F(ModelTest, ASetStartOfTheTimeInTheChannelIsWhatTheReportCountsFrom) {
  model->alreadJoinChannel();
  model->setRecordForSendLogFirstTime(now() - 50);
  EXPECT_EQ(model->recordForSendLogFirstTime(), now() - 50);
  port->exits.clear();
  model->sendUsedTimeInChannel();
  EXPECT_EQ(port->exits, (std::vector<test::FakeModelPort::Exit>{{kTop, 50, 4}}));
}

TEST_F(ModelTest, LeavingForgetsTheChannel) {
  pb::ServerInfo server;
  server.set_ipv4(1);
  model->setMediaServer({server});
  model->setAsid(5);
  model->addFlags(8);
  model->Reset();
  EXPECT_EQ(model->topSid(), 0);
  EXPECT_EQ(model->currentSid(), 0);
  EXPECT_EQ(model->asid(), 0);
  EXPECT_EQ(model->flags(), 0) << "the full-list mark belongs to the channel left";
  EXPECT_TRUE(model->mediaServer().empty());
  EXPECT_FALSE(model->inChannel());
  EXPECT_EQ(port->leaveRefreshes, 1);
}

TEST_F(ModelTest, AJoinTheUserCancelledIsUndoneWhenTheServiceConfirmsIt) {
  port->cancelledJoin = true;
  // Every top channel set is traced on the console (not in the log file).
  const zorva::test::TempDir logs;
  zorva::test::ConsoleAndFile console(logs.path());
  model->setTopSid(0);
  EXPECT_EQ(port->cancelledJoinsUndone, 0) << "no channel: nothing to undo";
  model->setTopSid(20);
  EXPECT_EQ(port->cancelledJoinsUndone, 1);
  model->setTopSid(20);
  EXPECT_EQ(port->cancelledJoinsUndone, 1) << "the mark is taken once";
  EXPECT_EQ(console.traces(), "topsid = 0\ntopsid = 20\ntopsid = 20\n");
  EXPECT_EQ(console.file().find("topsid"), std::string::npos);
}

TEST(InChannel, OneRuleForEveryIdIncludingOne) {
  EXPECT_FALSE(isInChannel(-1));
  EXPECT_FALSE(isInChannel(0));
  EXPECT_TRUE(isInChannel(1));
  EXPECT_TRUE(isInChannel(2));
}

}  // namespace
}  // namespace zorva::channel
