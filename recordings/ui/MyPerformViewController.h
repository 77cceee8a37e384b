#pragma once
// The panel on which the user records a performance alone with the microphone: it slides up over
// the screen that opened it, keeps the channel's voice off while it is open, draws two curtains
// apart while recording, and shows a clock with a blinking red dot. A take lasts at most 300 s and
// at least 5 s; a finished take is filed in the unpublished folder with its meta record and the
// publish screen opens with it. Main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/RunLoop.h"
#include "platform/ui/ViewController.h"

namespace zorva::ui {
class Button;
class ImageView;
class Label;
}  // namespace zorva::ui

namespace zorva {

class MyPerformViewController : public ui::ViewController {
 public:
  static constexpr double kLimitSeconds = 300.0;
  static constexpr double kMinimumSeconds = 5.0;
  static constexpr std::int64_t kMinimumFileBytes = 50;
  static constexpr auto kTick = std::chrono::milliseconds(250);
  static constexpr double kCurtainSeconds = 0.6;
  static constexpr double kSlideSeconds = 0.4;
  // End codes of a take.
  static constexpr int kFiled = 0, kClosing = 1, kAudioFailed = -1, kTooShort = -2, kSaveFailed = -3;
  enum RecState { kIdle = 0, kRecording = 1, kStopped = 2, kEnding = 3 };

  // Opens the panel in `parent`; the panel keeps itself until it closes.
  static std::shared_ptr<MyPerformViewController> openMyPerformView(ui::View& parent);
  MyPerformViewController();
  ~MyPerformViewController() override;

  void loadView() override;
  void viewDidLoad() override;

  void onStartBtnClicked();
  void onStopBtnClicked();
  void onCancelBtnClicked() { ui_CloseMe(true); }
  void ui_OpenMe(ui::View& parent);
  void ui_CloseMe(bool animated);

  int recstat() const { return recstat_; }
  bool curtainsMoving() const { return isMuAnimating_; }
  const std::string& unpubRecordingFile() const { return unpubRecordingFile_; }
  ui::Label& timeLabel() const { return *timeLabel_; }
  ui::ImageView& redDotImageView() const { return *redDotImageView_; }
  ui::ImageView& leftMuImageView() const { return *leftMuImageView_; }
  ui::ImageView& rightMuImageView() const { return *rightMuImageView_; }
  ui::Button& startButton() const { return *startButton_; }
  ui::Button& stopButton() const { return *stopButton_; }
  ui::Button& cancelButton() const { return *cancelButton_; }
  ui::View& mainPane() const { return *mainPane_; }

 private:
  void ch_ChannelMute();
  void ch_ChannelUnmute();
  bool aud_StartRecording();
  bool aud_StopRecording();
  bool db_SaveRecordingAsUnpub();
  int _startRec();
  int _stopRec();
  void _endRec(int code);
  void _doLayoutUi(bool animated);
  void _doEchoTimeUi();
  void _doToggleRedDotUi();
  void _doCheckLimit();
  // The clock's tick: the clock and the red dot, then the limit check queued behind them.
  void _onAutoRefreshTimeProc();
  void _doBeginAutoRefreshTimeUi();
  void _doEndAutoRefreshTimeUi();
  void _clearAll();
  void _freeUi();
  void ui_ShowNotice(const std::string& text);
  void ui_OpenPublishingView(std::int32_t from);
  void layoutCurtains(bool open);

  ui::Rect leftMuClosedFrame_{}, rightMuClosedFrame_{};
  int recstat_ = kIdle;
  double startingTime_ = 0;
  int stopReason_ = 0;
  int errCode_ = 0;
  bool chChannelMuted_ = false;
  bool audRecordStarted_ = false;
  bool autoRefreshUiTimerEnabled_ = false;
  std::shared_ptr<Timer> autoRefreshUiTimer_;
  bool isMuAnimating_ = false;
  int redDotDida_ = 0;
  bool isShownFirstly_ = true;
  std::string recordedFile_;
  double recordedSpan_ = 0;
  std::string unpubRecordingFile_;
  std::shared_ptr<ui::View> mainPane_, initBoxView_, recBoxView_;
  std::shared_ptr<ui::ImageView> leftMuImageView_, rightMuImageView_, redDotImageView_;
  std::shared_ptr<ui::Label> timeLabel_;
  std::shared_ptr<ui::Button> startButton_, stopButton_, cancelButton_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorva
