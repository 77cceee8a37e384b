#include "platform/ui/TabBarController.h"
#include "platform/ui/Style.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextMetrics.h"

namespace zorva::ui {

namespace {
constexpr Font ItemFont = Font::boldSystem(10);
constexpr Font BadgeFont = Font::boldSystem(13);
constexpr double BadgeHeight = 18;
constexpr double ImageTop = 4;
}  // namespace

TabBar::TabBar() { setFrame(Rect::make(0, ScreenHeight - Height, ScreenWidth, Height)); }

std::optional<std::string> TabBar::badgeAt(std::size_t index) const {
  if (index >= items_.size()) return std::nullopt;
  return items_[index]->badgeValue;
}

void TabBar::setItems(std::vector<TabBarItem*> items, std::function<void(int)> tapped) {
  for (auto& b : buttons_) b->removeFromSuperview();
  for (auto& b : badges_) b->removeFromSuperview();
  buttons_.clear();
  badges_.clear();
  items_ = std::move(items);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto button = std::make_shared<Button>(Rect{}, ButtonType::Custom);
    button->titleLabel().setFont(ItemFont);
    const int index = static_cast<int>(i);
    button->addAction([tapped, index](Control&) { tapped(index); }, ControlEvent::TouchUpInside);
    addSubview(button);
    buttons_.push_back(button);
    auto badge = std::make_shared<Label>();
    badge->setFont(BadgeFont);
    badge->setTextColor(Color::white());
    badge->setBackgroundColor(style::color::negative);
    badge->setTextAlignment(TextAlignment::Center);
    badge->layer().cornerRadius = BadgeHeight / 2;
    badge->layer().borderWidth = 1.5;
    badge->layer().borderColor = Color::white();
    addSubview(badge);
    badges_.push_back(badge);
  }
  refresh();
}

void TabBar::refresh() {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const TabBarItem& item = *items_[i];
    Button& button = *buttons_[i];
    const bool selected = static_cast<int>(i) == selected_;
    button.setSelected(selected);
    button.setEnabled(item.enabled);
    button.setTitle(item.title.empty() ? std::nullopt : std::optional<std::string>(item.title), ControlState::Normal);
    button.setTitleColor(titleColor, ControlState::Normal);
    button.setTitleColor(selectedImageTintColor, ControlState::Selected);
    button.setImage(item.image, ControlState::Normal);
    button.setImage(item.selectedImage ? item.selectedImage : item.image, ControlState::Selected);
    Label& badge = *badges_[i];
    badge.setHidden(!item.badgeValue || item.badgeValue->empty());
    badge.setText(item.badgeValue.value_or(""));
  }
  setNeedsLayout();
}

void TabBar::layoutSubviews() {
  if (buttons_.empty()) return;
  const Rect b = bounds();
  const double w = b.size.width / static_cast<double>(buttons_.size());
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const Rect cell = Rect::make(w * static_cast<double>(i), 0, w, b.size.height);
    buttons_[i]->setFrame(cell);
    // Image above the title, both centred across the item, as the toolkit draws tab items. Insets
    // move a rectangle without resizing it when opposite sides get opposite values.
    const auto image = items_[i]->image;
    const Size imageSize = image ? image->size() : Size{};
    const Size titleSize = items_[i]->title.empty() ? Size{} : TextMetrics::shared().size(items_[i]->title, ItemFont);
    if (image && titleSize.width > 0) {
      const double up = (b.size.height - imageSize.height) / 2 - ImageTop;
      const double right = titleSize.width / 2;
      buttons_[i]->imageEdgeInsets = EdgeInsets{-up, right, up, -right};
      const double down = ImageTop + imageSize.height + 1 - (b.size.height - titleSize.height) / 2;
      const double left = (imageSize.width + titleSize.width) / 2;
      buttons_[i]->titleEdgeInsets = EdgeInsets{down, -left, -down, left};
    } else {
      buttons_[i]->imageEdgeInsets = EdgeInsets{};
      buttons_[i]->titleEdgeInsets = EdgeInsets{};
    }
    Label& badge = *badges_[i];
    const double bw = std::max(BadgeHeight, badge.sizeThatFits({}).width + 10);
    badge.setFrame(Rect::make(cell.midX() + 8, 1, bw, BadgeHeight));
  }
}

void TabBar::drawContent(Canvas& canvas) const {
  if (backgroundImage) {
    canvas.drawImage(backgroundImage, bounds());
  } else {
    canvas.fillRect(bounds(), style::color::surface);
  }
  if (selected_ >= 0 && static_cast<std::size_t>(selected_) < buttons_.size()) {
    const Rect cell = buttons_[static_cast<std::size_t>(selected_)]->frame().insetBy(2, 2);
    if (selectionIndicatorImage) {
      canvas.drawImage(selectionIndicatorImage, cell);
    } else {
      canvas.fillRoundedRect(cell, style::radius::medium, style::color::brandTint);
    }
  }
}

TabBarController::TabBarController() = default;

TabBarController::~TabBarController() {
  // The view may outlive this controller (added by hand elsewhere): it must not call back.
  if (isViewLoaded()) {
    if (auto* container = dynamic_cast<ContainerView*>(&view())) container->onLayout = nullptr;
  }
  for (auto& controller : controllers_) releaseChild(*controller);
}

