#include "recordings/ui/MyPerformViewController.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Style.h"
#include "recordings/FileService.h"
#include "recordings/ui/PublishAudioRecordController.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "recordings/ui/RecordingViews.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
namespace {

namespace c = ui::style::color;
constexpr const char* kLimitNotice = "录音已达最大时长";
constexpr const char* kAudioFailedNotice = "录制音频失败";
constexpr const char* kTooShortNotice = "录音时间太短了";
constexpr const char* kSaveFailedNotice = "保存录音失败";
constexpr double kPaneHeight = 300;


// The open panels: each keeps itself until it closes.
std::set<std::shared_ptr<MyPerformViewController>>& openPanels() {
  static std::set<std::shared_ptr<MyPerformViewController>> panels;
  return panels;
}

}  // namespace

std::shared_ptr<MyPerformViewController> MyPerformViewController::openMyPerformView(ui::View& parent) {
  auto panel = std::make_shared<MyPerformViewController>();
  panel->ui_OpenMe(parent);
  return panel;
}

MyPerformViewController::MyPerformViewController() : ui::ViewController("MyPerformViewController") {
  ch_ChannelMute();
  // Once its take is published the panel has done its work: it closes, and the page it was opened
  // on shows the take as uploading, then published (rather than the panel coming back as if the
  // take had gone nowhere).
  std::weak_ptr<bool> alive = alive_;
  NotificationCenter::defaultCenter().addObserver(
      this, PublishAudioRecordController::kTakePublishedNotification, nullptr, [this, alive](const Notification& note) {
        if (!alive.lock() || !note.userInfo.is_object()) return;
        const auto path = note.userInfo.value("path", std::string{});
        if (path.empty() || path != unpubRecordingFile_ || recstat_ != kIdle) return;
        unpubRecordingFile_.clear();
        if (openPanels().count(std::static_pointer_cast<MyPerformViewController>(shared_from_this())))
          ui_CloseMe(false);
      });
}

MyPerformViewController::~MyPerformViewController() {
  NotificationCenter::defaultCenter().removeObserver(this);
  *alive_ = false;
  if (autoRefreshUiTimer_) autoRefreshUiTimer_->invalidate();
  if (audRecordStarted_ && screensHost().audio) screensHost().audio->stopRecordToFile(1);
  if (chChannelMuted_) ch_ChannelUnmute();
}

void MyPerformViewController::ch_ChannelMute() {
  if (screensHost().channelVoice) screensHost().channelVoice(false);
  chChannelMuted_ = true;
}

void MyPerformViewController::ch_ChannelUnmute() {
  if (screensHost().channelVoice) screensHost().channelVoice(true);
  chChannelMuted_ = false;
}

