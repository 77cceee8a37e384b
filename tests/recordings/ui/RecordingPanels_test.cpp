// The channel record panel and the perform screen on the manual clock: their state machines, the
// 5 s minimum, the 366 s and 300 s limits, the files and meta records they leave, and what they
// hand to the publish screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/qt/Renderer.h"
#include "recordings/ui/MyPerformViewController.h"
#include "recordings/ui/PublishAudioRecordController.h"
#include "recordings/ui/RecordAudioView.h"
#include "tests/recordings/ui/RecordingScreensFixture.h"

namespace zorva::test {
namespace {

class RecordPanel : public RecordingScreensFixture {
 protected:
  std::shared_ptr<RecordAudioView> open() {
    auto panel = RecordAudioView::load(ui::Rect::make(0, 20, 320, 460));
    window->addSubview(panel);
    loop->runUntilIdle();
    return panel;
  }
  std::optional<RecordingInfoCoder> metaOfPublished() const {
    return files->getRecordingMetaInfo(facade.publishedFile);
  }
};

TEST_F(RecordPanel, StartsOnTheNextTurnWithThePreRecordedAudioInFront) {
  audio->prerecordMs = 12800;
  auto panel = RecordAudioView::load(ui::Rect::make(0, 20, 320, 460));
  EXPECT_TRUE(audio->calls.empty());
  EXPECT_EQ(panel->timeIntervalLabel().text(), "00:00");
  loop->runUntilIdle();
  ASSERT_TRUE(panel->recording());
  EXPECT_EQ(panel->tipLabel().text(), "我们帮您预录了12秒");
  EXPECT_EQ(panel->timeIntervalLabel().text(), "00:12");
  EXPECT_TRUE(panel->startButton().hidden());
  EXPECT_FALSE(panel->stopButton().hidden());
  EXPECT_FALSE(panel->recordingInfoPane().hidden());
  EXPECT_EQ(audio->recordPath, files->getLocalRecordTmpFileName().string());
}

// Laid over the room, the panel's title reads alone: nothing of the room's header shows through.
TEST_F(RecordPanel, NothingOfTheRoomShowsThroughThePanel) {
  ui::Bitmap pictures[2];
  for (int k = 0; k < 2; ++k) {
    auto room = std::make_shared<ui::View>(ui::Rect::make(0, 0, 320, 460));
    room->setBackgroundColor(ui::Color::white());
    auto header = std::make_shared<ui::Label>(ui::Rect::make(0, 0, 320, 60));
    header->setNumberOfLines(0);
    header->setFont(ui::Font::boldSystem(22));
    header->setText(k == 0 ? "语音大厅 (87001) 在线 12 人 麦序模式 语音大厅" : "");
    room->addSubview(header);
    auto panel = RecordAudioView::load(room->bounds());
    room->addSubview(panel);
    seconds(0.2);  // its opening animation is over
    pictures[k] = ui::renderView(*room, 1, clock->now());
  }
  int differing = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 320; ++x) differing += pictures[0].pixel(x, y) != pictures[1].pixel(x, y) ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(RecordPanel, ARefusedStartLeavesTheReadyStateUntilStartIsPressed) {
  audio->canRecord = false;
  auto panel = open();
  EXPECT_FALSE(panel->recording());
  EXPECT_EQ(panel->timeIntervalLabel().text(), "00:00");
  EXPECT_FALSE(panel->startButton().hidden());
  EXPECT_TRUE(panel->stopButton().hidden());
  EXPECT_TRUE(panel->redIcon().hidden());
  audio->canRecord = true;
  driver.tap(panel->startButton());
  EXPECT_TRUE(panel->recording());
}

// The mark after each of eight quarter-second ticks: '*' shown, '-' hidden.
std::string blinksOverTwoSeconds(ui::UiDriver& driver, const ui::View& mark) {
  std::string seen;
  for (int tick = 0; tick < 8; ++tick) {
    driver.advanceSeconds(0.25);
    seen += mark.hidden() ? '-' : '*';
  }
  return seen;
}

TEST_F(RecordPanel, TheMarkBlinksHalfASecondOnAndOffAndTheClockCountsSeconds) {
  auto panel = open();
  // Ticks raise the counter 1,2,3,4: the mark hides after ticks 2 and 3 of each second.
  EXPECT_EQ(blinksOverTwoSeconds(driver, panel->redIcon()), "*--**--*");
  EXPECT_EQ(panel->timeIntervalLabel().text(), "00:02");
}

// The clock is a timer whose ticks any listener hears beside the panel; the take's end closes it,
// so neither the panel nor another listener hears a tick after.
TEST_F(RecordPanel, TheClockTimerIsHeardByEveryListenerAndClosesWithTheTake) {
  struct Ticks : std::enable_shared_from_this<Ticks> {
    void tick() { ++count; }
    int count = 0;
  };
  auto panel = open();
  ASSERT_NE(panel->recordTimer(), nullptr);
  auto ticks = std::make_shared<Ticks>();
  panel->recordTimer()->signalTimeout().connect(ticks, &Ticks::tick);
  seconds(5);
  EXPECT_EQ(ticks->count, 20);
  EXPECT_EQ(panel->timeIntervalLabel().text(), "00:05");
  driver.tap(panel->stopButton());
  ASSERT_FALSE(panel->recording());
  EXPECT_EQ(panel->recordTimer(), nullptr);
  seconds(2);
  EXPECT_EQ(ticks->count, 20);
  EXPECT_EQ(panel->timeIntervalLabel().text(), "00:05");
}

TEST_F(RecordPanel, TheUserStopNeedsFiveSecondsOfTake) {
  struct Case {
    std::uint32_t prerecordMs;
    double recorded;
    bool accepted;
  } cases[] = {{0, 4.9, false}, {0, 5.0, true}, {3000, 1.9, false}, {3000, 2.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.prerecordMs << " ms + " << c.recorded << " s");
    facade.opened.clear();
    toasts.clear();
    audio->prerecordMs = c.prerecordMs;
    auto panel = open();
    seconds(c.recorded);
    driver.tap(panel->stopButton());
    EXPECT_EQ(panel->recording(), !c.accepted);
    if (c.accepted) {
      EXPECT_EQ(facade.opened, std::vector<std::string>{"publish 0"});
      EXPECT_TRUE(toasts.empty());
    } else {
      EXPECT_TRUE(facade.opened.empty());
      EXPECT_EQ(toasts, std::vector<std::string>{"最小时长不能小于5秒"});
    }
    panel->removeFromSuperview();
  }
}

TEST_F(RecordPanel, AFinishedTakeIsExportedWithItsMetaRecord) {
  struct Case {
    std::int32_t sid;
  } cases[] = {{4321}, {0}};
  for (const auto& c : cases) {
    channelSid = c.sid;
    audio->takeMs = 61900;
    auto panel = open();
    seconds(6);
    driver.tap(panel->stopButton());
    ASSERT_FALSE(facade.publishedFile.empty());
    EXPECT_EQ(std::filesystem::path(facade.publishedFile).parent_path(), files->getUnpublishedDir(kMe));
    EXPECT_EQ(readAll(facade.publishedFile), "take:61900");
    const auto meta = metaOfPublished();
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->sid, c.sid);
    EXPECT_EQ(meta->publisherUid, kMe);
    EXPECT_EQ(meta->duration, 61);
    EXPECT_EQ(meta->performer_list, (std::vector<std::int32_t>{1001, 1002}));
    EXPECT_FALSE(panel->recording());
    EXPECT_FALSE(panel->startButton().hidden());
    panel->removeFromSuperview();
  }
}

TEST_F(RecordPanel, ThePreRecordedSecondsReachThePublishScreensClipEditor) {
  facade.pushPublishScreen = true;
  audio->prerecordMs = 12800;
  auto panel = open();
  seconds(6);
  driver.tap(panel->stopButton());
  auto* publish = dynamic_cast<PublishAudioRecordController*>(facade.getTopViewController());
  ASSERT_NE(publish, nullptr);
  EXPECT_EQ(publish->preRecordTimeInterval(), 12);
  publish->view();  // the clip editor is made with the view
  EXPECT_EQ(publish->clipSlider().preRecordTimeInterval(), 12);
  publish->setPreRecordTimeInterval(3);
  EXPECT_EQ(publish->clipSlider().preRecordTimeInterval(), 3);
  panel->removeFromSuperview();
}

TEST_F(RecordPanel, HowTheTakeEndsDecidesTheFromValue) {
  {
    auto panel = open();
    for (int tick = 0; tick < 366 * 4; ++tick) seconds(0.25);
    EXPECT_FALSE(panel->recording());
    EXPECT_EQ(panel->recordTimeInterval(), 366);
    EXPECT_EQ(facade.opened, std::vector<std::string>{"publish 0"});
    panel->removeFromSuperview();
  }
  facade.opened.clear();
  {
    auto panel = open();
    seconds(20);
    panel->onRecordStopped(3);
    EXPECT_EQ(facade.opened, std::vector<std::string>{"publish 3"});
    panel->removeFromSuperview();
  }
  facade.opened.clear();
  {
    // An engine stop under 5 s gives the take up without a word and the clock runs on.
    auto panel = open();
    seconds(3);
    panel->onRecordStopped(3);
    EXPECT_TRUE(facade.opened.empty());
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(panel->recording());
    seconds(1);
    EXPECT_EQ(panel->timeIntervalLabel().text(), "00:04");
    panel->removeFromSuperview();
  }
}

TEST_F(RecordPanel, ATakeThatCouldNotBeWrittenIsNotHandedOn) {
  auto panel = open();
  seconds(30);
  audio->canExport = false;
  panel->onRecordStopped(2);
  EXPECT_TRUE(facade.opened.empty());
  EXPECT_EQ(toasts, std::vector<std::string>{"保存录音失败"});
  EXPECT_TRUE(unpublishedFiles().empty());
  EXPECT_FALSE(panel->recording());
}

TEST_F(RecordPanel, ClosingThrowsTheTakeAway) {
  auto panel = open();
  seconds(30);
  driver.tap(panel->closeButton());
  seconds(0.2);
  EXPECT_EQ(panel->superview(), nullptr);
  EXPECT_TRUE(facade.opened.empty());
  EXPECT_TRUE(unpublishedFiles().empty());
  EXPECT_EQ(audio->calls.back(), "stopSocRecord");
}

// A panel that goes while its take runs (the room torn down under it, not its close button) stops
// the take: the studio must not report the take's end to a panel that no longer exists.
TEST_F(RecordPanel, APanelGoingWhileItRecordsStopsItsTake) {
  auto panel = open();
  seconds(10);
  ASSERT_TRUE(panel->recording());
  const auto before = std::count(audio->calls.begin(), audio->calls.end(), "stopSocRecord");
  panel->removeFromSuperview();
  panel.reset();
  EXPECT_EQ(std::count(audio->calls.begin(), audio->calls.end(), "stopSocRecord"), before + 1);
}

// What the publish screen says once it has started a take's upload.
void announcePublished(const std::string& path) {
  NotificationCenter::defaultCenter().post(PublishAudioRecordController::kTakePublishedNotification, nullptr,
                                           Value{{"path", path}});
}

// Back from the publish screen the panel is ready for another take; once that take is published
// it says so with its clock back at the start, and closing it then has no recording to stop.
TEST_F(RecordPanel, APublishedTakeIsSaidSoAndClosingThenStopsNothing) {
  auto panel = open();
  EXPECT_EQ(panel->readyLabel().text(), "正在准备录音…");
  seconds(9);
  driver.tap(panel->stopButton());
  ASSERT_FALSE(facade.publishedFile.empty());
  EXPECT_FALSE(panel->prepareInfoPane().hidden());
  EXPECT_NE(panel->readyLabel().text(), "正在准备录音…");  // nothing is being prepared
  announcePublished(facade.publishedFile + ".other");  // another take's
  EXPECT_NE(panel->readyLabel().text(), "录音已发布");
  announcePublished(facade.publishedFile);
  EXPECT_EQ(panel->readyLabel().text(), "录音已发布");
  EXPECT_EQ(panel->timeIntervalLabel().text(), "00:00");
  const auto stops = std::count(audio->calls.begin(), audio->calls.end(), "stopSocRecord");
  driver.tap(panel->closeButton());
  seconds(0.2);
  EXPECT_EQ(panel->superview(), nullptr);
  EXPECT_EQ(std::count(audio->calls.begin(), audio->calls.end(), "stopSocRecord"), stops);
}

class PerformScreen : public RecordingScreensFixture {
 protected:
  std::shared_ptr<MyPerformViewController> open() {
    auto panel = MyPerformViewController::openMyPerformView(*window);
    seconds(0.5);
    return panel;
  }
  void record(MyPerformViewController& panel, double length) {
    driver.tap(panel.startButton());
    seconds(0.7);
    audio->performMs = static_cast<int>(length * 1000);
    seconds(length - 0.7);
  }
};

TEST_F(PerformScreen, ATakeIsFiledWithItsMetaRecordAndHandedOn) {
  auto panel = open();
  EXPECT_EQ(voice, std::vector<bool>{false});
  record(*panel, 12.5);
  driver.tap(panel->stopButton());
  ASSERT_EQ(facade.opened, std::vector<std::string>{"publish 1"});
  EXPECT_EQ(facade.publishedFile, panel->unpubRecordingFile());
  const auto meta = files->getRecordingMetaInfo(facade.publishedFile);
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->duration, 13);
  EXPECT_EQ(meta->performer_list, std::vector<std::int32_t>{kMe});
  EXPECT_EQ(meta->fileSize, 400);
  EXPECT_EQ(panel->recstat(), MyPerformViewController::kIdle);
  EXPECT_TRUE(toasts.empty());
  panel->onCancelBtnClicked();
  seconds(0.5);
}

