#pragma once
// The view in which the user trims a local recording: the recording drawn as a bar between two
// sliders that choose the stretch to keep, its start, stop and length, playback of the stretch
// through the studio's replay with a progress mark that can be dragged and dropped to jump, and
// the export that replaces the file with the stretch. Tells its host what the user does through
// signalEditingAudio: 0 a slider grabbed, 1 released, 2 playback started, 3 playback stopped (also
// on each load and export). Main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/signals/Signal.h"
#include "foundation/signals/ZorvaTimer.h"
#include "media/client/AudioMgr.h"
#include "platform/RunLoop.h"
#include "platform/ui/View.h"

namespace zorva::ui {
class Button;
class ImageView;
class Label;
}  // namespace zorva::ui

namespace zorva {

class SignalEditingAudio : public SignalKind<SignalEditingAudio, std::int32_t> {
 public:
  using SignalKind::SignalKind;
};

class AudioClipSliderContainer : public ui::View, public media::SocAudioPlayProtocol {
 public:
  static constexpr int kGrabbed = 0, kReleased = 1, kPlaying = 2, kStopped = 3;
  static constexpr auto kProgressTick = std::chrono::milliseconds(200);
  static constexpr double kEditorWidth = 300, kEditorHeight = 130;
  // The bar's frame in the editor and the widths of the sliders and the progress mark.
  static constexpr double kBarX = 10, kBarY = 40, kBarWidth = 280, kBarHeight = 36;
  static constexpr double kSliderWidth = 14, kMarkWidth = 6;

  explicit AudioClipSliderContainer(ui::Rect frame = ui::Rect::make(0, 0, kEditorWidth, kEditorHeight));
  ~AudioClipSliderContainer() override;

  // Loads a recording (none: closes the replay and leaves the editor empty).
  void setFileName(const std::optional<std::string>& path);
  const std::optional<std::string>& fileName() const { return fileName_; }
  void setStartTimeInterval(std::int32_t seconds);
  void setStopTimeInterval(std::int32_t seconds);
  std::int32_t startTimeInterval() const { return startTimeInterval_; }
  std::int32_t stopTimeInterval() const { return stopTimeInterval_; }
  std::uint32_t maxTimeInterval() const { return maxTimeInterval_; }
  void setPreRecordTimeInterval(std::int32_t seconds) { preRecordTimeInterval_ = seconds; }
  std::int32_t preRecordTimeInterval() const { return preRecordTimeInterval_; }
  // Replaces the recording's file with the chosen stretch; its path, or none when nothing was cut.
  std::optional<std::string> exportFile();

  void onPlayButtonClicked() { setPlayingState(true); }
  void onPauseButtonClicked() { setPlayingState(false); }
  void onStopped(int reason) override;

  void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
  void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
  void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
  void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

  SignalEditingAudio& signalEditingAudio() { return signal_; }
  bool isPlaying() const { return isPlaying_; }
  bool dragingDropIcon() const { return dragingDropIcon_; }
  // The track: the bar narrowed by a slider's width at each end.
  ui::Rect getContentValidFrame() const;

  ui::ImageView& leftSliderImage() const { return *leftSliderImage_; }
  ui::ImageView& rightSliderImage() const { return *rightSliderImage_; }
  ui::View& leftSliderContainer() const { return *leftSliderContainer_; }
  ui::View& rightSliderContainer() const { return *rightSliderContainer_; }
  ui::ImageView& totalContentImage() const { return *totalContentImage_; }
  ui::ImageView& selectedContentImage() const { return *selectedContentImage_; }
  ui::ImageView& progIcon() const { return *progIcon_; }
  ui::ImageView& progImage() const { return *progImage_; }
  ui::Label& progTimeLabel() const { return *progTimeLabel_; }
  ui::Label& leftTimeLabel() const { return *leftTimeLabel_; }
  ui::Label& rightTimeLabel() const { return *rightTimeLabel_; }
  ui::Label& clipedTimeLabel() const { return *clipedTimeLabel_; }
  ui::Label& editTipLabel() const { return *editTipLabel_; }
  ui::Button& playButton() const { return *playButton_; }
  ui::Button& pauseButton() const { return *pauseButton_; }

 private:
  void buildContent();
  void updateBySliderImage();
  void updateByTimeInterval();
  void setPlayingState(bool playing);
  void onProgUpdateTimeout();
  void updateProgress(double percent);
  void startPlayAnimation();
  void continuePlayAnimation();
  void updateAnimation();
  // The replay's text scroll ends with the replay's own steps; nothing is left to stop here.
  void stopAllAnimation() {}
  void updateClipedTimeText();
  void setLeftSliderGroupFrame(ui::Rect frame);
  void setRightSliderGroupFrame(ui::Rect frame);
  void closeProgressTimer();
  double leftEdge() const;

  SignalEditingAudio signal_{"signalEditingAudio"};
  ui::ImageView* downSliderImage_ = nullptr;
  std::shared_ptr<ZorvaTimer> progUpdateTimer_;
  bool isPlaying_ = false;
  bool dragingDropIcon_ = false;
  bool firstUpdate_ = false;
  bool needPlayAnimation_ = false;
  double totalDuration_ = 0;
  float perUpdateLength_ = 0;
  std::int32_t orginStartTimeInterval_ = 0;
  std::optional<std::string> fileName_;
  std::int32_t preRecordTimeInterval_ = 0;
  std::int32_t startTimeInterval_ = -1;
  std::int32_t stopTimeInterval_ = -1;
  std::uint32_t maxTimeInterval_ = 0;
  std::optional<double> playStartTs_;
  std::shared_ptr<ui::View> sliderView_, leftSliderContainer_, rightSliderContainer_;
  std::shared_ptr<ui::ImageView> totalContentImage_, selectedContentImage_, leftSliderImage_, rightSliderImage_,
      progIcon_, progImage_;
  std::shared_ptr<ui::Label> leftTimeLabel_, rightTimeLabel_, progTimeLabel_, editTipLabel_, clipedTimeLabel_;
  std::shared_ptr<ui::Button> playButton_, pauseButton_;
};

}  // namespace zorva
