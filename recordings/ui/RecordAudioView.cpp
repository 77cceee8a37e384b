#include "recordings/ui/RecordAudioView.h"

#include <cmath>

#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Style.h"
#include "recordings/FileService.h"
#include "recordings/ui/PublishAudioRecordController.h"
#include "recordings/ui/PublishAudioRecordController.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "recordings/ui/RecordingViews.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
namespace {

namespace c = ui::style::color;
constexpr double kAnimationSeconds = 0.15;
constexpr const char* kSaveFailedToast = "保存录音失败";


}  // namespace

std::shared_ptr<RecordAudioView> RecordAudioView::load(ui::Rect frame) {
  auto view = std::make_shared<RecordAudioView>(frame);
  std::weak_ptr<RecordAudioView> weak = view;
  ui::Application::shared().runLoop().post([weak] {
    if (auto panel = weak.lock()) panel->tryStartRecord();
  });
  return view;
}

RecordAudioView::RecordAudioView(ui::Rect frame) : ui::View(frame) {
  buildContent();
  startInitAnimation();
  updateTimeIntervalLabel();
  std::weak_ptr<bool> alive = alive_;
  NotificationCenter::defaultCenter().addObserver(
      this, PublishAudioRecordController::kTakePublishedNotification, nullptr, [this, alive](const Notification& note) {
        if (!alive.lock() || !note.userInfo.is_object()) return;
        takePublished(note.userInfo.value("path", std::string{}));
      });
}

RecordAudioView::~RecordAudioView() {
  *alive_ = false;
  NotificationCenter::defaultCenter().removeObserver(this);
  // Gone while its take runs (the room torn down under it): the take stops with it, so that the
  // studio has no panel to report the take's end to.
  if (recording() && screensHost().audio) screensHost().audio->stopSocRecord(nullptr);
  closeTimer();
}

void RecordAudioView::takePublished(const std::string& path) {
  if (path.empty() || path != handedOn_ || recording()) return;
  // The panel is ready for another take: its clock starts again and it says where the last went.
  handedOn_.clear();
  recordTimeInterval_ = 0;
  preRecordTimeInterval_ = 0;
  updateTimeIntervalLabel();
  readyLabel_->setText(kPublishedText);
}

void RecordAudioView::buildContent() {
  const double width = frame().size.width;
  const double height = frame().size.height;
  // Opaque: the panel lies over the room, whose header would show through under its own title.
  setBackgroundColor(c::night);
  auto title = recui::label(ui::Rect::make(0, 24, width, 24), ui::style::fontSize::headline, c::textOnBrand,
                            ui::TextAlignment::Center);
  title->setText("频道录音");
  addSubview(title);
  closeButton_ = recui::button(ui::Rect::make(width - 64, 20, 52, 30), "关闭", "bg_common_right_btn");
  closeButton_->addAction([this](ui::Control&) { onCloseButtonClicked(); }, ui::ControlEvent::TouchUpInside);
  addSubview(closeButton_);

  timeIntervalLabel_ = recui::label(ui::Rect::make(0, height / 2 - 70, width, 56), 44, c::textOnBrand,
                                    ui::TextAlignment::Center);
  timeIntervalLabel_->setFont(ui::Font::boldSystem(44));
  addSubview(timeIntervalLabel_);

  prepareInfoPane_ = std::make_shared<ui::View>(ui::Rect::make(0, height / 2, width, 40));
  readyLabel_ = recui::label(ui::Rect::make(0, 0, width, 20), ui::style::fontSize::footnote, c::textTertiary,
                             ui::TextAlignment::Center);
  readyLabel_->setText(kPreparingText);
  prepareInfoPane_->addSubview(readyLabel_);
  addSubview(prepareInfoPane_);

  recordingInfoPane_ = std::make_shared<ui::View>(ui::Rect::make(0, height / 2, width, 40));
  redIcon_ = recui::picture(ui::Rect::make(width / 2 - 40, 4, 12, 12), "icon_huiyin_record_dot");
  recordingInfoPane_->addSubview(redIcon_);
  auto live = recui::label(ui::Rect::make(width / 2 - 22, 0, 80, 20), ui::style::fontSize::footnote, c::negative);
  live->setText("正在录音");
  recordingInfoPane_->addSubview(live);
  tipLabel_ = recui::label(ui::Rect::make(0, 22, width, 18), ui::style::fontSize::footnote, c::textTertiary,
                           ui::TextAlignment::Center);
  recordingInfoPane_->addSubview(tipLabel_);
  addSubview(recordingInfoPane_);

  const auto buttonFrame = ui::Rect::make(width / 2 - 70, height - 90, 140, 40);
  startButton_ = recui::button(buttonFrame, "开始录音", "btn_common_green32");
  startButton_->addAction([this](ui::Control&) { onStartButtonClicked(); }, ui::ControlEvent::TouchUpInside);
  addSubview(startButton_);
  stopButton_ = recui::button(buttonFrame, "停止录音", "btn_call_red");
  stopButton_->addAction([this](ui::Control&) { onStopButtonClicked(); }, ui::ControlEvent::TouchUpInside);
  addSubview(stopButton_);
  showRecording(false);
}

void RecordAudioView::showRecording(bool recording) {
  startButton_->setHidden(recording);
  stopButton_->setHidden(!recording);
  prepareInfoPane_->setHidden(recording);
  recordingInfoPane_->setHidden(!recording);
  redIcon_->setHidden(!recording);
}

void RecordAudioView::onStartButtonClicked() { tryStartRecord(); }

void RecordAudioView::tryStartRecord() {
  auto* files = screensHost().fileService();
  auto audio = screensHost().audio;
  if (files && audio) {
    files->clearLocalRecordTmpFile();
    const auto path = files->getLocalRecordTmpFileName();
    std::uint32_t prerecordedMs = 0;
    if (audio->startSocRecord(path.string(), this, &prerecordedMs)) {
      recordStartTime_ = recordingWallSeconds();
      preRecordTimeInterval_ = static_cast<std::int32_t>(prerecordedMs / 1000);
      recordTimeInterval_ = preRecordTimeInterval_;
      tipLabel_->setText(fmt::format(kPreRecordTip, preRecordTimeInterval_));
      closeTimer();
      recordTimer_ = ZorvaTimer::scheduledTimerWithTimeInterval(kTick, {}, true);
      recordTimer_->signalTimeout().connect(this, &RecordAudioView::onTimeOut);
      showRecording(true);
      timerCountting_ = 1;
    }
  }
  updateTimeIntervalLabel();
}

void RecordAudioView::onTimeOut() {
  const auto c = timerCountting_;
  redIcon_->setHidden(c % 4 == 2 || c % 4 == 3);
  timerCountting_ = c + 1;
  if (c % 4 == 0) {
    ++recordTimeInterval_;
    updateTimeIntervalLabel();
    timerCountting_ = 1;
  }
  if (recordTimeInterval_ >= kBackstopSeconds) stopRecord(kFromUser);
}

void RecordAudioView::updateTimeIntervalLabel() { timeIntervalLabel_->setText(recordingClockText(recordTimeInterval_)); }

std::int32_t RecordAudioView::takeSeconds() const {
  return static_cast<std::int32_t>(std::trunc(recordingWallSeconds() - recordStartTime_ + preRecordTimeInterval_));
}

void RecordAudioView::onStopButtonClicked() {
  if (!recording()) return;
  if (takeSeconds() > kMinimumSeconds - 1) {
    stopRecord(kFromUser);
  } else {
    screensHost().warning(kTooShortToast);
  }
}

void RecordAudioView::onRecordStopped(int reason) {
  Utils::logf(LogModule::kAudio, LogLevel::kError, "RecordAudioView onRecordStopped reason:{}", reason);
  if (!recording()) return;
  if (takeSeconds() > kMinimumSeconds - 1) {
    stopRecord(kFromEngine);
  } else {
    Utils::log(LogModule::kAudio, LogLevel::kError, "recording interval is less than 5 seconds, give it up");
  }
}

