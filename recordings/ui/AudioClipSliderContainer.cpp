#include "recordings/ui/AudioClipSliderContainer.h"

#include <algorithm>
#include <cmath>

#include "foundation/logging/Log.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Style.h"
#include "recordings/FileService.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "recordings/ui/RecordingViews.h"

namespace zorva {
namespace {

namespace c = ui::style::color;
constexpr double kSliderHeight = 44;
constexpr double kContainerWidth = 44, kContainerHeight = 60;


double rightOf(const ui::View& view) { return view.frame().origin.x + view.frame().size.width; }

void setX(ui::View& view, double x) {
  auto frame = view.frame();
  frame.origin.x = x;
  view.setFrame(frame);
}

void setWidth(ui::View& view, double width) {
  auto frame = view.frame();
  frame.size.width = width;
  view.setFrame(frame);
}

}  // namespace

AudioClipSliderContainer::AudioClipSliderContainer(ui::Rect frame) : ui::View(frame) { buildContent(); }

AudioClipSliderContainer::~AudioClipSliderContainer() {
  if (screensHost().channelVoice) screensHost().channelVoice(true);
  closeProgressTimer();
  if (screensHost().audio && screensHost().audio->socAudioReplayDelegate() == this) screensHost().audio->setSocAudioReplayDelegate(nullptr);
}

void AudioClipSliderContainer::buildContent() {
  sliderView_ = std::make_shared<ui::View>(bounds());
  sliderView_->setUserInteractionEnabled(false);
  addSubview(sliderView_);
  const auto add = [&](auto view) {
    view->setUserInteractionEnabled(false);
    sliderView_->addSubview(view);
    return view;
  };
  editTipLabel_ = add(recui::label(ui::Rect::make(0, 0, kEditorWidth, 18), ui::style::fontSize::caption,
                                   c::textSecondary, ui::TextAlignment::Center));
  editTipLabel_->setText("拖动两端的滑块，选择要保留的片段");
  totalContentImage_ = add(recui::picture(ui::Rect::make(kBarX, kBarY, kBarWidth, kBarHeight), ""));
  totalContentImage_->setImage(recui::stretched("bg_huiyin_clip_total", 6, 6));
  selectedContentImage_ = add(recui::picture(ui::Rect::make(kBarX, kBarY, kBarWidth, kBarHeight), ""));
  selectedContentImage_->setImage(recui::stretched("bg_huiyin_clip_selected", 6, 6));
  progImage_ = add(recui::picture(ui::Rect::make(kBarX, kBarY, 0, kBarHeight), ""));
  progImage_->setImage(recui::stretched("bg_huiyin_clip_played", 2, 2));
  progIcon_ = add(recui::picture(ui::Rect::make(kBarX, kBarY - 4, kMarkWidth, kSliderHeight), "icon_huiyin_clip_prog"));
  leftSliderContainer_ = add(std::make_shared<ui::View>(ui::Rect::make(0, 0, kContainerWidth, kContainerHeight)));
  rightSliderContainer_ = add(std::make_shared<ui::View>(ui::Rect::make(0, 0, kContainerWidth, kContainerHeight)));
  leftSliderImage_ = add(recui::picture(ui::Rect::make(kBarX, kBarY - 4, kSliderWidth, kSliderHeight),
                                        "icon_huiyin_clip_slider_l"));
  rightSliderImage_ = add(recui::picture(
      ui::Rect::make(kBarX + kBarWidth - kSliderWidth, kBarY - 4, kSliderWidth, kSliderHeight), "icon_huiyin_clip_slider_r"));
  const auto timeLabel = [&](double y) {
    auto made = add(recui::label(ui::Rect::make(0, y, 40, 16), ui::style::fontSize::caption, c::textSecondary));
    made->setHidden(true);
    return made;
  };
  leftTimeLabel_ = timeLabel(20);
  rightTimeLabel_ = timeLabel(20);
  // The playing time rides above the bar, in the row the slider times use only while a slider is
  // held (which stops the playing): below the bar it would run into the stretch's length at the
  // right end for the last seconds of every preview.
  progTimeLabel_ = timeLabel(20);
  progTimeLabel_->setTextColor(c::brand);
  clipedTimeLabel_ = add(recui::label(ui::Rect::make(0, kBarY + kBarHeight + 4, 40, 16), ui::style::fontSize::caption,
                                      c::text));
  progIcon_->setHidden(true);
  progImage_->setHidden(true);

  const auto buttonFrame = ui::Rect::make(kEditorWidth / 2 - 40, kEditorHeight - 32, 80, 30);
  playButton_ = recui::button(buttonFrame, "试听", "btn_common_green32");
  playButton_->addAction([this](ui::Control&) { onPlayButtonClicked(); }, ui::ControlEvent::TouchUpInside);
  addSubview(playButton_);
  pauseButton_ = recui::button(buttonFrame, "停止", "btn_call_red");
  pauseButton_->addAction([this](ui::Control&) { onPauseButtonClicked(); }, ui::ControlEvent::TouchUpInside);
  pauseButton_->setHidden(true);
  addSubview(pauseButton_);
  playButton_->setEnabled(false);
  pauseButton_->setEnabled(false);
  setLeftSliderGroupFrame(leftSliderImage_->frame());
  setRightSliderGroupFrame(rightSliderImage_->frame());
  updateBySliderImage();
}

ui::Rect AudioClipSliderContainer::getContentValidFrame() const {
  const auto bar = totalContentImage_->frame();
  const double wL = leftSliderImage_->frame().size.width;
  return ui::Rect::make(bar.origin.x + wL, bar.origin.y, bar.size.width - 2 * wL, bar.size.height);
}

double AudioClipSliderContainer::leftEdge() const { return rightOf(*leftSliderImage_); }

void AudioClipSliderContainer::setLeftSliderGroupFrame(ui::Rect frame) {
  leftSliderImage_->setFrame(frame);
  auto box = leftSliderContainer_->frame();
  box.origin.x = frame.origin.x + frame.size.width - box.size.width;
  box.origin.y = frame.origin.y + frame.size.height - box.size.height;
  leftSliderContainer_->setFrame(box);
}

void AudioClipSliderContainer::setRightSliderGroupFrame(ui::Rect frame) {
  rightSliderImage_->setFrame(frame);
  auto box = rightSliderContainer_->frame();
  box.origin.x = frame.origin.x;
  box.origin.y = frame.origin.y + frame.size.height - box.size.height;
  rightSliderContainer_->setFrame(box);
}

void AudioClipSliderContainer::setFileName(const std::optional<std::string>& path) {
  setPlayingState(false);
  if (screensHost().audio) screensHost().audio->closeSocReplay();
  fileName_ = path;
  if (!path) return;
  std::uint32_t totalMs = 0;
  const bool prepared = screensHost().audio && screensHost().audio->prepareSocReplay(*path, &totalMs);
  maxTimeInterval_ = prepared ? totalMs / 1000 : 0;
  playButton_->setEnabled(prepared);
  pauseButton_->setEnabled(prepared);
  setStartTimeInterval(0);
  setStopTimeInterval(static_cast<std::int32_t>(maxTimeInterval_));
  updateByTimeInterval();
}

void AudioClipSliderContainer::updateByTimeInterval() {
  const auto track = getContentValidFrame();
  const double max = maxTimeInterval_;
  const double leftRatio = max == 0 ? 0 : startTimeInterval_ / max;
  const double rightRatio = max == 0 ? 1 : stopTimeInterval_ / max;
  auto left = leftSliderImage_->frame();
  left.origin.x = track.origin.x + track.size.width * leftRatio - left.size.width;
  setLeftSliderGroupFrame(left);
  auto right = rightSliderImage_->frame();
  right.origin.x = track.origin.x + track.size.width * rightRatio;
  setRightSliderGroupFrame(right);
  updateBySliderImage();
}

void AudioClipSliderContainer::setStartTimeInterval(std::int32_t seconds) {
  if (seconds == startTimeInterval_) return;
  startTimeInterval_ = seconds;
  leftTimeLabel_->setText(recordingClockText(seconds));
  updateClipedTimeText();
}

void AudioClipSliderContainer::setStopTimeInterval(std::int32_t seconds) {
  if (seconds == stopTimeInterval_) return;
  stopTimeInterval_ = seconds;
  rightTimeLabel_->setText(recordingClockText(seconds));
  updateClipedTimeText();
}

void AudioClipSliderContainer::updateClipedTimeText() {
  clipedTimeLabel_->setText(recordingClockText(stopTimeInterval_ - startTimeInterval_));
}

void AudioClipSliderContainer::updateBySliderImage() {
  const auto& L = *leftSliderImage_;
  const auto& R = *rightSliderImage_;
  const auto track = getContentValidFrame();
  setX(*leftTimeLabel_, L.frame().origin.x);
  double rightX = R.frame().origin.x;
  if (rightX < rightOf(*leftTimeLabel_)) rightX = rightOf(*leftTimeLabel_);
  const double trackRight = track.origin.x + track.size.width;
  const double wR = R.frame().size.width;
  const double rightWidth = rightTimeLabel_->frame().size.width;
  if (rightX + rightWidth > trackRight + wR) rightX = trackRight + wR - rightWidth;
  setX(*rightTimeLabel_, rightX);

  const float max = static_cast<float>(maxTimeInterval_);
  const float trackX = static_cast<float>(track.origin.x);
  const float trackWidth = static_cast<float>(track.size.width);
  const float leftRight = static_cast<float>(rightOf(L));
  const float rightLeft = static_cast<float>(R.frame().origin.x);
  setStartTimeInterval(static_cast<std::int32_t>(std::trunc(max * (leftRight - trackX) / trackWidth)));
  setStopTimeInterval(static_cast<std::int32_t>(std::trunc(max * (rightLeft - trackX) / trackWidth)));

  auto selected = selectedContentImage_->frame();
  selected.origin.x = rightOf(L);
  selected.size.width = R.frame().origin.x - rightOf(L);
  selectedContentImage_->setFrame(selected);

  const double textWidth = clipedTimeLabel_->sizeThatFits(ui::Size{1000, 100}).width;
  auto cliped = clipedTimeLabel_->frame();
  cliped.size.width = textWidth;
  cliped.origin.x = R.frame().origin.x - textWidth;
  clipedTimeLabel_->setFrame(cliped);
  clipedTimeLabel_->setHidden(cliped.origin.x < rightOf(L));
}

void AudioClipSliderContainer::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
  if (touches.empty()) return;
  const auto* touch = touches.back();
  if (isPlaying_ && touches.size() == 1) {
    const auto at = touch->locationInView(progIcon_.get());
    const double wI = progIcon_->frame().size.width;
    if (at.x >= -4 && at.x <= wI + 4 && at.y >= 0 && at.y <= progIcon_->frame().size.height) {
      dragingDropIcon_ = true;
      setPlayingState(false);
      progTimeLabel_->setHidden(false);
      progImage_->setHidden(false);
      progIcon_->setHidden(false);
      return;
    }
  }
  if (touches.size() == 1) {
    const auto grab = [&](ui::View& box, ui::ImageView& image, ui::Label& label) {
      const auto at = touch->locationInView(&box);
      const auto size = box.bounds().size;
      if (!(at.x > 0 && at.x < size.width && at.y > 0 && at.y < size.height)) return;
      downSliderImage_ = nullptr;
      if (isPlaying_) setPlayingState(false);
      downSliderImage_ = &image;
      label.setHidden(false);
      signal_.emit(kGrabbed);
    };
    grab(*leftSliderContainer_, *leftSliderImage_, *leftTimeLabel_);
    grab(*rightSliderContainer_, *rightSliderImage_, *rightTimeLabel_);
  }
  ui::View::touchesBegan(touches, event);
}

