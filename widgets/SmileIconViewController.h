#pragma once

// The smiley picker: two pages of smiley pictures (28 and 22) in a paging scroll view, with a
// page control of image dots. A tap on a picture sends its display text to the target.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

namespace zorva::ui {

class Image;

// A page control whose dots show images: the current page's dot the normal image, the others the
// highlighted one.
class ZorvaPageControl : public PageControl {
  ZORVA_UI_CLASS(ZorvaPageControl, PageControl)
 public:
  using PageControl::PageControl;
  void setImagePageStateNormal(std::shared_ptr<const Image> image);
  void setImagePageStateHighlighted(std::shared_ptr<const Image> image);

 protected:
  // The page control's own handling of the finger's lift, then the dots redrawn (also when the
  // page did not change, so the images survive the base's lighting of the dots).
  void endTracking(const Touch& touch) override { endTrackingWithTouch(touch); }
  void endTrackingWithTouch(const Touch& touch);
  void updateDots() override;

 private:
  std::shared_ptr<const Image> normal_;
  std::shared_ptr<const Image> highlighted_;
};

class SmileIconPage : public View {
  ZORVA_UI_CLASS(SmileIconPage, View)
 public:
  using Target = std::function<void(const std::string& displayText)>;
  static constexpr int NoSmiley = 0xFFFF;
  static constexpr int Columns = 7;

  SmileIconPage(Rect frame, int beginIndex, int count);

  // A new list of the 50 display texts, in index order.
  static std::vector<std::string> getAllSmileName();
  // The texts the page hands to its target (taken from getAllSmileName).
  const std::vector<std::string>& smileNameAry() const { return smileNameAry_; }

  void setTarget(Target target) { target_ = std::move(target); }
  void setDifX(int difX) { difX_ = difX; }
  // The index within the page of the smiley under the point (the superview's coordinates, less
  // the page's offset) and its rectangle; NoSmiley when none.
  int GetImgID(Point point, Rect* rect) const;
  // The rectangle of smiley i of the page.
  static Rect iconRect(int i);
  int beginIndex() const { return beginIndex_; }
  int count() const { return count_; }

  void touchesEnded(const TouchSet& touches, const Event& event) override;

 private:
  std::shared_ptr<ImageView> bgView_;
  std::vector<std::string> smileNameAry_;
  Target target_;
  int difX_ = 0;
  int beginIndex_;
  int count_;
};

class SmileIconViewController : public View, public ScrollViewDelegate {
  ZORVA_UI_CLASS(SmileIconViewController, View)
 public:
  static constexpr int Pages = 2;
  static constexpr double PageWidth = 320;
  static constexpr double PageHeight = 216;

  // The picker with its scroll view over the frame and the page control near its bottom.
  static std::shared_ptr<SmileIconViewController> create(Rect frame = Rect::make(0, 0, PageWidth, PageHeight));
  explicit SmileIconViewController(Rect frame);

  // Hands the target to every page already made.
  void setTarget(const SmileIconPage::Target& target);
  void loadScrollViewWithPage(int page);
  // The page control's action: scrolls to its current page.
  void changePage();

  ScrollView& scrollView() const { return *scrollView_; }
  ZorvaPageControl& pageControl() const { return *pageControl_; }
  SmileIconPage* page(int index) const;
  bool pageControlUsed() const { return pageControlUsed_; }

  void scrollViewDidScroll(ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ScrollView& scrollView) override;

 private:
  void awakeFromNib() override;
  void loadAround(int page);
  std::shared_ptr<ScrollView> scrollView_;
  std::shared_ptr<ZorvaPageControl> pageControl_;
  std::array<std::shared_ptr<SmileIconPage>, Pages> viewControllers_;
  bool pageControlUsed_ = false;
};

}  // namespace zorva::ui
