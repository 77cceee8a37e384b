#pragma once

// What alerts and action sheets share: a row of titled buttons by index, and being shown in a
// window of their own above the others, which keeps the panel alive until it is dismissed.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace zorva::ui {

class Button;
class Window;

class ModalPanel : public View {
  ZORVA_UI_CLASS(ModalPanel, View)
 public:
  ~ModalPanel() override;

  // The index of the new button.
  int addButtonWithTitle(std::string title);
  int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
  // Empty for an index out of range.
  std::string buttonTitleAtIndex(int index) const;
  Button* buttonAtIndex(int index) const;
  bool isVisible() const { return visible_; }
  // Lets go of every shown panel and its window without telling anyone (the application is
  // going away); a shown panel otherwise keeps itself alive until dismissed.
  static void releaseAll();

 protected:
  ModalPanel() = default;
  // A button was pressed while the panel is shown.
  virtual void buttonPressed(int index) = 0;
  const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
  // Lays the panel out and shows it in its own alert-level window.
  void present();
  // Closes the window: at once, or after `changes` animated for `seconds`; then `done`.
  // False when the panel was not shown.
  bool close(bool animated, double seconds, const std::function<void()>& changes, std::function<void()> done);

 private:
  void rebuildButtons();
  std::vector<std::string> buttonTitles_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<ModalPanel> self_;
  bool visible_ = false;
  // Lets the buttons' actions know the panel still exists (they may be made in a constructor).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorva::ui
