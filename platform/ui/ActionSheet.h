#pragma once

// A sheet of buttons sliding up from the bottom. Button indices: the destructive button first
// (when given), then the others in order, then the cancel button last.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace zorva::ui {

class ActionSheet;
class Button;
class TabBar;
class Window;

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void clickedButtonAtIndex(ActionSheet& /*sheet*/, int /*index*/) {}
  virtual void willDismissWithButtonIndex(ActionSheet& /*sheet*/, int /*index*/) {}
  virtual void didDismissWithButtonIndex(ActionSheet& /*sheet*/, int /*index*/) {}
};

class ActionSheet : public View {
  ZORVA_UI_CLASS(ActionSheet, View)
 public:
  ActionSheet();
  ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::optional<std::string> cancelButtonTitle,
              std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles = {});
  ~ActionSheet() override;

  const std::string& title() const { return title_; }
  std::weak_ptr<ActionSheetDelegate> delegate;
  int actionSheetStyle = 0;

  // Appends a button (after a cancel button given at creation, as the toolkit does); its index.
  int addButtonWithTitle(std::string title);
  void setCancelButtonIndex(int index) { cancelIndex_ = index; }
  void setDestructiveButtonIndex(int index) { destructiveIndex_ = index; }
  int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  int destructiveButtonIndex() const { return destructiveIndex_; }
  int firstOtherButtonIndex() const;
  Button* buttonAtIndex(int index) const;

  void showFromTabBar(TabBar& tabBar);
  void showInView(View& view);
  bool isVisible() const { return visible_; }
  void dismissWithClickedButtonIndex(int index, bool animated);
  static std::vector<ActionSheet*> visibleSheets();

  void layoutSubviews() override;

 private:
  void build();
  void present(Window* over);

  std::string title_;
  std::vector<std::string> buttonTitles_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::shared_ptr<Label> titleLabel_;
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
  std::shared_ptr<Window> window_;
  std::shared_ptr<ActionSheet> self_;
  bool visible_ = false;
  // Lets the buttons' actions know the box still exists (they are made in the constructor).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorva::ui
