// The publish screen: the tip for where the take came from, the shortest stretch it publishes, and
// the publish that cuts the take, names it and hands it to the upload.
#include <gtest/gtest.h>

#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "recordings/ui/AudioClipSliderContainer.h"
#include "recordings/ui/PublishAudioRecordController.h"
#include "tests/recordings/ui/WorldRecordingsFixture.h"

namespace zorva::test {
namespace {

class PublishScreen : public WorldRecordingsFixture {
 protected:
  // A take of the length in the unpublished folder with its meta record, on a shown publish screen.
  std::shared_ptr<PublishAudioRecordController> open(std::int32_t milliseconds, std::int32_t from = 0) {
    take = files->getUnpublishedDir(kMe) / "5077_9.rec";
    std::filesystem::create_directories(take.parent_path());
    writeAll(take, "take:" + std::to_string(milliseconds));
    RecordingInfoCoder meta;
    meta.publisherUid = kMe;
    meta.createTime = 1800000000;
    files->saveRecordingMetaInfo(meta, take);
    auto screen = std::make_shared<PublishAudioRecordController>();
    screen->setFileName(take.string());
    screen->setFrom(from);
    window->addSubview(screen->viewPtr());
    loop->runUntilIdle();
    return screen;
  }
  std::filesystem::path take;
};

TEST_F(PublishScreen, TheTipSaysWhereTheTakeCameFrom) {
  const struct {
    std::int32_t from;
    const char* tip;
  } cases[] = {{0, "录音完毕，你可以将其分享给好友"},
               {1, "录音完毕，你可以将其分享给好友"},
               {2, "请完善描述信息"},
               {3, "达到最大时长，你可以将其分享给好友"}};
  for (const auto& c : cases) EXPECT_EQ(open(10000, c.from)->tipLabel().text(), c.tip) << c.from;
}

TEST_F(PublishScreen, APublishedTakeIsCutNamedAndUploadedAndBackGoesBack) {
  auto screen = open(30000);
  EXPECT_EQ(screen->clipSlider().stopTimeInterval(), 30);
  screen->titleField().setText("夜里的歌");
  // The panel that made the take hears that it went out, under the name it handed on.
  std::vector<std::string> announced;
  const int listener = 0;
  NotificationCenter::defaultCenter().addObserver(&listener, PublishAudioRecordController::kTakePublishedNotification,
                                                  nullptr, [&](const Notification& note) {
                                                    announced.push_back(note.userInfo.value("path", std::string{}));
                                                  });
  driver.tap(screen->publishButton());
  NotificationCenter::defaultCenter().removeObserver(&listener);
  EXPECT_EQ(announced, std::vector<std::string>{take.string()});
  EXPECT_EQ(uploads, std::vector<std::string>{take.string()});
  const auto meta = files->getRecordingMetaInfo(take);
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->title, "夜里的歌");
  EXPECT_EQ(meta->duration, 30);
  EXPECT_TRUE(toasts.empty());
  // The publish screen goes, then the user lands on his own recordings, where the upload shows.
  EXPECT_EQ(facade.opened, (std::vector<std::string>{"pop", "own recordings by switch"}));
}

// The service's tags are offered once they come (asked for when none are kept); a tap chooses one,
// a second takes it back, and the published take is filed under the one chosen.
TEST_F(PublishScreen, TheServicesTagsAreOfferedAndTheTakeIsFiledUnderTheChosenOne) {
  auto screen = open(30000);
  EXPECT_TRUE(screen->tagButtons().empty());
  exchange();
  std::vector<std::string> offered;
  for (const auto& button : screen->tagButtons()) offered.push_back(button->titleForState(ui::ControlState::Normal).value_or(""));
  EXPECT_EQ(offered, (std::vector<std::string>{"流行", "民谣", "经典"}));
  ASSERT_EQ(screen->tagButtons().size(), 3u);
  ASSERT_TRUE(driver.tap(*screen->tagButtons()[1])) << driver.lastError();
  EXPECT_EQ(screen->selectedTagId(), 2);
  EXPECT_TRUE(screen->tagButtons()[1]->selected());
  ASSERT_TRUE(driver.tap(*screen->tagButtons()[1])) << driver.lastError();
  EXPECT_EQ(screen->selectedTagId(), 0);
  ASSERT_TRUE(driver.tap(*screen->tagButtons()[2])) << driver.lastError();
  EXPECT_EQ(screen->selectedTagId(), 3);
  EXPECT_FALSE(screen->tagButtons()[1]->selected());

  // A second screen finds the list kept: offered at once.
  auto again = open(30000);
  EXPECT_EQ(again->tagButtons().size(), 3u);
  again->view().removeFromSuperview();

  screen->titleField().setText("夜里的歌");
  driver.tap(screen->publishButton());
  const auto meta = files->getRecordingMetaInfo(take);
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->tagId, 3);
  EXPECT_EQ(meta->getInfo().tagid(), 3u);
}

