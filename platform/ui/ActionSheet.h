#pragma once

// A sheet of buttons sliding up from the bottom. Button indices: the destructive button first
// (when given), then the others in order, then the cancel button last.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/ModalPanel.h"

namespace zorva::ui {

class ActionSheet;
class TabBar;

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void actionSheet(ActionSheet& /*sheet*/, int /*index*/) {}
  virtual void willDismissWithButtonIndex(ActionSheet& /*sheet*/, int /*index*/) {}
  virtual void didDismissWithButtonIndex(ActionSheet& /*sheet*/, int /*index*/) {}
};

class ActionSheet : public ModalPanel {
  ZORVA_UI_CLASS(ActionSheet, ModalPanel)
 public:
  ActionSheet();
  ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::optional<std::string> cancelButtonTitle,
              std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles = {});
  ~ActionSheet() override;

  const std::string& title() const { return title_; }
  std::weak_ptr<ActionSheetDelegate> delegate;
  int actionSheetStyle = 0;

  // addButtonWithTitle appends (after a cancel button given at creation, as the toolkit does).
  int cancelButtonIndex() const { return cancelIndex_; }
  int destructiveButtonIndex() const { return destructiveIndex_; }
  int firstOtherButtonIndex() const;

  void showFromTabBar(TabBar& tabBar);
  void showInView(View& view);
  void dismissWithClickedButtonIndex(int index, bool animated);
  static std::vector<ActionSheet*> visibleSheets();

  void layoutSubviews() override;

 protected:
  void buttonPressed(int index) override;

 private:
  void show();

  std::string title_;
  std::shared_ptr<Label> titleLabel_;
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
};

}  // namespace zorva::ui
