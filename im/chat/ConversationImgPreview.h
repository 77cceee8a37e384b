#pragma once

// The picture preview before sending: the picked picture full screen (zoomable), a use button
// that runs the chat's callback on the next turn of the run loop and closes the preview, and a
// back button that only closes it. It knows nothing of chats. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::ui {
class Button;
class Image;
class ImageView;
}  // namespace zorva::ui

namespace zorva::im {

class ConversationImgPreview : public ui::ViewController, public ui::ScrollViewDelegate, public SwitchableScreen {
  ZORVA_UI_CLASS(ConversationImgPreview, ui::ViewController)
 public:
  using UseAction = std::function<void(const std::string&)>;

  ConversationImgPreview() = default;

  void SetImg(std::shared_ptr<const ui::Image> image);
  using SwitchableScreen::SetImg;
  // The use action and its argument (the saved file's path).
  void SetOnUseTarger(UseAction action, std::string object);
  void loadView() override;
  void viewDidLoad() override;
  ui::View* viewForZoomingInScrollView(ui::ScrollView& scrollView) override;
  void onUse();
  void onBack();
  [[nodiscard]] static bool shouldAutorotateToInterfaceOrientation(int orientation) { return orientation == 1; }

  std::shared_ptr<ui::ImageView> mImgView;
  std::shared_ptr<ui::Button> useBtn;
  std::shared_ptr<ui::Button> backBtn;

 private:
  std::shared_ptr<ui::ScrollView> scroll_;
  UseAction target_;
  std::optional<std::string> object_;
  std::shared_ptr<const ui::Image> showImg_;
};

}  // namespace zorva::im