// Each quarter-second tick redraws the clock and toggles the dot: half a second on, half off.
TEST_F(PerformScreen, TheDotBlinksHalfASecondOnAndOffAndTheClockCountsSeconds) {
  auto panel = open();
  driver.tap(panel->startButton());
  EXPECT_FALSE(panel->redDotImageView().hidden());
  EXPECT_EQ(blinksOverTwoSeconds(driver, panel->redDotImageView()), "*--**--*");
  EXPECT_EQ(panel->timeLabel().text(), "00:02");
  panel->onCancelBtnClicked();
  seconds(0.5);
}

TEST_F(PerformScreen, TheLimitEndsTheTakeAtThreeHundredSeconds) {
  auto panel = open();
  audio->performMs = 301500;  // the manager may report a little more than was asked for
  driver.tap(panel->startButton());
  seconds(299.75);
  EXPECT_EQ(panel->recstat(), MyPerformViewController::kRecording);
  EXPECT_EQ(panel->timeLabel().text(), "04:59");
  seconds(0.25);
  EXPECT_EQ(toasts, std::vector<std::string>{"录音已达最大时长"});
  EXPECT_EQ(facade.opened, std::vector<std::string>{"publish 3"});
  const auto meta = files->getRecordingMetaInfo(facade.publishedFile);
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->duration, 300);
  panel->onCancelBtnClicked();
  seconds(0.5);
}

