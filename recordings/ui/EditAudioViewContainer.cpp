#include "recordings/ui/EditAudioViewContainer.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "recordings/ui/AudioClipSliderContainer.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "recordings/ui/RecordingViews.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {

namespace c = ui::style::color;

std::shared_ptr<EditAudioViewContainer> EditAudioViewContainer::make(ui::Rect frame) {
  auto panel = std::make_shared<EditAudioViewContainer>(frame);
  panel->clipSlider_->signalEditingAudio().connect(panel, &EditAudioViewContainer::onEditingAudio);
  return panel;
}

EditAudioViewContainer::EditAudioViewContainer(ui::Rect frame) : ui::View(frame) {
  setBackgroundColor(c::surface);
  layer().cornerRadius = ui::style::radius::large;
  const double width = frame.size.width;
  tipMessageLabel_ = recui::label(ui::Rect::make(0, 12, width, 20), ui::style::fontSize::footnote, c::textSecondary,
                                  ui::TextAlignment::Center);
  tipMessageLabel_->setText("剪掉不想要的部分，保留精彩片段");
  addSubview(tipMessageLabel_);
  clipSlider_ = std::make_shared<AudioClipSliderContainer>(
      ui::Rect::make((width - AudioClipSliderContainer::kEditorWidth) / 2, 36, AudioClipSliderContainer::kEditorWidth,
                     AudioClipSliderContainer::kEditorHeight));
  addSubview(clipSlider_);
  saveButton_ = recui::button(ui::Rect::make(20, frame.size.height - 44, width / 2 - 30, 34), "保存", "btn_common_zhihui32");
  saveButton_->setTitleColor(c::text, ui::ControlState::Normal);
  saveButton_->addAction([this](ui::Control&) { onSaveButtonClicked(); }, ui::ControlEvent::TouchUpInside);
  addSubview(saveButton_);
  publishButton_ = recui::button(ui::Rect::make(width / 2 + 10, frame.size.height - 44, width / 2 - 30, 34), "发布",
                                 "btn_common_green32");
  publishButton_->addAction([this](ui::Control&) { onPublishButtonClicked(); }, ui::ControlEvent::TouchUpInside);
  addSubview(publishButton_);
  initSubViewsLayout();
  animForWakeup();
}

EditAudioViewContainer::~EditAudioViewContainer() { clipSlider_->signalEditingAudio().disconnectAll(this); }

void EditAudioViewContainer::onEditingAudio(const std::int32_t& value) {
  if (value == AudioClipSliderContainer::kGrabbed || value == AudioClipSliderContainer::kPlaying) {
    tipMessageLabel_->setHidden(true);
  } else if (value == AudioClipSliderContainer::kReleased || value == AudioClipSliderContainer::kStopped) {
    tipMessageLabel_->setHidden(false);
  }
}

void EditAudioViewContainer::initSubViewsLayout() {
  for (auto* button : {saveButton_.get(), publishButton_.get()}) {
    for (auto state : {ui::ControlState::Normal, ui::ControlState::Highlighted}) {
      if (auto image = button->backgroundImageForState(state)) button->setBackgroundImage(image->stretchable(8, 8), state);
    }
  }
}

void EditAudioViewContainer::animForWakeup() {
  const auto alpha = this->alpha();
  setAlpha(0);
  ui::Application::shared().animator().animate(ui::AnimationOptions(0.15, 0, ui::AnimationCurve::EaseIn),
                                               [&] { setAlpha(alpha); });
}

void EditAudioViewContainer::close() {
  if (auto audio = RecordingScreensHost::shared().audio) {
    audio->stopSocReplay();
    audio->closeSocReplay();
  }
  auto keep = sharedFromThis();
  removeFromSuperview();
  if (closed) closed();
}

void EditAudioViewContainer::onSaveButtonClicked() {
  (void)clipSlider_->exportFile();
  close();
}

void EditAudioViewContainer::onPublishButtonClicked() {
  const auto path = clipSlider_->exportFile();
  close();
  if (!path) return;
  if (auto* facade = getStaticSwitchViewController()) facade->switchToPublishRecordView(*path, 0);
}

}  // namespace zorva