TabBar& TabBarController::tabBar() {
  (void)view();
  return *bar_;
}

ViewController* TabBarController::selectedViewController() const {
  if (selected_ < 0 || static_cast<std::size_t>(selected_) >= controllers_.size()) return nullptr;
  return controllers_[static_cast<std::size_t>(selected_)].get();
}

std::vector<ViewController*> TabBarController::visibleChildren() const {
  if (auto* selected = selectedViewController()) return {selected};
  return {};
}

void TabBarController::loadView() {
  const Rect frame = Application::shared().applicationFrame();
  auto container = std::make_shared<ContainerView>(frame);
  container->onLayout = [this] { layoutContent(); };
  content_ = std::make_shared<View>(Rect::make(0, 0, frame.size.width, frame.size.height - TabBar::Height));
  content_->setClipsToBounds(true);
  bar_ = std::make_shared<TabBar>();
  container->addSubview(content_);
  container->addSubview(bar_);
  setView(container);
  refreshTabBar();
  layoutContent();
  if (auto* selected = selectedViewController()) content_->addSubview(selected->viewPtr());
  updateBottomBar();
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  ViewController* const old = selectedViewController();
  const bool visible = isVisible();
  std::shared_ptr<ViewController> keepOld;
  if (old) keepOld = std::static_pointer_cast<ViewController>(old->shared_from_this());
  for (auto& c : controllers_) releaseChild(*c);
  controllers_.clear();
  for (auto& c : controllers) {
    if (!c) continue;
    adoptChild(*c);
    controllers_.push_back(std::move(c));
  }
  if (controllers_.empty()) selected_ = -1;
  else if (selected_ < 0 || static_cast<std::size_t>(selected_) >= controllers_.size()) selected_ = 0;
  ViewController* const now = selectedViewController();
  if (now != old) {
    if (visible && old) old->beginAppearance(false, false);
    if (visible && now) now->beginAppearance(true, false);
    if (old && old->isViewLoaded() && content_ && old->view().superview() == content_.get()) old->view().removeFromSuperview();
    showSelected();
    if (visible && old) old->endAppearance(false);
    if (visible && now) now->endAppearance(false);
  } else {
    showSelected();
  }
  refreshTabBar();
}

void TabBarController::setSelectedIndex(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= controllers_.size() || index == selected_) return;
  ViewController* const old = selectedViewController();
  ViewController* const now = controllers_[static_cast<std::size_t>(index)].get();
  const bool visible = isVisible();
  if (visible && isViewLoaded()) (void)now->viewPtr();
  if (visible && old) old->beginAppearance(false, false);
  if (visible) now->beginAppearance(true, false);
  if (old && old->isViewLoaded() && content_ && old->view().superview() == content_.get()) old->view().removeFromSuperview();
  selected_ = index;
  showSelected();
  refreshTabBar();
  if (visible && old) old->endAppearance(false);
  if (visible) now->endAppearance(false);
}

void TabBarController::tapItem(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= controllers_.size()) return;
  const auto target = controllers_[static_cast<std::size_t>(index)];
  if (!target->tabBarItem().enabled) return;
  if (shouldSelectViewController && !shouldSelectViewController(*this, *target)) return;
  if (index == selected_) {
    // Tapping the selected tab again returns its navigation stack to the root.
    if (auto* nav = dynamic_cast<NavigationController*>(target.get())) nav->popToRootViewControllerAnimated(true);
  } else {
    setSelectedIndex(index);
  }
  if (didSelectViewController) didSelectViewController(*this, *target);
}

void TabBarController::showSelected() {
  if (!isViewLoaded() || !content_) return;
  if (auto* selected = selectedViewController()) {
    auto selectedView = selected->viewPtr();
    if (selectedView->superview() != content_.get()) content_->addSubview(selectedView);
  }
  updateBottomBar();
}

void TabBarController::refreshTabBar() {
  if (!bar_) return;
  std::vector<TabBarItem*> items;
  for (auto& c : controllers_) items.push_back(&c->tabBarItem());
  bar_->selected_ = selected_;
  std::weak_ptr<Object> weak = weak_from_this();
  if (items != bar_->items_ || bar_->buttons_.size() != items.size()) {
    bar_->setItems(std::move(items), [this, weak](int index) {
      if (weak.lock()) tapItem(index);
    });
  } else {
    bar_->refresh();
  }
}

void TabBarController::updateBottomBar() {
  if (!isViewLoaded() || !bar_) return;
  auto* nav = dynamic_cast<NavigationController*>(selectedViewController());
  bar_->setHidden(nav && nav->hidesBottomBar());
  layoutContent();
}

void TabBarController::layoutContent() {
  if (!content_) return;
  const Rect b = view().bounds();
  const double barHeight = bar_->hidden() ? 0 : TabBar::Height;
  bar_->setFrame(Rect::make(0, b.size.height - TabBar::Height, b.size.width, TabBar::Height));
  content_->setFrame(Rect::make(0, 0, b.size.width, b.size.height - barHeight));
  if (auto* selected = selectedViewController(); selected && selected->isViewLoaded()) {
    selected->view().setFrame(content_->bounds());
  }
}

}  // namespace zorva::ui