TEST_F(PerformScreen, FailedTakesSayWhyAndOpenNothing) {
  struct Case {
    const char* name;
    bool canRecord;
    int ms;
    std::size_t bytes;
    const char* notice;
  } cases[] = {
      {"start refused", false, 0, 400, "录制音频失败"},
      {"stop failed", true, 0, 400, "录制音频失败"},
      {"too short", true, 4900, 400, "录音时间太短了"},
      {"file too small", true, 9000, 49, "保存录音失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    toasts.clear();
    audio->canRecord = c.canRecord;
    audio->performBytes = c.bytes;
    auto panel = open();
    driver.tap(panel->startButton());
    seconds(0.7);
    audio->performMs = c.ms;
    if (c.canRecord) {
      seconds(10);
      driver.tap(panel->stopButton());
    }
    EXPECT_EQ(toasts, std::vector<std::string>{c.notice});
    EXPECT_TRUE(facade.opened.empty());
    EXPECT_EQ(panel->recstat(), MyPerformViewController::kIdle);
    panel->onCancelBtnClicked();
    seconds(0.5);
  }
}

TEST_F(PerformScreen, ButtonsWaitForTheCurtainsAndCancelLeavesNothing) {
  auto panel = open();
  driver.tap(panel->startButton());
  ASSERT_TRUE(panel->curtainsMoving());
  panel->onStopBtnClicked();
  EXPECT_EQ(panel->recstat(), MyPerformViewController::kRecording);
  seconds(0.6);
  EXPECT_FALSE(panel->curtainsMoving());
  EXPECT_LT(panel->leftMuImageView().frame().origin.x, 0);
  audio->performMs = 20000;
  seconds(20);
  driver.tap(panel->cancelButton());
  seconds(0.5);
  EXPECT_EQ(panel->recstat(), MyPerformViewController::kIdle);
  EXPECT_TRUE(facade.opened.empty());
  EXPECT_TRUE(unpublishedFiles().empty());
  EXPECT_TRUE(toasts.empty());
  panel.reset();
  EXPECT_EQ(voice, (std::vector<bool>{false, true}));
}

// The perform panel does not come back over the page once its take is published: it closes.
TEST_F(PerformScreen, APublishedTakeClosesThePanel) {
  auto panel = open();
  record(*panel, 8);
  driver.tap(panel->stopButton());
  ASSERT_EQ(facade.opened, std::vector<std::string>{"publish 1"});
  announcePublished(panel->unpubRecordingFile() + ".other");
  EXPECT_NE(panel->view().superview(), nullptr);
  announcePublished(facade.publishedFile);
  seconds(0.5);
  EXPECT_EQ(panel->view().superview(), nullptr);
  EXPECT_EQ(facade.opened, std::vector<std::string>{"publish 1"});
  EXPECT_TRUE(toasts.empty());
}

}  // namespace
}  // namespace zorva::test