void RecordAudioView::closeTimer() {
  if (!recordTimer_) return;
  // A tick already queued for the clock is dropped with the connection.
  recordTimer_->signalTimeout().disconnectAll(this);
  recordTimer_->close();
  recordTimer_.reset();
}

void RecordAudioView::stopRecord(std::int32_t from) {
  closeTimer();
  if (screensHost().audio) screensHost().audio->stopSocRecord(nullptr);
  auto* files = screensHost().fileService();
  const auto path = files ? files->generateLocalRecordFileName(screensHost().myUid(), screensHost().myImid()) : FileService::Path{};
  const bool saved = files && saveLocalRecordAs(path.string());
  if (saved) {
    handedOn_ = path.string();
    readyLabel_->setText("");
    if (auto* facade = getStaticSwitchViewController()) {
      facade->switchToPublishRecordView(path.string(), from);
      // The publish screen's clip editor learns how much of the take was recorded before the start.
      if (auto* publish = dynamic_cast<PublishAudioRecordController*>(facade->getTopViewController()))
        publish->setPreRecordTimeInterval(preRecordTimeInterval_);
    }
  } else {
    // A take the studio could not write (or export) is not handed on as if it were whole.
    Utils::log(LogModule::kAudio, LogLevel::kError, "RecordAudioView the take could not be exported");
    screensHost().warning(kSaveFailedToast);
  }
  showRecording(false);
}

bool RecordAudioView::saveLocalRecordAs(const std::string& path) {
  auto audio = screensHost().audio;
  auto* files = screensHost().fileService();
  std::uint32_t totalMs = 0;
  const bool prepared = audio->prepareSocReplay(files->getLocalRecordTmpFileName().string(), &totalMs);
  audio->stopSocReplay();
  const bool exported = prepared && audio->exportSocReplay(path);
  if (!exported) {
    audio->closeSocReplay();
    screensHost().removeFile(path);
    return false;
  }
  RecordingInfoCoder info;
  info.publisherUid = screensHost().myUid();
  info.sid = screensHost().channelSid ? screensHost().channelSid() : 0;
  info.createTime = static_cast<std::int32_t>(recordingWallSeconds());
  info.performer_list = std::vector<std::int32_t>{};
  for (int uid : audio->getSocReplayUids(25)) info.performer_list->push_back(uid);
  audio->closeSocReplay();
  info.duration = static_cast<std::int32_t>(totalMs / 1000);
  files->saveRecordingMetaInfo(info, path);
  return true;
}

void RecordAudioView::startInitAnimation() {
  auto& animator = ui::Application::shared().animator();
  animator.removeAllAnimations(*this);
  const auto alpha = this->alpha();
  const auto frame = this->frame();
  setAlpha(0);
  setFrame(ui::Rect::make(frame.origin.x, frame.origin.y, frame.size.width, 0));
  animator.animate(ui::AnimationOptions(kAnimationSeconds, 0, ui::AnimationCurve::EaseIn, "startInitAnimation"),
                   [&] {
                     setAlpha(alpha);
                     setFrame(frame);
                   });
}

void RecordAudioView::onCloseButtonClicked() { startCloseAnimation(); }

void RecordAudioView::startCloseAnimation() {
  auto& animator = ui::Application::shared().animator();
  animator.removeAllAnimations(*this);
  const auto frame = this->frame();
  std::weak_ptr<bool> alive = alive_;
  animator.animate(
      ui::AnimationOptions(kAnimationSeconds, 0, ui::AnimationCurve::EaseIn, "startCloseAnimation"),
      [&] {
        setAlpha(0);
        setFrame(ui::Rect::make(frame.origin.x, frame.origin.y, frame.size.width, 0));
      },
      [this, alive](bool) {
        if (!alive.lock()) return;
        // Only a take under way is thrown away: a panel that records nothing has nothing to stop
        // (and the studio would report the stop of nothing as a failure).
        const bool wasRecording = recording();
        closeTimer();
        if (wasRecording && screensHost().audio) screensHost().audio->stopSocRecord(nullptr);
        auto keep = sharedFromThis();
        removeFromSuperview();
      });
}

}  // namespace zorva
