#pragma once

// The full-screen picture viewer: one picture over the whole screen, zoomable, with a back button
// and a button that saves the picture to the photo album. Opened by the navigation facade's
// switchToBroadcastImgShow, which hands over its arguments through SetImg: a picture address (a
// std::string), an image (std::shared_ptr<const ui::Image>) and a delegate
// (std::weak_ptr<ui::BroadcastImgShowDelegate>), each may be empty. Main thread only.

#include <any>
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

class BroadcastImgShowDelegate {
 public:
  virtual ~BroadcastImgShowDelegate() = default;
  // The user left the viewer.
  virtual void BrdImgShowBack() = 0;
};

class BroadcastImgShow : public ViewController, public SwitchableScreen, public ScrollViewDelegate {
  ZORVA_UI_CLASS(BroadcastImgShow, ViewController)
 public:
  static constexpr double kMaximumZoom = 3;

  BroadcastImgShow();

  void SetImg(const std::any& source, const std::any& image, const std::any& delegate) override;
  void onBack();
  void onSaveImg();
  // The photo album's report of a save: a toast that it worked, or why it did not.
  void image(const std::shared_ptr<const Image>& image, const std::optional<std::string>& error);
  // Touches that reach the screen itself go nowhere: none of these does anything.
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  // Upright portrait only.
  [[nodiscard]] static bool shouldAutorotateToInterfaceOrientation(int orientation) { return orientation == 1; }
  View* viewForZoomingInScrollView(ScrollView& scrollView) override;

  [[nodiscard]] ImageView& mImgView();
  [[nodiscard]] ScrollView& scrollView();
  [[nodiscard]] Button& backButton();
  [[nodiscard]] Button& saveButton();

  void loadView() override;

 private:
  std::shared_ptr<ScrollView> scrollView_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<Button> back_;
  std::shared_ptr<Button> save_;
  std::weak_ptr<BroadcastImgShowDelegate> mDeleage;
};

}  // namespace zorva::ui
