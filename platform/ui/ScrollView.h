#pragma once

// A view whose bounds origin is the content offset: content larger than the view is moved under
// it by drags (a pan on the scroll view, so a drag that starts on a button still scrolls), the
// mouse wheel, code, or an animation on the toolkit's animator. The delegate hears the toolkit's
// calls in its order: will-begin-dragging, did-scroll..., did-end-dragging(decelerate), then
// will-begin-decelerating and did-end-decelerating when the drag ended with speed.

#include <memory>

#include "platform/ui/View.h"

namespace zorva::ui {

class PanGestureRecognizer;
class ScrollView;

// Every call has a default that does nothing.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
  virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
  virtual bool scrollViewShouldScrollToTop(ScrollView& /*scrollView*/) { return true; }
  virtual void scrollViewDidScrollToTop(ScrollView& /*scrollView*/) {}
  // The view scaled by the zoom scale; null: the scroll view does not zoom.
  virtual View* viewForZoomingInScrollView(ScrollView& /*scrollView*/) { return nullptr; }
  virtual void scrollViewDidZoom(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndZooming(ScrollView& /*scrollView*/, View* /*view*/, double /*scale*/) {}
  // The desktop's wheel or keys (Page Down, End) brought the content to its bottom, or pushed on
  // there: a list that loads more rows at its end loads them, as a finger's pull past it does.
  virtual void scrollViewDidScrollToBottomByWheel(ScrollView& /*scrollView*/) {}
};

class ScrollView : public View {
  ZORVA_UI_CLASS(ScrollView, View)
 public:
  ScrollView();
  explicit ScrollView(Rect frame);
  ~ScrollView() override;

  Size contentSize() const { return contentSize_; }
  virtual void setContentSize(Size size);
  Point contentOffset() const { return bounds().origin; }
  // Any offset is taken as given (code may scroll past the edges); drags and the wheel stay inside.
  virtual void setContentOffset(Point offset);
  // Animated: the model offset changes at once and the window slides to it; the delegate hears
  // did-end-scrolling-animation when the animation ends.
  void setContentOffset(Point offset, bool animated);
  EdgeInsets contentInset() const { return contentInset_; }
  // Inside an animation block the inset animates with the rest.
  virtual void setContentInset(EdgeInsets inset);

  // The offsets a drag or the wheel may rest at: from -inset to content + inset - bounds.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;

  bool pagingEnabled = false;
  bool bounces = true;
  bool alwaysBounceVertical = false;
  bool alwaysBounceHorizontal = false;
  bool scrollEnabled = true;
  bool scrollsToTop = true;
  bool showsHorizontalScrollIndicator = true;
  bool showsVerticalScrollIndicator = true;
  bool delaysContentTouches = true;

  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  // A finger put down on the gliding view stops the glide (the application calls it before the touch
  // goes anywhere). A page or an edge the glide was heading back to is reached at once, as the view
  // never rests between pages or past its end; otherwise it rests where the finger caught it.
  void catchGlide();

  // Scrolls the least needed for the rectangle (content coordinates) to be seen whole.
  void scrollRectToVisible(Rect rect, bool animated);
  // The status-bar tap: to the top, when scrollsToTop and the delegate agree. False when not.
  bool scrollToTop();
  // One wheel step (points; positive y shows content further down), kept inside the edges. A step
  // down that ends at the bottom tells the delegate (scrollViewDidScrollToBottomByWheel).
  void scrollByWheel(Point delta);
  // The desktop's paging keys: a screenful less one line (Page Down / Page Up), or to the very end
  // or start (End / Home); as wheel steps.
  void scrollByPage(int pages);
  void scrollToEdgeByKey(bool end);

  // --- zoom: the delegate's view for zooming is scaled about its centre ---
  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale, bool animated = false);
  double minimumZoomScale = 1;
  double maximumZoomScale = 1;
  View* viewForZooming() const;

  // Delegates are not retained.
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

  // The drag path, also taken by the test driver's drags: a drag moves the content with the
  // pointer (rubber-banding past the edges only when bounces); end gives its speed in points per
  // second, and a speed above DecelerationThreshold glides on for DecelerationTime.
  void beginDrag();
  void dragBy(Point translation);
  void endDrag(Point velocity);
  static constexpr double DecelerationThreshold = 250;
  static constexpr double DecelerationTime = 0.5;
  static constexpr double IndicatorWidth = 3;

  bool connectProperty(std::string_view property, const std::shared_ptr<Object>& target) override;
  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;

 protected:
  // Runs after every change of the offset, before the delegate's did-scroll (tables tile here).
  virtual void contentOffsetDidChange() {}
  Point clampOffset(Point offset) const;
  // A pan that begins with this translation at this location (bounds coordinates) is taken as a
  // swipe instead of a drag when this answers true (tables: swipe to delete).
  virtual bool swipeBegan(Point /*translation*/, Point /*location*/) { return false; }

 private:
  void setup();
  void notifyScroll();
  // The vertical scroll indicator: a subview only while a drag or glide is under way.
  void showIndicator();
  void hideIndicator();
  void placeIndicator();
  static ScrollView* gestureOwner();
  void claimGesture();
  void releaseGesture();
  bool canScrollAlong(bool horizontal) const;
  Point pageAligned(Point offset, Point velocity) const;
  void finishDeceleration();

  Size contentSize_{};
  EdgeInsets contentInset_{};
  double zoomScale_ = 1;
  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  Point dragStartOffset_{};
  std::uint64_t glide_ = 0;  // which deceleration is current
  Point glideTarget_{};      // where the current deceleration ends
  std::weak_ptr<ScrollViewDelegate> delegate_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  std::shared_ptr<View> indicator_;
};

class Application;

// A tap on the status bar: the one shown scroll view of the key window that scrolls to top goes to
// its top. With none, or more than one, nothing moves (false).
bool scrollToTopFromStatusBar(Application& application);

}  // namespace zorva::ui