void AudioClipSliderContainer::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
  if (touches.empty()) return;
  const auto at = touches.back()->locationInView(this);
  const auto track = getContentValidFrame();
  if (dragingDropIcon_) {
    const double wI = progIcon_->frame().size.width;
    const double p = std::trunc(at.x + wI / 2);
    const double left = leftEdge();
    const double rightX = rightSliderImage_->frame().origin.x;
    double x = p < left ? left : (p <= rightX ? p - wI / 2 : rightX - wI);
    setX(*progIcon_, x);
    setX(*progTimeLabel_, x);
    setWidth(*progImage_, std::max(0.0, x - left));
    const double span = rightX - left;
    const double ratio = span > 0 ? (x - left) / span : 0;
    progTimeLabel_->setText(recordingClockText(
        static_cast<std::int64_t>(startTimeInterval_ + (stopTimeInterval_ - startTimeInterval_) * ratio)));
    return;
  }
  if (touches.size() == 1 && downSliderImage_) {
    if (downSliderImage_ == leftSliderImage_.get()) {
      auto frame = leftSliderImage_->frame();
      const double wL = frame.size.width;
      const double e = std::trunc(at.x + wL / 2);
      const double rightX = rightSliderImage_->frame().origin.x;
      frame.origin.x = e < track.origin.x ? track.origin.x - wL : (e > rightX ? rightX - wL : e - wL);
      setLeftSliderGroupFrame(frame);
    } else {
      auto frame = rightSliderImage_->frame();
      const double wR = frame.size.width;
      const double e = std::trunc(at.x - wR / 2);
      const double trackRight = track.origin.x + track.size.width;
      frame.origin.x = e > trackRight ? trackRight : (e < leftEdge() ? leftEdge() : e);
      setRightSliderGroupFrame(frame);
    }
    updateBySliderImage();
    if (!editTipLabel_->hidden()) editTipLabel_->setHidden(true);
  }
  ui::View::touchesMoved(touches, event);
}

