#pragma once

// A view showing an image by its content mode, a highlighted image, or a cycle of animation images.

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace zorva {
class Timer;
}

namespace zorva::ui {

class Image;

class ImageView : public View {
  ZORVA_UI_CLASS(ImageView, View)
 public:
  ImageView();
  explicit ImageView(Rect frame);
  // Sized to the image, at the origin.
  explicit ImageView(std::shared_ptr<const Image> image);
  ~ImageView() override;

  std::shared_ptr<const Image> image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image);
  void setHighlightedImage(std::shared_ptr<const Image> image);
  bool highlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

  const std::vector<std::shared_ptr<const Image>>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<std::shared_ptr<const Image>> images);
  // Seconds for one cycle; 0 means 1/30 s per image.
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  // 0 repeats for ever.
  int animationRepeatCount() const { return animationRepeatCount_; }
  void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // The index of the animation image shown now.
  std::size_t animationFrame() const { return frameIndex_; }

  // The image drawn now: an animation frame, the highlighted image or the image.
  std::shared_ptr<const Image> displayedImage() const;
  // Where the image lands in bounds coordinates under the content mode.
  Rect imageRect() const;

  Size sizeThatFits(Size size) const override;
  void drawContent(Canvas& canvas) const override;
  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;

 private:
  std::shared_ptr<const Image> image_;
  std::shared_ptr<const Image> highlightedImage_;
  bool highlighted_ = false;
  std::vector<std::shared_ptr<const Image>> animationImages_;
  double animationDuration_ = 0;
  int animationRepeatCount_ = 0;
  bool animating_ = false;
  std::size_t frameIndex_ = 0;
  std::size_t framesShown_ = 0;
  std::shared_ptr<Timer> timer_;
};

// Where an image of `size` lands in `bounds` under a content mode.
Rect contentRect(ContentMode mode, Size size, Rect bounds);

class ActivityIndicatorView : public View {
  ZORVA_UI_CLASS(ActivityIndicatorView, View)
 public:
  ActivityIndicatorView();
  explicit ActivityIndicatorView(ActivityIndicatorStyle style);
  ~ActivityIndicatorView() override;

  ActivityIndicatorStyle style() const { return style_; }
  void setStyle(ActivityIndicatorStyle style);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  void setHidesWhenStopped(bool hides);

  Size sizeThatFits(Size size) const override;
  void drawContent(Canvas& canvas) const override;
  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;
  void didMoveToWindow() override;

 private:
  void updateTicking();

  ActivityIndicatorStyle style_ = ActivityIndicatorStyle::White;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  int phase_ = 0;
  std::shared_ptr<Timer> timer_;
};

}  // namespace zorva::ui
