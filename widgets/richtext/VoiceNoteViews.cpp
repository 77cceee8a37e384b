#include "widgets/richtext/VoiceNoteViews.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "widgets/richtext/RichTextModel.h"
#include "widgets/richtext/VoiceNotePorts.h"

namespace zorva::ui {

namespace {

// The meter.
constexpr double kPanelAlpha = 0.8;
constexpr double kPanelRadius = 8;
constexpr Point kMicOrigin{52, 44};
constexpr double kLevelX = 62;
constexpr double kLabelX = 85;
constexpr double kLabelGap = 80;
constexpr double kLabelFontSize = 20;
constexpr int kFullLevelTenths = 10;
constexpr const char* kSpeakNow = "请说话";
constexpr const char* kMicImage = "icon_voice_mic";
constexpr const char* kLevelBackgroundImage = "icon_record_volumebg.png";
constexpr const char* kLevelImage = "icon_record_volume.png";

// The play button.
constexpr const char* kPlayImage = "icon_voice_play.png";
constexpr const char* kPauseImage = "icon_voice_pause.png";
constexpr const char* kButtonBackgroundImage = "icon_voice_bg.png";
constexpr const char* kLoadingRingImage = "icon_conv_loading.png";
constexpr const char* kDownloadImage = "icon_voice_download.png";
constexpr Color kProgressColor = Color::rgb(0.196, 0.498, 0.867, 1.0);
constexpr std::chrono::milliseconds kLoadingTick{50};
constexpr double kLoadingStep = 0.2;  // radians per tick

double gLoadingAngle = 0;  // main thread

RunLoopRef mainLoopRef() { return Application::shared().runLoop().ref(); }

Size imageSize(const std::shared_ptr<const Image>& image) { return image ? image->size() : Size{}; }

}  // namespace

// ---- meter

// The recording delegate the audio manager holds: it never touches the view off the main thread.
struct UIRecordView::Relay : RecordProtocol {
  Relay(RunLoopRef loop, std::weak_ptr<UIRecordView> view) : loop_(std::move(loop)), view_(std::move(view)) {}
  void recordInfo(int level, double milliseconds) override {
    loop_.post([view = view_, level, milliseconds] {
      if (auto meter = view.lock()) meter->recordInfo(level, milliseconds);
    });
  }
  RunLoopRef loop_;
  std::weak_ptr<UIRecordView> view_;
};

UIRecordView::UIRecordView(Rect frame) : View(frame) {
  setBackgroundColor(Color::clear());
  auto panel = std::make_shared<View>(Rect{{0, 0}, frame.size});
  panel->setBackgroundColor(Color::rgb(0, 0, 0, kPanelAlpha));
  panel->layer().cornerRadius = kPanelRadius;
  addSubview(panel);

  auto mic = std::make_shared<ImageView>(Image::named(kMicImage));
  const Size micSize = imageSize(mic->image());
  mic->setFrame(Rect{kMicOrigin, micSize});
  addSubview(mic);

  const auto levelBackground = Image::named(kLevelBackgroundImage);
  const Size levelSize = imageSize(levelBackground);
  const Rect levelRect{{kLevelX, kMicOrigin.y + micSize.height}, levelSize};
  auto background = std::make_shared<ImageView>(levelBackground);
  background->setFrame(levelRect);
  addSubview(background);

  mVolumeImg = Image::named(kLevelImage);
  mVolumeView = std::make_shared<ImageView>(levelRect);
  mVolumeView->setImage(mVolumeImg);
  mVolumeView->setContentMode(ContentMode::TopLeft);
  mVolumeView->setClipsToBounds(true);
  addSubview(mVolumeView);

  mLabel = std::make_shared<Label>();
  mLabel->setBackgroundColor(Color::clear());
  mLabel->setTextColor(Color::white());
  mLabel->setFont(Font::system(kLabelFontSize));
  mLabel->setText(kSpeakNow);
  mLabel->sizeToFit();
  mLabel->setFrame(Rect{{kLabelX, micSize.height + levelSize.height + kLabelGap}, mLabel->frame().size});
  addSubview(mLabel);
}

std::shared_ptr<UIRecordView> UIRecordView::create(Rect frame) {
  auto meter = std::make_shared<UIRecordView>(frame);
  meter->attach();
  return meter;
}

void UIRecordView::attach() {
  relay_ = std::make_shared<Relay>(mainLoopRef(), std::static_pointer_cast<UIRecordView>(sharedFromThis()));
  if (auto audio = VoiceNoteAudioPort::shared()) audio->setRecordDelegate(relay_);
}

UIRecordView::~UIRecordView() {
  if (!relay_) return;
  if (auto audio = VoiceNoteAudioPort::shared()) audio->setRecordDelegate({});
}

void UIRecordView::recordInfo(int level, double milliseconds) {
  duration_ = std::max(0, truncatedPoints(milliseconds / 1000));
  currentVolume_ = level / 10;
  reported_ = true;
  updateUI();
}

double UIRecordView::levelWidth(double barWidth, std::int32_t tenths) {
  const std::int32_t shown = std::clamp(tenths, 0, kFullLevelTenths);
  return barWidth * shown / kFullLevelTenths;
}

void UIRecordView::updateUI() {
  if (!reported_) return;
  const Size labelSize = mLabel->frame().size;
  mLabel->setText(getDurationStr());
  mLabel->setFrame(Rect{mLabel->frame().origin, labelSize});
  Rect level = mVolumeView->frame();
  level.size.width = levelWidth(imageSize(mVolumeImg).width, currentVolume_);
  mVolumeView->setFrame(level);
}

std::string UIRecordView::getDurationStr() const {
  return fmt::format("{:02d}:{:02d}", duration_ / 60, duration_ % 60);
}

// ---- play button

// The progress receiver the audio manager holds: reports hop to the main thread, where the button
// changes its state; a report for a button that is gone is dropped there.
struct UIAudioPlayer::Relay : AudioPlayProgressProtocol {
  Relay(RunLoopRef loop, std::weak_ptr<UIAudioPlayer> button) : loop_(std::move(loop)), button_(std::move(button)) {}
  void playDidStarted() override {}
  void progressInfo(int percent) override {
    loop_.post([button = button_, percent] {
      if (auto player = button.lock()) player->progressArrived(percent);
    });
  }
  void playDidStopped(bool completed) override {
    loop_.post([button = button_, completed] {
      if (auto player = button.lock()) player->playbackStopped(completed);
    });
  }
  RunLoopRef loop_;
  std::weak_ptr<UIAudioPlayer> button_;
};

UIAudioPlayer::UIAudioPlayer(Rect frame)
    : mReadyImg(Image::named(kPlayImage)),
      mPauseImg(Image::named(kPauseImage)),
      mBgImg(Image::named(kButtonBackgroundImage)),
      mLoadingImg(Image::named(kLoadingRingImage)),
      mDownloadImg(Image::named(kDownloadImage)) {
  setFrame(Rect{frame.origin, imageSize(mBgImg)});
}

UIAudioPlayer::~UIAudioPlayer() {
  if (mLoadingTimer) mLoadingTimer->invalidate();
}

std::shared_ptr<AudioPlayProgressProtocol> UIAudioPlayer::progressReceiver() {
  if (!relay_) relay_ = std::make_shared<Relay>(mainLoopRef(), std::static_pointer_cast<UIAudioPlayer>(sharedFromThis()));
  return relay_;
}

void UIAudioPlayer::clicked(const std::filesystem::path& path) {
  if (mIsPlaying)
    stopPlay();
  else
    startPlay(path);
}

void UIAudioPlayer::startPlay(const std::filesystem::path& path) {
  stopLoadingAnim();
  if (mIsPlaying) return;
  mIsPlaying = true;
  mPercent = 0;
  setNeedsDisplay();
  if (auto audio = VoiceNoteAudioPort::shared()) audio->startPlayFile(path, progressReceiver());
}

void UIAudioPlayer::stopPlay() {
  if (auto audio = VoiceNoteAudioPort::shared()) audio->stopPlayFile();
}

void UIAudioPlayer::setMIsPlaying(bool playing) {
  mIsPlaying = playing;
  setNeedsDisplay();
}

void UIAudioPlayer::playLoadingAnim() {
  stopLoadingAnim();
  std::weak_ptr<UIAudioPlayer> weak = std::static_pointer_cast<UIAudioPlayer>(sharedFromThis());
  mLoadingTimer = Application::shared().runLoop().scheduleTimer(kLoadingTick, true, [weak](Timer& timer) {
    if (auto button = weak.lock()) button->updateLoadingAnim(timer);
  });
  mIsLoading = true;
  setNeedsDisplay();
}

void UIAudioPlayer::updateLoadingAnim(Timer& timer) {
  if (mLoadingTimer.get() != &timer) return;
  gLoadingAngle += kLoadingStep;
  setNeedsDisplay();
}

void UIAudioPlayer::stopLoadingAnim() {
  mIsLoading = false;
  if (mLoadingTimer) {
    mLoadingTimer->invalidate();
    mLoadingTimer.reset();
  }
  setNeedsDisplay();
}

double UIAudioPlayer::loadingAngle() { return gLoadingAngle; }

void UIAudioPlayer::progressArrived(std::int32_t percent) {
  mPercent = std::clamp(percent, 0, 100);
  updateUI(false);
}

void UIAudioPlayer::playbackStopped(bool completed) {
  mIsPlaying = false;
  updateUI(completed);
}

void UIAudioPlayer::updateUI(bool finished) {
  setNeedsDisplay();
  if (finished) NotificationCenter::defaultCenter().post(kVoicePlayFinishedNotification, this, Value(mIndex));
}

void UIAudioPlayer::drawRect(Canvas& canvas, Rect /*rect*/) {
  const double w = imageSize(mBgImg).width;
  const auto offsetOf = [w](const std::shared_ptr<const Image>& image) {
    return static_cast<double>(truncatedPoints((w - imageSize(image).width) / 2));
  };
  if (mBgImg) canvas.drawImage(mBgImg, Rect{{0, 0}, mBgImg->size()});
  if (mIsPlaying) {
    const double c = truncatedPoints(w / 2);
    // Grows clockwise from twelve o'clock.
    canvas.fillSector(Rect::make(0, 0, 2 * c, 2 * c), 90, -mPercent * 360.0 / 100, kProgressColor);
    const double o = offsetOf(mPauseImg);
    if (mPauseImg) canvas.drawImage(mPauseImg, Rect{{o, o}, mPauseImg->size()});
  } else if (!mIsLoading) {
    const double o = offsetOf(mReadyImg);
    if (mReadyImg) canvas.drawImage(mReadyImg, Rect{{o, o}, mReadyImg->size()});
  } else {
    const double d = offsetOf(mDownloadImg);
    if (mDownloadImg) canvas.drawImage(mDownloadImg, Rect{{d, d}, mDownloadImg->size()});
    const double o = offsetOf(mLoadingImg);
    const double m = truncatedPoints(o + imageSize(mLoadingImg).width / 2);
    canvas.save();
    canvas.translate(m, m);
    canvas.concat(AffineTransform::rotation(gLoadingAngle));
    canvas.translate(-m, -m);
    if (mLoadingImg) canvas.drawImage(mLoadingImg, Rect{{o, o}, mLoadingImg->size()});
    canvas.restore();
  }
}

}  // namespace zorva::ui