void MyPerformViewController::loadView() {
  const auto frame = ui::Application::shared().applicationFrame();
  auto root = std::make_shared<ui::View>(ui::Rect::make(0, 0, frame.size.width, frame.size.height));
  root->setBackgroundColor(c::dim);
  const double width = frame.size.width;
  mainPane_ = std::make_shared<ui::View>(ui::Rect::make(0, frame.size.height - kPaneHeight, width, kPaneHeight));
  mainPane_->setBackgroundColor(c::night);
  mainPane_->setClipsToBounds(true);
  root->addSubview(mainPane_);

  auto stage = recui::picture(ui::Rect::make(0, 0, width, 190), "bg_huiyin_perform_stage");
  mainPane_->addSubview(stage);
  leftMuImageView_ = recui::picture(ui::Rect::make(0, 0, width / 2, 190), "bg_huiyin_mu_left");
  rightMuImageView_ = recui::picture(ui::Rect::make(width / 2, 0, width / 2, 190), "bg_huiyin_mu_right");
  mainPane_->addSubview(leftMuImageView_);
  mainPane_->addSubview(rightMuImageView_);

  initBoxView_ = std::make_shared<ui::View>(ui::Rect::make(0, 70, width, 50));
  auto hint = recui::label(ui::Rect::make(0, 0, width, 22), ui::style::fontSize::body, c::textOnBrand,
                           ui::TextAlignment::Center);
  hint->setText("现场秀一段，最长5分钟");
  initBoxView_->addSubview(hint);
  mainPane_->addSubview(initBoxView_);

  recBoxView_ = std::make_shared<ui::View>(ui::Rect::make(0, 60, width, 60));
  redDotImageView_ = recui::picture(ui::Rect::make(width / 2 - 64, 18, 12, 12), "icon_huiyin_record_dot");
  recBoxView_->addSubview(redDotImageView_);
  mainPane_->addSubview(recBoxView_);
  timeLabel_ = recui::label(ui::Rect::make(width / 2 - 46, 120, 92, 40), 30, c::textOnBrand, ui::TextAlignment::Center);
  timeLabel_->setFont(ui::Font::boldSystem(30));
  mainPane_->addSubview(timeLabel_);

  const auto buttonFrame = ui::Rect::make(width / 2 - 70, 200, 140, 40);
  startButton_ = recui::button(buttonFrame, "开始表演", "btn_common_green32");
  startButton_->addAction([this](ui::Control&) { onStartBtnClicked(); }, ui::ControlEvent::TouchUpInside);
  mainPane_->addSubview(startButton_);
  stopButton_ = recui::button(buttonFrame, "完成", "btn_call_red");
  stopButton_->addAction([this](ui::Control&) { onStopBtnClicked(); }, ui::ControlEvent::TouchUpInside);
  mainPane_->addSubview(stopButton_);
  cancelButton_ = recui::button(ui::Rect::make(width / 2 - 40, 250, 80, 34), "取消", "bg_common_right_btn");
  cancelButton_->addAction([this](ui::Control&) { onCancelBtnClicked(); }, ui::ControlEvent::TouchUpInside);
  mainPane_->addSubview(cancelButton_);
  setView(root);
}

void MyPerformViewController::viewDidLoad() {
  if (isShownFirstly_) {
    leftMuClosedFrame_ = leftMuImageView_->frame();
    rightMuClosedFrame_ = rightMuImageView_->frame();
    isShownFirstly_ = false;
  }
  _doLayoutUi(false);
  if (autoRefreshUiTimerEnabled_) _doBeginAutoRefreshTimeUi();
}

void MyPerformViewController::onStartBtnClicked() {
  if (recstat_ != kIdle || isMuAnimating_) return;
  _doEchoTimeUi();
  const int result = _startRec();
  if (result != 0) {
    _endRec(result);
  } else {
    _doLayoutUi(true);
  }
}

void MyPerformViewController::onStopBtnClicked() {
  if (recstat_ != kRecording || isMuAnimating_) return;
  _doEchoTimeUi();
  _endRec(_stopRec());
}

bool MyPerformViewController::aud_StartRecording() {
  if (!screensHost().audio || !screensHost().audio->startRecordToFile(1)) return false;
  audRecordStarted_ = true;
  return true;
}

bool MyPerformViewController::aud_StopRecording() {
  audRecordStarted_ = false;
  if (!screensHost().audio) return false;
  const int ms = screensHost().audio->stopRecordToFile(1);
  recordedFile_ = screensHost().audio->getRecordFileName();
  recordedSpan_ = std::min(ms / 1000.0, kLimitSeconds);
  return ms != 0;
}

int MyPerformViewController::_startRec() {
  if (!aud_StartRecording()) return kAudioFailed;
  recstat_ = kRecording;
  startingTime_ = recordingWallSeconds();
  _doEchoTimeUi();
  autoRefreshUiTimerEnabled_ = true;
  _doBeginAutoRefreshTimeUi();
  return 0;
}

int MyPerformViewController::_stopRec() {
  autoRefreshUiTimerEnabled_ = false;
  _doEndAutoRefreshTimeUi();
  if (!aud_StopRecording()) return kAudioFailed;
  recstat_ = kStopped;
  _doEchoTimeUi();
  if (recordedSpan_ < kMinimumSeconds) return kTooShort;
  return db_SaveRecordingAsUnpub() ? kFiled : kSaveFailed;
}

bool MyPerformViewController::db_SaveRecordingAsUnpub() {
  auto* files = screensHost().fileService();
  if (!files) return false;
  auto moved = files->moveTempPerformToUnpublished();
  if (!moved) return false;
  unpubRecordingFile_ = moved->string();
  std::error_code error;
  const auto size = std::filesystem::file_size(*moved, error);
  const std::int64_t bytes = error ? 0 : static_cast<std::int64_t>(size);
  if (bytes < kMinimumFileBytes) return false;
  RecordingInfoCoder info;
  info.publisherUid = screensHost().myUid();
  info.createTime = static_cast<std::int32_t>(recordingWallSeconds());
  info.performer_list = std::vector<std::int32_t>{screensHost().myUid()};
  info.duration = std::min(static_cast<std::int32_t>(std::lround(recordedSpan_)), static_cast<std::int32_t>(kLimitSeconds));
  info.fileSize = static_cast<std::int32_t>(bytes);
  files->saveRecordingMetaInfo(info, *moved);
  return true;
}

void MyPerformViewController::_endRec(int code) {
  if (recstat_ == kEnding) return;
  if (autoRefreshUiTimerEnabled_) {
    autoRefreshUiTimerEnabled_ = false;
    _doEndAutoRefreshTimeUi();
  }
  if (audRecordStarted_) aud_StopRecording();
  recstat_ = kEnding;
  errCode_ = code;
  _doEchoTimeUi();
  if (code != 0 && isViewLoaded()) _doLayoutUi(false);
  switch (code) {
    case kFiled:
      if (stopReason_ == 1) ui_ShowNotice(kLimitNotice);
      break;
    case kAudioFailed:
      ui_ShowNotice(kAudioFailedNotice);
      break;
    case kTooShort:
      ui_ShowNotice(kTooShortNotice);
      break;
    case kSaveFailed:
      ui_ShowNotice(kSaveFailedNotice);
      break;
    default:
      break;
  }
  const bool limit = stopReason_ == 1;
  recstat_ = kIdle;
  startingTime_ = 0;
  stopReason_ = 0;
  errCode_ = 0;
  recordedFile_.clear();
  recordedSpan_ = 0;
  if (isViewLoaded()) _doLayoutUi(false);
  if (code == kFiled) ui_OpenPublishingView(limit ? 3 : 1);
}

void MyPerformViewController::ui_ShowNotice(const std::string& text) { screensHost().warning(text); }

void MyPerformViewController::ui_OpenPublishingView(std::int32_t from) {
  if (auto* facade = getStaticSwitchViewController()) facade->switchToPublishRecordView(unpubRecordingFile_, from);
}

void MyPerformViewController::_doBeginAutoRefreshTimeUi() {
  if (!autoRefreshUiTimer_ && isViewLoaded()) {
    redDotDida_ = 0;
    redDotImageView_->setHidden(false);
    std::weak_ptr<bool> alive = alive_;
    autoRefreshUiTimer_ = ui::Application::shared().runLoop().scheduleTimer(kTick, true, [this, alive](Timer&) {
      if (alive.lock()) _onAutoRefreshTimeProc();
    });
  }
  _doEchoTimeUi();
}

void MyPerformViewController::_onAutoRefreshTimeProc() {
  _doEchoTimeUi();
  _doToggleRedDotUi();
  // The limit check runs after this tick's drawing.
  std::weak_ptr<bool> alive = alive_;
  ui::Application::shared().runLoop().post([this, alive] {
    if (alive.lock()) _doCheckLimit();
  });
}

void MyPerformViewController::_doEndAutoRefreshTimeUi() {
  if (autoRefreshUiTimer_) autoRefreshUiTimer_->invalidate();
  autoRefreshUiTimer_.reset();
  _doEchoTimeUi();
}

void MyPerformViewController::_doEchoTimeUi() {
  if (!timeLabel_) return;
  std::int64_t t = 0;
  if (startingTime_ != 0 && (recstat_ == kRecording || recstat_ == kStopped)) {
    const double elapsed = recordingWallSeconds() - startingTime_;
    if (recstat_ == kRecording) {
      t = static_cast<std::int64_t>(elapsed);
    } else {
      t = recordedSpan_ != 0 ? static_cast<std::int64_t>(std::lround(recordedSpan_)) : static_cast<std::int64_t>(elapsed);
      t = std::min<std::int64_t>(t, static_cast<std::int64_t>(kLimitSeconds));
    }
  }
  timeLabel_->setText(fmt::format("{:02d}:{:02d}", t / 60, t % 60));
}

