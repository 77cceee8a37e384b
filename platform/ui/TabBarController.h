#pragma once

// Controllers behind a tab bar of items with badges; a tap asks should-select first.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Style.h"

namespace zorva::ui {


class TabBar : public View {
  ZORVA_UI_CLASS(TabBar, View)
 public:
  static constexpr double Height = 49;
  TabBar();
  // One button per item, in order (index i is item i); rebuilt when the items change.
  const std::vector<std::shared_ptr<Button>>& itemButtons() const { return buttons_; }
  int selectedIndex() const { return selected_; }
  Color tintColor = style::color::brand;
  Color selectedImageTintColor = Color::white();
  Color titleColor = style::color::textSecondary;  // an unselected item's title
  std::shared_ptr<const Image> backgroundImage;
  std::shared_ptr<const Image> selectionIndicatorImage;
  // The badge text shown on item i (none when empty).
  std::optional<std::string> badgeAt(std::size_t index) const;
  void layoutSubviews() override;
  void drawContent(Canvas& canvas) const override;

 private:
  friend class TabBarController;
  void setItems(std::vector<TabBarItem*> items, std::function<void(int)> tapped);
  void refresh();
  std::vector<TabBarItem*> items_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::vector<std::shared_ptr<Label>> badges_;
  int selected_ = -1;
};

class TabBarController : public ViewController {
  ZORVA_UI_CLASS(TabBarController, ViewController)
 public:
  TabBarController();
  ~TabBarController() override;

  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return controllers_; }
  int selectedIndex() const { return selected_; }
  // Selects without asking should-select (as code does); out-of-range indices are ignored.
  void setSelectedIndex(int index);
  ViewController* selectedViewController() const;
  TabBar& tabBar();
  // Re-reads the items' titles, images and badges.
  void refreshTabBar();
  // Hides the bar when the selected navigation stack asks for it.
  void updateBottomBar();

  // Asked before a tap selects a tab; false keeps the current one.
  std::function<bool(TabBarController&, ViewController&)> shouldSelectViewController;
  std::function<void(TabBarController&, ViewController&)> didSelectViewController;

  // A tap on item i, as the tab bar delivers it: asks should-select, then selects.
  void tapItem(int index);

  void loadView() override;
  bool setChildViewControllers(std::vector<std::shared_ptr<ViewController>> children) override {
    setViewControllers(std::move(children));
    return true;
  }

 protected:
  std::vector<ViewController*> visibleChildren() const override;

 private:
  void showSelected();
  void layoutContent();

  std::vector<std::shared_ptr<ViewController>> controllers_;
  std::shared_ptr<TabBar> bar_;
  std::shared_ptr<View> content_;
  int selected_ = -1;
};

}  // namespace zorva::ui
