#pragma once
// The panel laid over the channel room that records what is heard in the channel through the
// studio: it starts at once (with the studio's pre-recorded audio in front when it keeps any),
// shows a running clock with a blinking red mark, and ends the take when the user stops it (5 s at
// least), when the engine stops it, or at 366 s. A finished take is exported into a new file of the
// user's unpublished folder with its meta record, and the publish screen opens with it. Closing
// the panel throws the take away. Main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "media/client/AudioMgr.h"
#include "foundation/signals/ZorvaTimer.h"
#include "platform/RunLoop.h"
#include "platform/ui/View.h"

namespace zorva::ui {
class Button;
class ImageView;
class Label;
}  // namespace zorva::ui

namespace zorva {

class RecordAudioView : public ui::View, public media::SocAudioRecordProtocol {
 public:
  static constexpr int kBackstopSeconds = 366;
  static constexpr int kMinimumSeconds = 5;
  static constexpr auto kTick = std::chrono::milliseconds(250);
  static constexpr const char* kPreRecordTip = "我们帮您预录了{}秒";
  static constexpr const char* kTooShortToast = "最小时长不能小于5秒";
  // The ready pane's line before the first take, and once the take handed on was published.
  static constexpr const char* kPreparingText = "正在准备录音…";
  static constexpr const char* kPublishedText = "录音已发布";
  // The "from" values handed to the publish screen.
  static constexpr std::int32_t kFromUser = 0;
  static constexpr std::int32_t kFromEngine = 3;

  // Made as the interface file would make it; sized to `frame` and started on the next turn.
  static std::shared_ptr<RecordAudioView> load(ui::Rect frame);
  explicit RecordAudioView(ui::Rect frame);
  ~RecordAudioView() override;

  void onStartButtonClicked();
  void onStopButtonClicked();
  void onCloseButtonClicked();
  void onRecordStopped(int reason) override;

  bool recording() const { return recordTimer_ != nullptr; }
  // The clock's timer while a take runs, none otherwise.
  ZorvaTimer* recordTimer() const { return recordTimer_.get(); }
  std::int32_t recordTimeInterval() const { return recordTimeInterval_; }
  std::int32_t preRecordTimeInterval() const { return preRecordTimeInterval_; }

  ui::Label& timeIntervalLabel() const { return *timeIntervalLabel_; }
  ui::Label& tipLabel() const { return *tipLabel_; }
  ui::Button& startButton() const { return *startButton_; }
  ui::Button& stopButton() const { return *stopButton_; }
  ui::Button& closeButton() const { return *closeButton_; }
  ui::View& prepareInfoPane() const { return *prepareInfoPane_; }
  ui::Label& readyLabel() const { return *readyLabel_; }
  ui::View& recordingInfoPane() const { return *recordingInfoPane_; }
  ui::ImageView& redIcon() const { return *redIcon_; }

 private:
  void buildContent();
  void tryStartRecord();
  void stopRecord(std::int32_t from);
  // False when the take could not be written (nothing is handed on then).
  bool saveLocalRecordAs(const std::string& path);
  void updateTimeIntervalLabel();
  void onTimeOut();
  void showRecording(bool recording);
  std::int32_t takeSeconds() const;
  void startInitAnimation();
  void startCloseAnimation();
  void closeTimer();
  void takePublished(const std::string& path);

  // The clock's quarter-second tick, while a take runs.
  std::shared_ptr<ZorvaTimer> recordTimer_;
  double recordStartTime_ = 0;
  std::int32_t recordTimeInterval_ = 0;
  std::int32_t preRecordTimeInterval_ = 0;
  std::int32_t timerCountting_ = 0;
  std::shared_ptr<ui::Label> timeIntervalLabel_, tipLabel_, readyLabel_;
  // The take last handed to the publish screen.
  std::string handedOn_;
  std::shared_ptr<ui::Button> startButton_, stopButton_, closeButton_;
  std::shared_ptr<ui::View> prepareInfoPane_, recordingInfoPane_;
  std::shared_ptr<ui::ImageView> redIcon_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorva
