// The clip editor and its edit panel: slider geometry and touches, the drop of the progress mark,
// and the export that replaces the recording's file only once the cut file is in place.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/signals/Signal.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "recordings/ui/AudioClipSliderContainer.h"
#include "recordings/ui/EditAudioViewContainer.h"
#include "tests/recordings/ui/RecordingScreensFixture.h"

namespace zorva::test {
namespace {

using Editor = AudioClipSliderContainer;

// The editor's signal values as they are delivered.
struct Heard : std::enable_shared_from_this<Heard> {
  void on(const std::int32_t& value) { values.push_back(value); }
  std::vector<std::int32_t> values;
};

class ClipEditor : public RecordingScreensFixture {
 protected:
  ClipEditor() {
    recording = files->getUnpublishedDir(kMe) / "5077_1.rec";
    std::filesystem::create_directories(recording.parent_path());
    writeAll(recording, "take:100000");
    editor = std::make_shared<Editor>();
    window->addSubview(editor);
    editor->signalEditingAudio().connect(heard, &Heard::on);
    editor->setFileName(recording.string());
    loop->runUntilIdle();
    heard->values.clear();
  }

  ui::Touch touch(double x, double y, ui::TouchPhase phase) const {
    ui::Touch t;
    t.phase = phase;
    t.windowLocation = editor->convertPointToView(ui::Point{x, y}, nullptr);
    t.window = window.get();
    t.view = editor.get();
    return t;
  }
  void begin(double x, double y) { send(x, y, ui::TouchPhase::Began); }
  void move(double x, double y) { send(x, y, ui::TouchPhase::Moved); }
  void end(double x, double y) { send(x, y, ui::TouchPhase::Ended); }
  void cancel(double x, double y) { send(x, y, ui::TouchPhase::Cancelled); }
  void send(double x, double y, ui::TouchPhase phase) {
    const auto t = touch(x, y, phase);
    ui::Event event;
    event.allTouches = {&t};
    if (phase == ui::TouchPhase::Began) editor->touchesBegan({&t}, event);
    if (phase == ui::TouchPhase::Moved) editor->touchesMoved({&t}, event);
    if (phase == ui::TouchPhase::Ended) editor->touchesEnded({&t}, event);
    if (phase == ui::TouchPhase::Cancelled) editor->touchesCancelled({&t}, event);
    loop->runUntilIdle();
  }
  // Drags a slider whose finger starts at its container's middle.
  void dragLeft(double toX) {
    const auto box = editor->leftSliderContainer().frame();
    begin(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
    move(toX, box.origin.y + box.size.height / 2);
    end(toX, box.origin.y + box.size.height / 2);
  }
  void dragRight(double toX) {
    const auto box = editor->rightSliderContainer().frame();
    begin(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
    move(toX, box.origin.y + box.size.height / 2);
    end(toX, box.origin.y + box.size.height / 2);
  }
  // The sliders at 10 s and 40 s of 100 s (252 points of track from x 24).
  void chooseTenToForty() {
    const auto track = editor->getContentValidFrame();
    dragLeft(track.origin.x + 26 - Editor::kSliderWidth / 2);
    dragRight(track.origin.x + 101 + Editor::kSliderWidth / 2);
    ASSERT_EQ(editor->startTimeInterval(), 10);
    ASSERT_EQ(editor->stopTimeInterval(), 40);
  }
  double leftEdge() const { return editor->leftSliderImage().frame().origin.x + Editor::kSliderWidth; }
  double rightX() const { return editor->rightSliderImage().frame().origin.x; }

  std::filesystem::path recording;
  std::shared_ptr<Editor> editor;
  std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

TEST_F(ClipEditor, ALoadedRecordingShowsTheSlidersAtTheTrackEnds) {
  const auto track = editor->getContentValidFrame();
  EXPECT_EQ(track.origin.x, Editor::kBarX + Editor::kSliderWidth);
  EXPECT_EQ(track.size.width, Editor::kBarWidth - 2 * Editor::kSliderWidth);
  EXPECT_EQ(editor->maxTimeInterval(), 100u);
  EXPECT_EQ(leftEdge(), track.origin.x);
  EXPECT_EQ(rightX(), track.origin.x + track.size.width);
  EXPECT_EQ(editor->startTimeInterval(), 0);
  EXPECT_EQ(editor->stopTimeInterval(), 100);
  EXPECT_EQ(editor->clipedTimeLabel().text(), "01:40");
  EXPECT_TRUE(editor->playButton().enabled());
  // The containers meet their sliders at the bottom corners.
  const auto left = editor->leftSliderImage().frame();
  const auto leftBox = editor->leftSliderContainer().frame();
  EXPECT_EQ(leftBox.origin.x + leftBox.size.width, left.origin.x + left.size.width);
  EXPECT_EQ(leftBox.origin.y + leftBox.size.height, left.origin.y + left.size.height);
  EXPECT_EQ(editor->rightSliderContainer().frame().origin.x, rightX());
}

TEST_F(ClipEditor, DraggedSlidersSetTheStretchAndNeverCross) {
  const auto track = editor->getContentValidFrame();  // x 24, width 252: 100 s over 252 points
  struct Case {
    const char* name;
    bool left;
    double fingerX;
    double sliderEdge;  // the left slider's right edge, or the right slider's x
    std::int32_t start, stop;
  } cases[] = {
      {"left to a quarter", true, 24 + 63 - 7, 24 + 63, 25, 100},
      {"left before the track", true, 0, 24, 0, 100},
      {"right to three quarters", false, 24 + 189 + 7, 24 + 189, 0, 75},
      {"right past the end", false, 319, 24 + 252, 0, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor->setFileName(recording.string());
    if (c.left) {
      dragLeft(c.fingerX);
      EXPECT_EQ(leftEdge(), c.sliderEdge);
    } else {
      dragRight(c.fingerX);
      EXPECT_EQ(rightX(), c.sliderEdge);
    }
    EXPECT_EQ(editor->startTimeInterval(), c.start);
    EXPECT_EQ(editor->stopTimeInterval(), c.stop);
    EXPECT_EQ(editor->selectedContentImage().frame().origin.x, leftEdge());
    EXPECT_EQ(editor->selectedContentImage().frame().size.width, rightX() - leftEdge());
  }
  (void)track;
  // A left slider pushed past the right one stops at it: the stretch is empty.
  editor->setFileName(recording.string());
  dragRight(24 + 126 + 7);
  dragLeft(300);
  EXPECT_EQ(leftEdge(), rightX());
  EXPECT_EQ(editor->startTimeInterval(), editor->stopTimeInterval());
  EXPECT_EQ(editor->clipedTimeLabel().text(), "00:00");
  EXPECT_TRUE(editor->clipedTimeLabel().hidden());
  editor->onPlayButtonClicked();
  EXPECT_FALSE(editor->isPlaying());
  EXPECT_FALSE(editor->exportFile());
  EXPECT_EQ(readAll(recording), "take:100000");
}

TEST_F(ClipEditor, OnlyATouchInsideAContainerGrabsItsSlider) {
  const auto box = editor->leftSliderContainer().frame();
  struct Case {
    double x, y;
    bool grabs;
  } cases[] = {{box.origin.x + 1, box.origin.y + 1, true},
               {box.origin.x + box.size.width, box.origin.y + 10, false},
               {box.origin.x + 10, box.origin.y, false},
               {box.origin.x - 1, box.origin.y + 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    heard->values.clear();
    begin(c.x, c.y);
    EXPECT_EQ(heard->values, c.grabs ? std::vector<std::int32_t>{Editor::kGrabbed} : std::vector<std::int32_t>{});
    EXPECT_EQ(editor->leftTimeLabel().hidden(), !c.grabs);
    end(c.x, c.y);
    EXPECT_EQ(heard->values.size(), c.grabs ? 2u : 0u);
  }
}

TEST_F(ClipEditor, GrabbingASliderWhilePlayingStopsThePlayback) {
  editor->onPlayButtonClicked();
  loop->runUntilIdle();
  ASSERT_TRUE(editor->isPlaying());
  EXPECT_EQ(audio->ranges.back(), std::make_pair(0u, 100000u));
  heard->values.clear();
  const auto box = editor->rightSliderContainer().frame();
  begin(box.origin.x + 5, box.origin.y + 30);
  EXPECT_FALSE(editor->isPlaying());
  EXPECT_EQ(heard->values, (std::vector<std::int32_t>{Editor::kStopped, Editor::kGrabbed}));
}

// The hint to drag the sliders goes at the first 试听 or the first drag, whichever comes first, and
// a stopped 试听 does not bring it back.
TEST_F(ClipEditor, TheHintGoesAtTheFirstPlayOrDragAndDoesNotComeBack) {
  const std::pair<const char*, std::function<void()>> firsts[] = {
      {"试听", [&] { editor->onPlayButtonClicked(), loop->runUntilIdle(); }},
      {"drag", [&] { dragRight(rightX() - 40); }},
  };
  for (const auto& [what, first] : firsts) {
    SCOPED_TRACE(what);
    editor->removeFromSuperview();
    editor = std::make_shared<Editor>();
    window->addSubview(editor);
    editor->setFileName(recording.string());
    loop->runUntilIdle();
    auto& hint = editor->editTipLabel();
    EXPECT_FALSE(hint.hidden());
    EXPECT_EQ(hint.text(), "拖动两端的滑块，选择要保留的片段");
    first();
    EXPECT_TRUE(hint.hidden());
    for (int replay = 0; replay < 2; ++replay) {
      editor->onPlayButtonClicked();
      loop->runUntilIdle();
      ASSERT_TRUE(editor->isPlaying());
      EXPECT_TRUE(hint.hidden()) << "the progress shows while it plays";
      editor->onPauseButtonClicked();
      loop->runUntilIdle();
      ASSERT_FALSE(editor->isPlaying());
      EXPECT_TRUE(hint.hidden()) << "a stopped 试听 does not bring the hint back";
    }
  }
}

// 试听 shows the stretch's start time at once, before the first tick, and the mark leaves the
// left edge with the first tick.
TEST_F(ClipEditor, ThePlayShowsItsStartTimeAtOnceAndTheMarkMovesFromTheFirstTick) {
  const auto track = editor->getContentValidFrame();
  dragLeft(track.origin.x + 26 - Editor::kSliderWidth / 2);
  ASSERT_EQ(editor->startTimeInterval(), 10);
  editor->onPlayButtonClicked();
  loop->runUntilIdle();
  ASSERT_TRUE(editor->isPlaying());
  EXPECT_EQ(editor->progTimeLabel().text(), "00:10");
  EXPECT_EQ(editor->progIcon().frame().origin.x, leftEdge());
  seconds(0.2);
  EXPECT_GT(editor->progIcon().frame().origin.x, leftEdge());
  seconds(1);
  EXPECT_EQ(editor->progTimeLabel().text(), "00:11");
}

// The replay's end comes a moment after the stretch's end: the counter waits at the stretch's end
// and does not count on; the end itself puts 试听 back and takes the progress away.
TEST_F(ClipEditor, TheCounterStopsAtTheStretchsEndUntilTheReplayEnds) {
  ASSERT_NO_FATAL_FAILURE(chooseTenToForty());
  editor->onPlayButtonClicked();
  loop->runUntilIdle();
  ASSERT_TRUE(editor->isPlaying());
  seconds(29.8);
  EXPECT_EQ(editor->progTimeLabel().text(), "00:39");
  seconds(5);
  EXPECT_EQ(editor->progTimeLabel().text(), "00:40") << "counted past the stretch's end";
  EXPECT_FALSE(editor->pauseButton().hidden());

  ASSERT_NE(audio->replayObserver, nullptr);
  audio->replayObserver->onStopped(media::kStudioLimitOrEnd);
  loop->runUntilIdle();
  EXPECT_FALSE(editor->isPlaying());
  EXPECT_TRUE(editor->progTimeLabel().hidden());
  EXPECT_TRUE(editor->pauseButton().hidden());
  EXPECT_FALSE(editor->playButton().hidden());
}

// The playing time follows the mark to the stretch's end while the stretch's length stays at its
// right end: the two are never drawn over each other.
TEST_F(ClipEditor, ThePlayingTimeNeverCoversTheStretchsLength) {
  ASSERT_NO_FATAL_FAILURE(chooseTenToForty());
  editor->onPlayButtonClicked();
  loop->runUntilIdle();
  ASSERT_TRUE(editor->isPlaying());
  const auto overlap = [](ui::Rect a, ui::Rect b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
  };
  for (int tick = 0; tick < 160; ++tick) {
    seconds(0.2);
    if (editor->progTimeLabel().hidden() || editor->clipedTimeLabel().hidden()) continue;
    ASSERT_FALSE(overlap(editor->progTimeLabel().frame(), editor->clipedTimeLabel().frame()))
        << "at " << editor->progTimeLabel().text() << " the playing time covers the length "
        << editor->clipedTimeLabel().text();
  }
  EXPECT_EQ(editor->progTimeLabel().text(), "00:40");
}

TEST_F(ClipEditor, DroppingTheMarkPlaysFromThereAndKeepsTheStart) {
  ASSERT_NO_FATAL_FAILURE(chooseTenToForty());
  editor->onPlayButtonClicked();
  const auto mark = editor->progIcon().frame();
  begin(mark.origin.x + 2, mark.origin.y + 5);
  ASSERT_TRUE(editor->dragingDropIcon());
  const double target = leftEdge() + (rightX() - leftEdge()) * 2 / 3;
  move(target, mark.origin.y + 5);
  end(target, mark.origin.y + 5);
  EXPECT_TRUE(editor->isPlaying());
  EXPECT_EQ(audio->ranges.back(), std::make_pair(30000u, 40000u));
  EXPECT_EQ(editor->startTimeInterval(), 10);
  seconds(0.2);
  EXPECT_EQ(editor->progTimeLabel().text(), "00:30");
  seconds(2);
  EXPECT_EQ(editor->progTimeLabel().text(), "00:32");
}

TEST_F(ClipEditor, ACancelledTouchLetsGoOfTheSliderAndOfTheMark) {
  // A slider grabbed and moved, then the touch taken away: released where it stands, and the next
  // finger's moves elsewhere no longer drag it.
  const auto box = editor->rightSliderContainer().frame();
  const double y = box.origin.y + box.size.height / 2;
  begin(box.origin.x + box.size.width / 2, y);
  move(box.origin.x - 40, y);
  const double movedTo = rightX();
  cancel(box.origin.x - 40, y);
  EXPECT_EQ(heard->values, (std::vector<std::int32_t>{Editor::kGrabbed, Editor::kReleased}));
  EXPECT_TRUE(editor->rightTimeLabel().hidden());
  move(box.origin.x - 100, y);
  EXPECT_EQ(rightX(), movedTo);

  // The progress mark picked up while playing, then the touch taken away: dropped, nothing plays,
  // the play button is back, and a later lift plays nothing from the mark.
  editor->onPlayButtonClicked();
  loop->runUntilIdle();
  ASSERT_TRUE(editor->isPlaying());
  const auto ranges = audio->ranges.size();
  const auto mark = editor->progIcon().frame();
  begin(mark.origin.x + 2, mark.origin.y + 5);
  ASSERT_TRUE(editor->dragingDropIcon());
  cancel(mark.origin.x + 2, mark.origin.y + 5);
  EXPECT_FALSE(editor->dragingDropIcon());
  EXPECT_FALSE(editor->isPlaying());
  EXPECT_TRUE(editor->progIcon().hidden());
  EXPECT_TRUE(editor->pauseButton().hidden());
  EXPECT_FALSE(editor->playButton().hidden());
  end(mark.origin.x + 30, mark.origin.y + 5);
  EXPECT_FALSE(editor->isPlaying());
  EXPECT_EQ(audio->ranges.size(), ranges);
}

TEST_F(ClipEditor, ExportReplacesTheFileWithTheStretch) {
  RecordingInfoCoder meta;
  meta.publisherUid = kMe;
  meta.duration = 100;
  files->saveRecordingMetaInfo(meta, recording);
  audio->speakers = {1001};
  dragLeft(editor->getContentValidFrame().origin.x + 63 - 7);
  const auto path = editor->exportFile();
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, recording.string());
  EXPECT_EQ(readAll(recording), "take:75000");
  EXPECT_EQ(unpublishedFiles(), std::vector<std::string>{"5077_1.rec"});
  const auto updated = files->getRecordingMetaInfo(recording);
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->duration, 75);
  EXPECT_EQ(updated->performer_list, std::vector<std::int32_t>{1001});
  // The trimmed recording is loaded again, from 0 to its new length.
  EXPECT_EQ(editor->maxTimeInterval(), 75u);
  EXPECT_EQ(editor->startTimeInterval(), 0);
  EXPECT_EQ(editor->stopTimeInterval(), 75);
}

TEST_F(ClipEditor, AFailedExportKeepsTheOriginal) {
  struct Case {
    const char* name;
    bool exportFails;
    bool renameFails;
  } cases[] = {{"export refused", true, false}, {"rename refused", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor->setFileName(recording.string());
    audio->canExport = !c.exportFails;
    failRename = c.renameFails;
    dragLeft(editor->getContentValidFrame().origin.x + 63 - 7);
    EXPECT_FALSE(editor->exportFile());
    EXPECT_EQ(readAll(recording), "take:100000");
    EXPECT_EQ(unpublishedFiles(), std::vector<std::string>{"5077_1.rec"});
    EXPECT_EQ(editor->fileName(), recording.string());
    EXPECT_FALSE(files->getRecordingMetaInfo(recording));
  }
}

TEST_F(ClipEditor, TheEditPanelHidesItsHintWhileEditingAndPublishesOnlyACut) {
  auto panel = EditAudioViewContainer::make(ui::Rect::make(0, 100, 320, 220));
  window->addSubview(panel);
  panel->clipSlider().setFileName(recording.string());
  struct Step {
    std::int32_t signal;
    bool hidden;
  } steps[] = {{Editor::kGrabbed, true}, {Editor::kReleased, false}, {Editor::kPlaying, true}, {Editor::kStopped, false}};
  for (const auto& step : steps) {
    panel->clipSlider().signalEditingAudio().emit(step.signal);
    loop->runUntilIdle();
    EXPECT_EQ(panel->tipMessageLabel().hidden(), step.hidden) << step.signal;
  }
  // Sliders pushed together: nothing to export, the panel closes without the publish screen.
  panel->clipSlider().setStopTimeInterval(0);
  driver.tap(panel->publishButton());
  EXPECT_EQ(panel->superview(), nullptr);
  EXPECT_TRUE(facade.opened.empty());
  EXPECT_EQ(readAll(recording), "take:100000");
}

}  // namespace
}  // namespace zorva::test
