// The room's screens against the local peers in this process: an account joins the demonstration
// channel through the room screen, sees the members sorted by role and the queue of the two
// simulated members, writes a line with a smiley through the input bar and sees it in the public
// text with the members' lines, gives a flower to the speaker and sees the service's card of it at
// the speaker's row. Every wait for the service is on a condition with a generous bound.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/voice/VoiceStartup.h"
#include "channel/room/MajiaView.h"
#include "channel/room/RoomScreen.h"
#include "channel/room/SingleChannelView.h"
#include "channel/room/TextMessageView.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "service/biz/DemoSession.h"
#include "service/biz/ImBiz.h"
#include "service/biz/ImBizNetBridge.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/channel/model/RoomTextStorePort.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::channel {
namespace {

using namespace std::chrono_literals;

class RoomScreenRunTest : public ::testing::Test {
 protected:
  RoomScreenRunTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
  }
  ~RoomScreenRunTest() override {
    ui::Application::setShared(nullptr);
    RunLoop::setMain(nullptr);
  }
  bool wait(const std::function<bool()>& done) { return loop.runUntil(done, std::chrono::milliseconds(20000)); }

  zorva::test::TempDir dir;
  zorva::test::LogTrap log{dir / "log"};
  RunLoop loop;
};

TEST_F(RoomScreenRunTest, JoinSeeMembersAndQueueWriteWithASmileyAndGiveAFlower) {
  testing::TestStore store{"bob"};
  store.store->setPort(std::make_shared<channel::test::RoomTextStorePort<zorva::test::FakeStorePort>>());
  localpeers::LocalPeers::Options o;
  o.room = true;
  o.roomOptions.turn = std::chrono::seconds(60);
  o.roomOptions.textEvery = std::chrono::seconds(1);
  auto peers = localpeers::LocalPeers::start(std::move(o));
  ASSERT_TRUE(peers);

  auto biz = std::make_shared<ImBiz>(loop);
  ImBiz::setShared(biz);
  auto bridge = installFixedAddressBridge(*biz, localpeers::LocalPeers::kAddress, peers->servicePort());
  auto model = channel::CurrentChannelInfo::sharePtr();
  IncomingServices services;
  services.channel = model;
  biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, services));
  biz->login("bob", std::string("pw"));
  ASSERT_TRUE(wait([&] { return biz->state.loginedSuccess; }));
  app::VoiceStartupOptions voiceOptions;
  voiceOptions.device = "null";
  auto voice = app::VoiceStartup::start(voiceOptions);

  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  channel::RoomScreenHooks hooks;
  hooks.show = [&](std::shared_ptr<ui::ViewController> room) { window->setRootViewController(std::move(room)); };
  hooks.back = [] {};  // the room is the window's root: nothing lies under it
  hooks.left = [] {};  // the run ends with the leave: the test drops the screen itself
  auto screen = channel::SingleChannelController::create(std::move(hooks), voice ? &voice->audio() : nullptr);
  screen->joinChannel(87001);
  ASSERT_TRUE(wait([&] { return window->rootViewController() == screen.get() && screen->myContentView(); }));
  auto& view = *screen->myContentView();
  auto& room = screen->room();

  // The queue of the two simulated members, and the speaker at its head.
  EXPECT_TRUE(wait([&] { return view.maixuCacheAry().size() == 2 && !view.currMikeBabyView->hidden(); }));
  EXPECT_EQ(view.currMikeBabyView->nameLabel->text(), "小雨");
  EXPECT_EQ(view.channelModeLabel->text(), "麦序模式");
  EXPECT_EQ(view.qiangmaiButton->currentTitle(), "排 麦");

  // The members, highest role first.
  view.clickCategoryButton(view.majiaButton.get());
  EXPECT_TRUE(wait([&] {
    view.refreshMajiaView();
    return view.myMajiaView && view.myMajiaView->orderAry.size() >= 3;
  }));
  ASSERT_TRUE(view.myMajiaView->memberAtRow(0));
  const std::string first = view.myMajiaView->memberAtRow(0)->nickname;
  EXPECT_TRUE(first == "小雨" || first == "阿杰") << first;
  EXPECT_EQ(view.myMajiaView->orderAry.back().second, 25) << "the user, a plain visitor, comes last";

  // A line with a smiley through the input bar, and the members' lines, named.
  view.clickCategoryButton(view.textMessageButton.get());
  auto& bar = *view.myTextMsgView->inputView;
  bar.keyboardInputSmile("[微笑]");
  bar.myTextField->setText(bar.myTextField->text() + "大家好");
  bar.clickSend();
  EXPECT_EQ(bar.myTextField->text(), "");
  const auto& lines = view.myTextMsgView->currAry();
  const auto has = [&](const std::function<bool(const TextInPubType&)>& match) {
    return std::any_of(lines.begin(), lines.end(), match);
  };
  EXPECT_TRUE(wait([&] { return has([](const auto& l) { return l.content == "/{wx大家好"; }); }));
  EXPECT_TRUE(wait([&] {
    return has([](const auto& l) { return l.name == std::optional<std::string>("小雨") || l.name == std::optional<std::string>("阿杰"); });
  }));
  EXPECT_LE(lines.size(), channel::TextMessageView::kMaxLines);

  // A flower for the speaker: the service's card of it shows at the speaker's row.
  EXPECT_TRUE(wait([&] { return room.flowerModel().user_current_count > 0; }));
  room.flowerModel().setFlowerEnable(channel::ChannelFlowerModel::kFlowersOn);
  ASSERT_TRUE(view.speakerUid());
  view.flowerGiftSend(1, *view.speakerUid());
  EXPECT_TRUE(wait([&] { return !view.currMikeBabyView->flowerCountLabel->hidden(); }));
  EXPECT_EQ(view.currMikeBabyView->flowerCountLabel->text(), "1");

  // Into the queue: the queue button turns into the leave button once the service lists the user.
  view.qiangmaiButtonAction();
  EXPECT_TRUE(wait([&] { return view.qiangmaiButton->currentTitle() == "下 麦"; }));

  window->setRootViewController(nullptr);
  screen.reset();
  if (auto facade = channel::AudioMiddleBiz::shareObj()) facade->leaveChannelInMedia(media::kStubVoiceChannel);
  biz->leaveChannel(87001);
  model->Reset();
  biz->logout();
  loop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
  loop.runUntilIdle();
  ImBiz::setShared(nullptr);
}

}  // namespace
}  // namespace zorva::channel