void AudioClipSliderContainer::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
  if (dragingDropIcon_) {
    const double left = leftEdge();
    const double span = rightSliderImage_->frame().origin.x - left;
    const double ratio = span > 0 ? (progIcon_->frame().origin.x - left) / span : 0;
    orginStartTimeInterval_ = startTimeInterval_;
    startTimeInterval_ =
        static_cast<std::int32_t>(std::trunc(startTimeInterval_ + (stopTimeInterval_ - startTimeInterval_) * ratio));
    setPlayingState(true);
    startTimeInterval_ = orginStartTimeInterval_;
    dragingDropIcon_ = false;
    return;
  }
  leftTimeLabel_->setHidden(true);
  rightTimeLabel_->setHidden(true);
  if (downSliderImage_) {
    signal_.emit(kReleased);
    downSliderImage_ = nullptr;
  }
  ui::View::touchesEnded(touches, event);
}

void AudioClipSliderContainer::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
  // A touch taken away (the window lost it) lets go of what it held without acting on it: the mark
  // is dropped without playing from there, a slider stays where it was moved to. Only handing the
  // touch on would leave the editor stuck with the mark grabbed: the pause button showing, 试听
  // hidden, nothing playing, and the host never told that the slider was released.
  if (dragingDropIcon_) {
    dragingDropIcon_ = false;
    progTimeLabel_->setHidden(true);
    progImage_->setHidden(true);
    progIcon_->setHidden(true);
    pauseButton_->setHidden(true);
    playButton_->setHidden(false);
  }
  leftTimeLabel_->setHidden(true);
  rightTimeLabel_->setHidden(true);
  if (downSliderImage_) {
    signal_.emit(kReleased);
    downSliderImage_ = nullptr;
  }
  ui::View::touchesCancelled(touches, event);
}

