#pragma once

// The two small views of chat voice notes: the recording meter (UIRecordView), shown while the
// user records, and the play button (UIAudioPlayer) of a voice-note bubble, which plays the note
// through the audio manager and draws its progress as a growing sector, or a turning ring while
// the file is fetched. The audio manager reports on its own threads; the views keep every state
// change and all drawing on the main thread (reports are queued there without waiting).

#include <cstdint>
#include <filesystem>
#include <memory>

#include "media/client/VoiceNoteProtocols.h"
#include "platform/ui/View.h"

namespace zorva {
class Timer;
}

namespace zorva::ui {

class Image;
class ImageView;
class Label;

inline constexpr const char* kVoicePlayFinishedNotification = "kVoicePlayFinishedNotification";

class UIRecordView : public View {
  ZORVA_UI_CLASS(UIRecordView, View)
 public:
  // Builds the meter; call attach() once it is owned to become the recording delegate.
  explicit UIRecordView(Rect frame);
  static std::shared_ptr<UIRecordView> create(Rect frame);
  // Clears the audio manager's recording delegate.
  ~UIRecordView() override;

  // The report the audio manager sends (on its recording thread); the meter shows it on the main
  // thread's next turn.
  void recordInfo(int level, double milliseconds);
  // Shows the time and the level (main thread).
  void updateUI();
  // Whole seconds recorded as "%02d:%02d".
  [[nodiscard]] std::string getDurationStr() const;
  [[nodiscard]] std::int32_t mDuration() const { return duration_; }
  [[nodiscard]] std::int32_t mCurrentVolume() const { return currentVolume_; }
  // The level bar's width for a level in tenths: never beyond the bar.
  [[nodiscard]] static double levelWidth(double barWidth, std::int32_t tenths);

  [[nodiscard]] Label& label() const { return *mLabel; }
  [[nodiscard]] ImageView& volumeView() const { return *mVolumeView; }

 private:
  void attach();
  struct Relay;
  std::shared_ptr<Label> mLabel;
  std::shared_ptr<const Image> mVolumeImg;
  std::shared_ptr<ImageView> mVolumeView;
  std::shared_ptr<Relay> relay_;
  std::int32_t duration_ = 0;
  std::int32_t currentVolume_ = 0;
  bool reported_ = false;
};

class UIAudioPlayer : public View {
  ZORVA_UI_CLASS(UIAudioPlayer, View)
 public:
  // Keeps the frame's origin and takes the size of "icon_voice_bg.png".
  explicit UIAudioPlayer(Rect frame);
  ~UIAudioPlayer() override;

  // Stops the playback when playing, else starts it.
  void clicked(const std::filesystem::path& path);
  void startPlay(const std::filesystem::path& path);
  void stopPlay();
  [[nodiscard]] bool isPlaying() const { return mIsPlaying; }
  [[nodiscard]] bool isLoading() const { return mIsLoading; }
  [[nodiscard]] std::int32_t percent() const { return mPercent; }
  void playLoadingAnim();
  void stopLoadingAnim();
  // The loading animation's tick: the ring turns and the button redraws, when the timer is its own.
  void updateLoadingAnim(Timer& timer);
  void setMIndex(std::int32_t index) { mIndex = index; }
  [[nodiscard]] std::int32_t index() const { return mIndex; }
  // Set when the audio manager re-attached a running playback to this button.
  void setMIsPlaying(bool playing);

  // What the audio manager reports to (lives as long as the button).
  std::shared_ptr<media::AudioPlayProgressProtocol> progressReceiver();

  void drawRect(Canvas& canvas, Rect rect) override;
  // The loading ring's angle, shared by every play button (main thread).
  [[nodiscard]] static double loadingAngle();

 private:
  struct Relay;
  friend struct Relay;
  void progressArrived(std::int32_t percent);
  void playbackStopped(bool completed);
  // Redraws; with finished, posts kVoicePlayFinishedNotification with the row index.
  void updateUI(bool finished);

  std::shared_ptr<const Image> mReadyImg;
  std::shared_ptr<const Image> mPauseImg;
  std::shared_ptr<const Image> mBgImg;
  std::shared_ptr<const Image> mLoadingImg;
  std::shared_ptr<const Image> mDownloadImg;
  std::shared_ptr<Timer> mLoadingTimer;
  std::shared_ptr<Relay> relay_;
  bool mIsPlaying = false;
  bool mIsLoading = false;
  std::int32_t mPercent = 0;
  std::int32_t mIndex = 0;
};

}  // namespace zorva::ui