// Naming the take with the keyboard up: the page moves up so that the name and 试听 stay in sight
// and 发布 can be tapped; a tap on the background puts the keyboard away and the page back, and so
// do 试听 and the return key.
TEST_F(PublishScreen, WithTheKeyboardUpTheNameListeningAndPublishStayInSight) {
  const auto window = [](const ui::View& view) { return view.convertRectToView(view.bounds(), nullptr); };
  const auto keyboardTop = [] { return ui::Keyboard::shared().frame().minY(); };
  auto screen = open(30000);
  const auto pageBefore = window(screen->page());
  const double titleBarBottom = pageBefore.minY();
  ASSERT_TRUE(driver.tap(screen->titleField())) << driver.lastError();
  driver.settle();
  ASSERT_TRUE(screen->titleField().isEditing());
  ASSERT_TRUE(ui::Keyboard::shared().visible());
  EXPECT_GE(window(screen->titleField()).minY(), titleBarBottom) << "the name under the title bar";
  EXPECT_LE(window(screen->titleField()).maxY(), keyboardTop());
  EXPECT_LE(window(screen->clipSlider().playButton()).maxY(), keyboardTop()) << "试听 under the keyboard";
  EXPECT_LE(window(screen->publishButton()).maxY(), keyboardTop()) << "发布 under the keyboard";

  // A tap beside the tip, on the page's background.
  const auto tip = window(screen->tipLabel());
  driver.tapAt(ui::Point{tip.minX() - 8, tip.midY()});
  driver.settle();
  EXPECT_FALSE(screen->titleField().isEditing());
  EXPECT_FALSE(ui::Keyboard::shared().visible());
  EXPECT_EQ(window(screen->page()), pageBefore);

  // The return key, then 试听.
  ASSERT_TRUE(driver.tap(screen->titleField())) << driver.lastError();
  driver.settle();
  ASSERT_TRUE(ui::Keyboard::shared().visible());
  EXPECT_EQ(screen->titleField().returnKeyType, ui::ReturnKeyType::Done);
  EXPECT_FALSE(screen->textFieldShouldReturn(screen->titleField()) && screen->titleField().isEditing());
  driver.settle();
  EXPECT_FALSE(ui::Keyboard::shared().visible());
  ASSERT_TRUE(driver.tap(screen->titleField())) << driver.lastError();
  driver.settle();
  ASSERT_TRUE(driver.tap(screen->clipSlider().playButton())) << driver.lastError();
  driver.settle();
  EXPECT_TRUE(screen->listening());
  EXPECT_FALSE(ui::Keyboard::shared().visible());
}

// 试听 shows on the screen while the stretch plays: from the replay's start to its end, and not at
// all for a replay that does not start.
TEST_F(PublishScreen, ListeningShowsFromTheReplaysStartToItsEnd) {
  auto screen = open(30000, 1);
  const std::string tip = PublishAudioRecordController::tipFor(1);
  EXPECT_EQ(screen->tipLabel().text(), tip);
  ASSERT_TRUE(driver.tap(screen->clipSlider().playButton())) << driver.lastError();
  loop->runUntilIdle();
  EXPECT_TRUE(screen->listening());
  EXPECT_EQ(screen->tipLabel().text(), "正在试听…");
  EXPECT_TRUE(screen->clipSlider().playButton().hidden());
  EXPECT_FALSE(screen->clipSlider().pauseButton().hidden());
  // The replay reaches the end of the stretch.
  ASSERT_NE(audio->replayObserver, nullptr);
  audio->replayObserver->onStopped(3);
  loop->runUntilIdle();
  EXPECT_FALSE(screen->listening());
  EXPECT_EQ(screen->tipLabel().text(), tip);
  EXPECT_FALSE(screen->clipSlider().playButton().hidden());
  // A replay that cannot start: no playing state.
  audio->prepared.clear();
  ASSERT_TRUE(driver.tap(screen->clipSlider().playButton())) << driver.lastError();
  loop->runUntilIdle();
  EXPECT_FALSE(screen->listening());
  EXPECT_EQ(screen->tipLabel().text(), tip);
}

TEST_F(PublishScreen, AShortUnstartableOrSensitiveTakeIsNotPublishedAndStays) {
  const struct {
    const char* name;
    std::int32_t milliseconds;
    bool uploadStarts;
    const char* title;
    const char* toast;
    std::size_t uploadsAsked;
  } cases[] = {{"four seconds", 4000, true, "", "发布内容太短", 0},
               {"the upload refuses", 9000, false, "", "发布失败，录音已保存在本地", 1},
               {"a listed word in the title", 9000, true, "一首脏话歌", "包含敏感词汇", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uploads.clear();
    toasts.clear();
    facade.pops = 0;
    uploadStarts = c.uploadStarts;
    auto screen = open(c.milliseconds);
    screen->titleField().setText(c.title);
    bool announced = false;
    const int listener = 0;
    NotificationCenter::defaultCenter().addObserver(&listener, PublishAudioRecordController::kTakePublishedNotification,
                                                    nullptr, [&](const Notification&) { announced = true; });
    driver.tap(screen->publishButton());
    NotificationCenter::defaultCenter().removeObserver(&listener);
    EXPECT_FALSE(announced);
    EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
    EXPECT_EQ(uploads.size(), c.uploadsAsked);
    EXPECT_EQ(facade.pops, 0);
    EXPECT_TRUE(facade.opened.empty()) << "nothing went out: the user stays on the publish screen";
    EXPECT_TRUE(std::filesystem::exists(take));
    screen->viewPtr()->removeFromSuperview();
  }
}

}  // namespace
}  // namespace zorva::test