void AudioClipSliderContainer::onStopped(int reason) {
  Utils::logf(LogModule::kAudio, LogLevel::kDebug, "AudioClipSliderContainer onStopped:{}", reason);
  setPlayingState(false);
}

void AudioClipSliderContainer::closeProgressTimer() {
  if (!progUpdateTimer_) return;
  progUpdateTimer_->signalTimeout().disconnectAll(this);
  progUpdateTimer_->close();
  progUpdateTimer_.reset();
}

void AudioClipSliderContainer::setPlayingState(bool playing) {
  auto audio = screensHost().audio;
  if (playing) {
    if (!audio) return;
    const bool ranged = audio->setSocReplayRange(static_cast<std::uint32_t>(startTimeInterval_) * 1000,
                                                 static_cast<std::uint32_t>(stopTimeInterval_) * 1000);
    Utils::logf(LogModule::kAudio, LogLevel::kInfo,
                "AudioClipSliderContainer setPlayingState try set status {} set range return:{}", 1, ranged ? 1 : 0);
    if (!ranged) return;
    if (!audio->replaySocStart(this)) {
      Utils::log(LogModule::kAudio, LogLevel::kError, "AudioClipSliderContainer setPlayingState replaySocStart failed!!!!");
      return;
    }
    closeProgressTimer();
    progUpdateTimer_ = ZorvaTimer::scheduledTimerWithTimeInterval(kProgressTick, {}, true);
    progUpdateTimer_->signalTimeout().connect(this, &AudioClipSliderContainer::onProgUpdateTimeout);
    // The first update is delivered on the next turn, after the start below is in place: the
    // progress time shows at once and the mark moves from the first tick on.
    progUpdateTimer_->fire();
    playButton_->setHidden(true);
    pauseButton_->setHidden(false);
    progIcon_->setHidden(false);
    progImage_->setHidden(false);
    progTimeLabel_->setHidden(false);
    playStartTs_ = recordingWallSeconds();
    editTipLabel_->setHidden(true);
    if (!dragingDropIcon_) {
      updateProgress(0);
      startPlayAnimation();
    } else {
      *playStartTs_ -= startTimeInterval_ - orginStartTimeInterval_;
      continuePlayAnimation();
    }
    signal_.emit(kPlaying);
    isPlaying_ = true;
    return;
  }
  if (audio) {
    const bool stopped = audio->stopSocReplayWithOutRecoverChannel();
    Utils::logf(LogModule::kAudio, LogLevel::kDebug, "AudioClipSliderContainer setPlayingState stopSocReplay:{}",
                stopped ? 1 : 0);
  }
  signal_.emit(kStopped);
  playStartTs_.reset();
  progTimeLabel_->setHidden(true);
  progImage_->setHidden(true);
  progIcon_->setHidden(true);
  if (!dragingDropIcon_) {
    pauseButton_->setHidden(true);
    playButton_->setHidden(false);
  }
  closeProgressTimer();
  isPlaying_ = false;
}

void AudioClipSliderContainer::onProgUpdateTimeout() {
  if (!playStartTs_) return;
  auto t = static_cast<std::int64_t>(std::trunc(recordingWallSeconds() - *playStartTs_ + startTimeInterval_));
  // The replay's end reaches the screen a moment after the stretch's end (the streams play out
  // first): the counter stays at the stretch's end meanwhile rather than counting past it.
  if (stopTimeInterval_ >= 0) t = std::min<std::int64_t>(t, stopTimeInterval_);
  progTimeLabel_->setText(recordingClockText(t));
  updateAnimation();
}

void AudioClipSliderContainer::updateProgress(double percent) {
  const auto selected = selectedContentImage_->frame();
  const double wI = progIcon_->frame().size.width;
  double x = selected.origin.x + std::trunc(percent / 100 * selected.size.width);
  const double limit = selected.origin.x + selected.size.width - wI;
  if (x > limit) x = std::max(selected.origin.x, limit);
  setX(*progIcon_, x);
  auto played = progImage_->frame();
  played.origin.x = selected.origin.x;
  played.size.width = x - selected.origin.x;
  progImage_->setFrame(played);
}

void AudioClipSliderContainer::startPlayAnimation() {
  const double left = leftEdge();
  setX(*progIcon_, left);
  setWidth(*progImage_, 0);
  setX(*progTimeLabel_, left);
  const double s = rightSliderImage_->frame().origin.x - left;
  const double wI = progIcon_->frame().size.width;
  needPlayAnimation_ = s > wI;
  if (!needPlayAnimation_) {
    progIcon_->setHidden(true);
    progImage_->setHidden(true);
  }
  totalDuration_ = stopTimeInterval_ - startTimeInterval_;
  perUpdateLength_ = totalDuration_ > 0 ? static_cast<float>(s / (totalDuration_ / 0.2)) : 0.f;
  firstUpdate_ = true;
}