void MyPerformViewController::_doToggleRedDotUi() {
  ++redDotDida_;
  redDotImageView_->setHidden(redDotDida_ % 4 == 2 || redDotDida_ % 4 == 3);
}

void MyPerformViewController::_doCheckLimit() {
  if (recstat_ != kRecording || isMuAnimating_) return;
  if (recordingWallSeconds() - startingTime_ >= kLimitSeconds) {
    stopReason_ = 1;
    onStopBtnClicked();
  }
}

void MyPerformViewController::layoutCurtains(bool open) {
  auto left = leftMuClosedFrame_;
  auto right = rightMuClosedFrame_;
  if (open) {
    left.origin.x -= left.size.width;
    right.origin.x += right.size.width;
  }
  leftMuImageView_->setFrame(left);
  rightMuImageView_->setFrame(right);
}

void MyPerformViewController::_doLayoutUi(bool animated) {
  if (!isViewLoaded()) return;
  _doEchoTimeUi();
  const bool recordingLook = recstat_ == kRecording || animated;
  initBoxView_->setHidden(recordingLook);
  recBoxView_->setHidden(!recordingLook);
  startButton_->setHidden(recordingLook);
  stopButton_->setHidden(!recordingLook);
  const bool open = recstat_ == kRecording;
  if (!animated) {
    layoutCurtains(open);
    return;
  }
  isMuAnimating_ = true;
  std::weak_ptr<bool> alive = alive_;
  ui::Application::shared().animator().animate(
      ui::AnimationOptions(kCurtainSeconds), [&] { layoutCurtains(open); },
      [this, alive](bool) {
        if (!alive.lock()) return;
        isMuAnimating_ = false;
        _doLayoutUi(false);
      });
}

void MyPerformViewController::ui_OpenMe(ui::View& parent) {
  auto self = std::static_pointer_cast<MyPerformViewController>(shared_from_this());
  openPanels().insert(self);
  parent.addSubview(viewPtr());
  auto& pane = *mainPane_;
  const auto home = pane.frame();
  pane.setUserInteractionEnabled(false);
  pane.setFrame(ui::Rect::make(home.origin.x, home.origin.y + home.size.height, home.size.width, home.size.height));
  std::weak_ptr<bool> alive = alive_;
  ui::Application::shared().animator().animate(
      ui::AnimationOptions(kSlideSeconds), [&] { pane.setFrame(home); },
      [this, alive](bool) {
        if (alive.lock() && mainPane_) mainPane_->setUserInteractionEnabled(true);
      });
}

void MyPerformViewController::ui_CloseMe(bool animated) {
  if (recstat_ == kRecording) _endRec(kClosing);
  auto self = std::static_pointer_cast<MyPerformViewController>(shared_from_this());
  const auto finish = [self] {
    self->_clearAll();
    if (self->isViewLoaded()) self->view().removeFromSuperview();
    openPanels().erase(self);
  };
  if (!isViewLoaded() || !animated) {
    finish();
    return;
  }
  auto& pane = *mainPane_;
  pane.setUserInteractionEnabled(false);
  const auto home = pane.frame();
  ui::Application::shared().animator().animate(
      ui::AnimationOptions(kSlideSeconds),
      [&] {
        pane.setFrame(ui::Rect::make(home.origin.x, home.origin.y + home.size.height, home.size.width, home.size.height));
      },
      [finish](bool) { finish(); });
}

void MyPerformViewController::_clearAll() {
  if (recstat_ == kRecording) _endRec(kClosing);
  _freeUi();
}

void MyPerformViewController::_freeUi() {
  if (autoRefreshUiTimer_) autoRefreshUiTimer_->invalidate();
  autoRefreshUiTimer_.reset();
}

}  // namespace zorva
