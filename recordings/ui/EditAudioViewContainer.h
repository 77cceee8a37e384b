#pragma once
// A small panel around the clip editor with two buttons: keep the trimmed recording, or keep it and
// go on to the publish screen. Its hint hides while the user holds a slider or listens. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace zorva::ui {
class Button;
class Label;
}  // namespace zorva::ui

namespace zorva {

class AudioClipSliderContainer;

class EditAudioViewContainer : public ui::View {
 public:
  static constexpr double kWidth = 320, kHeight = 220;
  // Made with its editor connected (the connection needs the panel's shared owner).
  static std::shared_ptr<EditAudioViewContainer> make(ui::Rect frame);
  explicit EditAudioViewContainer(ui::Rect frame);
  ~EditAudioViewContainer() override;

  void onEditingAudio(const std::int32_t& value);
  void onSaveButtonClicked();
  void onPublishButtonClicked();

  ui::Button& saveButton() const { return *saveButton_; }
  ui::Button& publishButton() const { return *publishButton_; }
  AudioClipSliderContainer& clipSlider() const { return *clipSlider_; }
  ui::Label& tipMessageLabel() const { return *tipMessageLabel_; }
  // Told when the panel has closed (after a save or a publish), so its host can show the result.
  std::function<void()> closed;

 private:
  void initSubViewsLayout();
  void animForWakeup();
  void close();

  std::shared_ptr<ui::Button> saveButton_, publishButton_;
  std::shared_ptr<AudioClipSliderContainer> clipSlider_;
  std::shared_ptr<ui::Label> tipMessageLabel_;
};

}  // namespace zorva
