#pragma once

// The retained view model: a tree of views with frames in points, drawn back to front, with the
// phone toolkit's rules (no clipping unless asked, hidden and nearly transparent views take no
// touches, subview order is drawing order). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Value.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace zorva::ui {

class Canvas;
class Image;
class GestureRecognizer;
class ViewController;
class Window;

// What the layer adds to a view: rounded corners and a border, drawn over the content.
struct Layer {
  double cornerRadius = 0;
  double borderWidth = 0;
  Color borderColor = Color::black();
};

// The animatable values of a view as drawn at one clock time.
struct PresentationValues {
  Point center;
  Rect bounds;
  double alpha = 1;
  AffineTransform transform;
  Color backgroundColor;
  // The frame those values give (center, bounds size and transform).
  Rect frame() const;
};

// Alpha below this takes no touches.
inline constexpr double MinimumHitAlpha = 0.01;

class View : public Responder {
  ZORVA_UI_CLASS(View, Responder)
 public:
  View();
  explicit View(Rect frame);
  ~View() override;

  // --- geometry ---
  // The frame in the superview's coordinates; with a transform, the box around the transformed bounds.
  Rect frame() const;
  virtual void setFrame(Rect frame);
  Rect bounds() const { return bounds_; }
  virtual void setBounds(Rect bounds);
  Point center() const { return center_; }
  void setCenter(Point center);
  AffineTransform transform() const { return transform_; }
  void setTransform(AffineTransform transform);

  // --- appearance ---
  bool hidden() const { return hidden_; }
  void setHidden(bool hidden);
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  Color backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(Color color);
  // A background drawn as a repeated image (a pattern colour).
  std::shared_ptr<const Image> backgroundPattern() const { return backgroundPattern_; }
  void setBackgroundPattern(std::shared_ptr<const Image> image);
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
  Layer& layer() { return layer_; }
  const Layer& layer() const { return layer_; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  bool userInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // --- the tree ---
  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // The window this view is in, or null (a window is its own window).
  virtual Window* window() const;
  // The controller whose root view this is, or null.
  ViewController* viewController() const { return controller_; }

  // Adding a view that has a superview moves it. Adding a view to itself or to one of its own
  // subviews is refused (the tree stays a tree).
  void addSubview(std::shared_ptr<View> view);
  void insertSubviewAtIndex(std::shared_ptr<View> view, std::size_t index);
  void insertSubviewBelowSubview(std::shared_ptr<View> view, const View* sibling);
  void insertSubviewAboveSubview(std::shared_ptr<View> view, const View* sibling);
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  void removeFromSuperview();
  bool isDescendantOfView(const View* view) const;
  // This view or the first descendant (depth first, in subview order) with the tag.
  View* viewWithTag(int tag) const;
  // The nearest superview of the class, or null.
  View* superviewOfClass(std::string_view className) const;
  std::shared_ptr<View> sharedFromThis() { return std::static_pointer_cast<View>(shared_from_this()); }

  // --- coordinates (null: the window's coordinates) ---
  Point convertPointToView(Point point, const View* view) const;
  Point convertPointFromView(Point point, const View* view) const;
  Rect convertRectToView(Rect rect, const View* view) const;
  Rect convertRectFromView(Rect rect, const View* view) const;

  // --- layout ---
  virtual void layoutSubviews() {}
  void setNeedsLayout();
  // Lays out now when marked (this view and its subviews).
  void layoutIfNeeded();
  // The size this view would like within size; the current size by default.
  virtual Size sizeThatFits(Size /*size*/) const { return bounds_.size; }
  void sizeToFit();

  // --- drawing ---
  // The view's own content (image, text, title), drawn in bounds coordinates before drawRect.
  virtual void drawContent(Canvas& canvas) const;
  // Custom drawing, in bounds coordinates; rect is the bounds.
  virtual void drawRect(Canvas& canvas, Rect rect);
  void setNeedsDisplay();
  // Tells the window host that something it draws changed.
  static void markTreeChanged();
  static std::uint64_t treeGeneration();

  // --- touches ---
  // The deepest visible, interactive view at point (in this view's coordinates), front to back.
  virtual View* hitTest(Point point, const Event* event);
  virtual bool pointInside(Point point, const Event* event) const;
  Responder* nextResponder() const override;
  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
  bool multipleTouchEnabled() const { return multipleTouch_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouch_ = enabled; }

  virtual void willMoveToSuperview(View* /*superview*/) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* /*window*/) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* /*view*/) {}
  virtual void willRemoveSubview(View* /*view*/) {}

  // --- animation (see Animator) ---
  // The animatable values at clock time `at`: the model values unless an animation runs.
  PresentationValues presentation(TimePoint at) const;
  PresentationValues modelValues() const;
  // Ends this view's running animations; their completions get finished = false.
  void removeAllAnimations();

  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;
  // One line describing this view, for failure messages.
  virtual std::string describe() const;

 private:
  friend class ViewController;
  friend class Window;
  void setSuperview(View* superview);
  void notifyWindowChange(Window* from, Window* to, bool before);
  void detachChild(const View* child);

  Point center_{};
  Rect bounds_{};
  AffineTransform transform_{};
  bool hidden_ = false;
  double alpha_ = 1;
  Color backgroundColor_ = Color::clear();
  std::shared_ptr<const Image> backgroundPattern_;
  bool clipsToBounds_ = false;
  bool userInteractionEnabled_ = true;
  bool opaque_ = true;
  bool multipleTouch_ = false;
  bool needsLayout_ = false;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  Layer layer_;
  int tag_ = 0;
  View* superview_ = nullptr;
  ViewController* controller_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
};

}  // namespace zorva::ui