void AudioClipSliderContainer::continuePlayAnimation() {
  totalDuration_ = stopTimeInterval_ - startTimeInterval_;
  const double room = rightSliderImage_->frame().origin.x - progIcon_->frame().origin.x - progIcon_->frame().size.width;
  perUpdateLength_ = totalDuration_ > 0 ? static_cast<float>(room / (totalDuration_ / 0.2)) : 0.f;
  firstUpdate_ = true;
}

void AudioClipSliderContainer::updateAnimation() {
  if (firstUpdate_) {
    firstUpdate_ = false;
    return;
  }
  if (!needPlayAnimation_) return;
  const double wI = progIcon_->frame().size.width;
  const double limit = rightSliderImage_->frame().origin.x - wI;
  ui::Application::shared().animator().animate(
      ui::AnimationOptions(0.2, 0, ui::AnimationCurve::EaseIn, "startPlayAnimation"), [&] {
        const double x = std::min(progIcon_->frame().origin.x + perUpdateLength_, limit);
        setX(*progIcon_, x);
        setWidth(*progImage_, x - selectedContentImage_->frame().origin.x);
        setX(*progTimeLabel_, x);
      });
}

std::optional<std::string> AudioClipSliderContainer::exportFile() {
  setPlayingState(false);
  auto audio = screensHost().audio;
  auto* files = screensHost().fileService();
  if (!audio || !files || !fileName_) return std::nullopt;
  const bool ranged = audio->setSocReplayRange(static_cast<std::uint32_t>(std::max(0, startTimeInterval_)) * 1000,
                                               static_cast<std::uint32_t>(std::max(0, stopTimeInterval_)) * 1000);
  const auto newPath = files->generateLocalRecordFileName(screensHost().myUid(), screensHost().myImid());
  if (!ranged || !audio->exportSocReplay(newPath.string())) {
    Utils::logf(LogModule::kAudio, LogLevel::kError, "AudioClipSliderContainer exportFile failed to set range or export {}",
                newPath.string());
    if (ranged) screensHost().removeFile(newPath);
    return std::nullopt;
  }
  std::vector<std::int32_t> performers;
  for (int uid : audio->getSocReplayUids(25)) performers.push_back(uid);
  const std::string oldPath = *fileName_;
  const std::int32_t duration = stopTimeInterval_ - startTimeInterval_;
  setFileName(std::nullopt);
  // The cut file takes the original's place in one step; the original stays whole until then.
  const bool renamed = screensHost().replaceFile(newPath, oldPath);
  Utils::logf(LogModule::kAudio, LogLevel::kDebug, "AudioClipSliderContainer exportFile renameFile from {} to {} {}",
              newPath.string(), oldPath, renamed ? 1 : 0);
  if (!renamed) {
    screensHost().removeFile(newPath);
    setFileName(oldPath);
    return std::nullopt;
  }
  if (auto meta = files->getRecordingMetaInfo(oldPath)) {
    meta->duration = duration;
    meta->performer_list = performers;
    files->saveRecordingMetaInfo(*meta, oldPath);
  }
  setFileName(oldPath);
  return oldPath;
}

}  // namespace zorva
