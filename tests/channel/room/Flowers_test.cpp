// Flowers on the manual clock: growth and the bubble, the service's notices, giving, and the
// give-flower button's tap and drag.
#include <gtest/gtest.h>

#include "channel/room/ChannelFlowerModel.h"
#include "channel/room/FlowerView.h"
#include "platform/ui/qt/Renderer.h"
#include "protocol/messages/channel/ChannelRoom.pb.h"

#include <cstdlib>
#include <filesystem>

namespace zorva::channel {
namespace {

struct FlowerTest : ::testing::Test {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  ChannelFlowerModel model{clock};
  void after(int seconds) { clock->advance(std::chrono::seconds(seconds)); }
  std::int64_t now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock->wallNow().time_since_epoch()).count();
  }
};

TEST_F(FlowerTest, GrowthOnTheClockPicksTheBubble) {
  struct Case {
    const char* name;
    int max, count, startedAgo, period;
    std::vector<std::string> bubbles;  // after each call
    int countAfter;
    int startAgoAfter;  // seconds between the growth start after the calls and now
  };
  const std::vector<Case> cases = {
      {"65 s of 300: a fifth grown", 5, 0, 65, 300, {"icon_channel_qipao1.PNG"}, 0, 65},
      {"just started", 5, 0, 10, 300, {"icon_channel_huiqipao.PNG"}, 0, 10},
      {"half grown", 5, 0, 150, 300, {"icon_channel_qipao2.PNG"}, 0, 150},
      {"nearly grown", 5, 0, 290, 300, {"icon_channel_qipao4.PNG"}, 0, 290},
      {"one flower at hand", 5, 1, 10, 300, {"icon_channel_hongqipao.PNG"}, 1, 10},
      {"700 s: one flower per call", 5, 0, 700, 300,
       {"icon_channel_hongqipao.PNG", "icon_channel_hongqipao.PNG", "icon_channel_hongqipao.PNG"}, 2, 100},
      // The period completed is clamped away; the bubble shows what was left over, then starts again.
      {"maximum 0: nothing ever grows", 0, 0, 400, 300, {"icon_channel_qipao1.PNG", "icon_channel_huiqipao.PNG"}, 0,
       0},
      {"at the maximum growth restarts", 2, 2, 301, 300, {"icon_channel_hongqipao.PNG"}, 2, 0},
      {"a period of 0 grows nothing", 5, 0, 400, 0, {"icon_channel_huiqipao.PNG"}, 0, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model.initAllData();
    model.user_max_count = c.max;
    model.user_grown_period = c.period;
    model.setUser_current_count(c.count, true);
    model.timeInterval_get_user_current_count -= c.startedAgo;
    for (const auto& bubble : c.bubbles) EXPECT_EQ(model.getLevelImageName(), bubble);
    EXPECT_EQ(model.user_current_count, c.countAfter);
    EXPECT_EQ(now() - model.timeInterval_get_user_current_count, c.startAgoAfter);
  }
}

TEST_F(FlowerTest, NoticesSwitchFlowersAndSetTheCounts) {
  int timers = 0;
  model.startFlowerTimer = [&] { ++timers; };
  model.onAppAdded(31);
  EXPECT_EQ(model.flowerFunctionEnable, ChannelFlowerModel::kNotReported);
  EXPECT_EQ(model.flowerCurrentChannelSid, 31);

  pb::FlowerChannelConfigNotify elsewhere;
  elsewhere.set_channelid(32);
  elsewhere.set_isallowed(false);
  model.onFlowerChannelConfig(&elsewhere);
  EXPECT_EQ(model.flowerFunctionEnable, ChannelFlowerModel::kFlowersOn) << "only the step from not reported";
  EXPECT_EQ(timers, 1);

  pb::FlowerChannelConfigNotify here;
  here.set_channelid(31);
  here.set_isallowed(false);
  model.onFlowerChannelConfig(&here);
  EXPECT_EQ(model.flowerFunctionEnable, ChannelFlowerModel::kFlowersOff);
  model.onFlowerGift();
  EXPECT_EQ(model.flowerFunctionEnable, ChannelFlowerModel::kFlowersOff) << "off stays off";
  here.set_isallowed(true);
  model.onFlowerChannelConfig(&here);
  EXPECT_EQ(model.flowerFunctionEnable, ChannelFlowerModel::kFlowersOn);
  EXPECT_EQ(timers, 2);

  pb::FlowerConfigNotify config;
  config.set_currentcount(3);
  config.set_grownperiod(120);
  config.set_maxcount(9);
  after(50);
  model.onFlowerConfig(&config);
  EXPECT_EQ(model.user_current_count, 3);
  EXPECT_EQ(model.user_grown_period, 120);
  EXPECT_EQ(model.user_max_count, 9);
  EXPECT_EQ(model.timeInterval_get_user_current_count, now());

  pb::FlowerSyncMyData sync;
  sync.set_remaintime(20);
  model.onFlowerSyncMyData(&sync);
  EXPECT_EQ(model.user_remain_time, 20);
  EXPECT_EQ(model.secondsToNextFlower(), 20) << "the next flower grows in the remaining seconds";
  EXPECT_EQ(model.user_current_count, 3);

  pb::CardMicqueueNotify card;
  card.set_micqueueuid(44);
  card.set_flowercount(12);
  model.onCardMicqueue(&card);
  EXPECT_EQ(model.micqueue_uid, 44);
  EXPECT_EQ(model.micqueue_flower_count, 12);
  card.clear_flowercount();
  model.onCardMicqueue(&card);
  EXPECT_EQ(model.micqueue_flower_count, 0) << "no count: the speaker has none";

  model.onAppRemoved();
  EXPECT_EQ(model.flowerFunctionEnable, ChannelFlowerModel::kFlowersOff);
  model.onAppAdded(40);
  EXPECT_EQ(model.flowerFunctionEnable, ChannelFlowerModel::kNotReported);
  EXPECT_EQ(model.user_current_count, 0);
  EXPECT_EQ(model.user_grown_period, 300);
  model.onFlowerConfig(nullptr);
  EXPECT_EQ(model.flowerFunctionEnable, ChannelFlowerModel::kFlowersOn) << "an empty notice still reports flowers";
}

TEST_F(FlowerTest, GivingRestartsGrowthOnlyFromTheMaximum) {
  struct Case {
    int count, max, give;
    int given, left;
    bool growthRestarted;
  };
  for (const auto& c : std::vector<Case>{{5, 5, 1, 1, 4, true}, {3, 5, 1, 1, 2, false}, {2, 5, 4, 2, 0, false},
                                         {0, 5, 1, 0, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << c.count << " of " << c.max << ", giving " << c.give);
    model.user_max_count = c.max;
    model.setUser_current_count(c.count, true);
    model.timeInterval_get_user_current_count -= 100;
    EXPECT_EQ(model.giveFlowers(c.give), c.given);
    EXPECT_EQ(model.user_current_count, c.left);
    EXPECT_EQ(now() - model.timeInterval_get_user_current_count, c.growthRestarted ? 0 : 100);
  }
}

// The room view as the button sees it: a queue with or without a speaker, journals of the rest.
struct FakeRoom : FlowerRoomPort {
  std::shared_ptr<ChannelFlowerModel> model;
  std::optional<std::int32_t> speaker;
  std::vector<std::string> calls;
  std::optional<std::int32_t> speakerUid() override { return speaker; }
  void flowerGiftSend(std::int32_t count, std::int32_t uid) override {
    calls.push_back("gift " + std::to_string(model->giveFlowers(count)) + " to " + std::to_string(uid));
  }
  void setNewMoveFlowerPositionInFlowerView(ui::Point p) override {
    calls.push_back("move " + std::to_string(static_cast<int>(p.x)));
  }
  // The room view gives every flower at hand when the drag ends.
  void showMoveFlowerOfAnimation() override {
    if (speaker) flowerGiftSend(model->user_current_count, *speaker);
  }
  void removeFlowerOfAll() override { calls.push_back("remove"); }
  void showLargeFlowerInCenter() override { calls.push_back("large flower"); }
  void addTextToMessage(const std::string& text) override { calls.push_back(text); }
};

struct FlowerViewTest : FlowerTest {
  std::shared_ptr<ChannelFlowerModel> shared = std::make_shared<ChannelFlowerModel>(clock);
  std::shared_ptr<FakeRoom> room = std::make_shared<FakeRoom>();
  std::shared_ptr<FlowerView> view = std::make_shared<FlowerView>();
  FlowerViewTest() {
    room->model = shared;
    shared->user_max_count = 5;
    view->setRoom(shared, room);
  }
};

TEST_F(FlowerViewTest, ATapGivesOneFlowerOrSaysHowLongToWait) {
  ASSERT_TRUE(view->contentView && view->levelImageView && view->countLabel) << "the interface file's outlets";
  shared->setUser_current_count(0, true);
  shared->timeInterval_get_user_current_count -= 65;
  room->speaker = 44;
  view->handleTap(ui::GestureState::Began);
  EXPECT_TRUE(room->calls.empty()) << "only an ended tap counts";
  view->handleTap(ui::GestureState::Ended);
  EXPECT_EQ(room->calls, std::vector<std::string>{"鲜花数量不足！还有235秒就可以获得一朵鲜花！"});

  room->calls.clear();
  shared->setUser_current_count(3, false);
  view->refreshView();
  EXPECT_EQ(view->countLabel->text(), "3");
  view->handleTap(ui::GestureState::Ended);
  EXPECT_EQ(room->calls, (std::vector<std::string>{"gift 1 to 44", "large flower"}));

  room->calls.clear();
  room->speaker.reset();
  view->handleTap(ui::GestureState::Ended);
  EXPECT_TRUE(room->calls.empty()) << "an empty queue: nothing happens";
}

TEST_F(FlowerViewTest, ADragGivesEveryFlowerAtHandInOneRequest) {
  room->speaker = 44;
  shared->setUser_current_count(4, true);
  view->handlePan(ui::GestureState::Began, {0, 0});
  view->handlePan(ui::GestureState::Changed, {-30, -10});
  EXPECT_DOUBLE_EQ(view->alpha(), 0.5);
  view->handlePan(ui::GestureState::Ended, {-60, -20});
  EXPECT_DOUBLE_EQ(view->alpha(), 1);
  EXPECT_EQ(room->calls, (std::vector<std::string>{"remove", "move -30", "gift 4 to 44"}));
  EXPECT_EQ(shared->user_current_count, 0);

  room->calls.clear();
  view->handlePan(ui::GestureState::Changed, {-5, 0});
  EXPECT_EQ(room->calls, std::vector<std::string>{"remove"}) << "no flower: nothing moves";
}

// Draws the button with and without flowers at hand when ZORVA_WIDGET_PICTURES names a folder.
TEST_F(FlowerViewTest, Pictures) {
  const char* folder = std::getenv("ZORVA_WIDGET_PICTURES");
  for (const int count : {0, 3}) {
    shared->setUser_current_count(count, true);
    shared->timeInterval_get_user_current_count -= 130;
    view->refreshView();
    const auto picture = ui::renderView(*view, 2, clock->now());
    EXPECT_EQ(picture.width(), 2 * static_cast<int>(FlowerView::kWidth));
    if (folder)
      picture.savePng(std::filesystem::path(folder) / ("FlowerView_" + std::to_string(count) + ".png"));
  }
}

}  // namespace
}  // namespace zorva::channel
