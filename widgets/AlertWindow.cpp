#include "widgets/AlertWindow.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"

namespace zorva::ui {

namespace {
constexpr double CornerRadius = 6;
constexpr double LabelTop = 104;
constexpr double LabelBottomMargin = 8;
constexpr double MeasureHeight = 1000;
constexpr Font LabelFont = Font::system(14);
constexpr const char* HideAction = "hide";
constexpr const char* RemoveAction = "removeSelf";

Duration seconds(double s) { return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s)); }

class AlertToaster final : public Toaster {
 public:
  void showToast(ToastKind kind, const std::string& text) override {
    AlertWindow::shareAlert()->showByType(static_cast<int>(kind), text, nullptr);
  }
};
}  // namespace

std::shared_ptr<AlertWindow> AlertWindow::shareAlert() {
  // Lives for the process: never destroyed after the application it shows in.
  static const auto* const shared = new std::shared_ptr<AlertWindow>(std::make_shared<AlertWindow>());
  return *shared;
}

void AlertWindow::installAsToaster() { Toaster::setShared(std::make_shared<AlertToaster>()); }

AlertWindow::AlertWindow() { initView(); }

// Pending hides hold the toast weakly, so they need no cancelling here.
AlertWindow::~AlertWindow() = default;

void AlertWindow::initView() {
  setBackgroundColor(Color::clear());
  layer().cornerRadius = CornerRadius;
  setFrame(Rect::make(0, 0, Side, Side));
  setHidden(true);
  backdrop_ = std::make_shared<ImageView>(Rect::make(0, 0, Side, Side));
  backdrop_->setBackgroundColor(style::color::toast);
  backdrop_->layer().cornerRadius = CornerRadius;
  backdrop_->setClipsToBounds(true);
  icon_ = std::make_shared<ImageView>(Rect::make(50, 30, 64, 64));
  icon_->setBackgroundColor(Color::clear());
  label_ = std::make_shared<Label>();
  label_->setFont(LabelFont);
  label_->setTextColor(Color::white());
  label_->setNumberOfLines(0);
  label_->setTextAlignment(TextAlignment::Center);
  label_->setLineBreakMode(LineBreak::CharacterWrap);
  label_->setBackgroundColor(Color::clear());
  addSubview(backdrop_);
  addSubview(icon_);
  addSubview(label_);
}

const char* AlertWindow::iconName(int kind) {
  switch (kind) {
    case 1:
      return "icon_tips_xiaolian.png";
    case 2:
      return "icon_tips_kulian.png";
    default:
      return "icon_tips_jingtan.png";
  }
}

double AlertWindow::labelHeight(const std::string& text) {
  return TextMetrics::shared().size(text, LabelFont, Size{MeasureWidth, MeasureHeight}, LineBreak::CharacterWrap).height;
}

double AlertWindow::heightFor(const std::string& text) {
  return std::max(Side, LabelTop + labelHeight(text) + LabelBottomMargin);
}

View* AlertWindow::defaultParent() {
  if (View* host = Keyboard::shared().hostView()) return host;
  Application& app = Application::shared();
  if (Window* key = app.keyWindow()) return key;
  const std::vector<Window*> windows = app.windows();
  return windows.empty() ? nullptr : windows.back();
}

void AlertWindow::showByType(int kind, const std::optional<std::string>& text, View* parent) {
  iconType_ = kind;
  showByPos(text, parent, Point{0, 0}, kind);
}

void AlertWindow::showByPos(const std::optional<std::string>& text, View* parent, Point position, int kind) {
  iconType_ = kind;
  if (!text) return;
  if (!parent) parent = defaultParent();
  if (!parent) return;
  icon_->setImage(Image::named(iconName(kind)));

  // Any other toast in the parent goes; this one comes to the top.
  std::vector<View*> others;
  for (const auto& sub : parent->subviews())
    if (sub.get() != this && sub->isKindOf("AlertWindow")) others.push_back(sub.get());
  for (View* other : others) other->removeFromSuperview();
  std::shared_ptr<AlertWindow> self = std::static_pointer_cast<AlertWindow>(sharedFromThis());
  parent->addSubview(self);

  const Rect parentFrame = parent->frame();
  const double height = heightFor(*text);
  Point origin{(parentFrame.size.width - Side) / 2, (parentFrame.size.height - height) / 2};
  if (static_cast<long long>(position.x) >= 1) origin.x = position.x;
  if (static_cast<long long>(position.y) >= 1) origin.y = position.y;
  setFrame(Rect{origin, Size{Side, height}});

  removeAllAnimations();
  backdrop_->removeAllAnimations();
  icon_->removeAllAnimations();
  label_->removeAllAnimations();
  backdrop_->setFrame(Rect::make(0, 0, Side, height));
  label_->setFrame(Rect::make(5, LabelTop, LabelWidth, labelHeight(*text)));
  label_->setText(*text);
  icon_->setFrame(Rect::make(50, 30, 64, 64));

  setHidden(false);
  setUserInteractionEnabled(true);
  backdrop_->setAlpha(0);
  icon_->setAlpha(0);
  label_->setAlpha(0);
  Application::shared().animator().animate(AnimationOptions(FadeSeconds, 0, AnimationCurve::EaseInOut, "altwnd"), [&] {
    backdrop_->setAlpha(BackdropAlpha);
    icon_->setAlpha(1);
    label_->setAlpha(1);
  });

  // A new toast starts its own two seconds: the earlier toast's pending hide and removal go. Left to
  // run, the first toast's hide would take the second one away with what remained of the first's
  // two seconds, so a toast shown just before its time ran out would flash for a moment, unread.
  RunLoop& loop = Application::shared().runLoop();
  loop.cancel(this);
  std::weak_ptr<AlertWindow> weak = self;
  loop.performAfter(
      seconds(ShowSeconds),
      [weak] {
        if (auto toast = weak.lock()) toast->hide();
      },
      this, HideAction);
}

void AlertWindow::hide() {
  // A toast on its way out no longer covers the screen: touches reach what lies under it.
  setUserInteractionEnabled(false);
  backdrop_->setAlpha(BackdropAlpha);
  icon_->setAlpha(1);
  label_->setAlpha(1);
  Application::shared().animator().animate(AnimationOptions(FadeSeconds), [&] {
    backdrop_->setAlpha(0);
    icon_->setAlpha(0);
    label_->setAlpha(0);
  });
  std::weak_ptr<AlertWindow> weak = std::static_pointer_cast<AlertWindow>(sharedFromThis());
  Application::shared().runLoop().performAfter(
      seconds(FadeSeconds),
      [weak] {
        if (auto toast = weak.lock()) toast->removeSelf();
      },
      this, RemoveAction);
}

void AlertWindow::removeSelf() {
  removeFromSuperview();
  setHidden(true);
}

}  // namespace zorva::ui
