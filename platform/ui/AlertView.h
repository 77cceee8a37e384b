#pragma once

// A modal alert box in its own window above the others. Button indices: the cancel button is 0
// when there is one, then the other buttons in the order given or added. The box is a view:
// screens may add their own subviews to it (a text field below the message, a view over the body).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/ModalPanel.h"

namespace zorva::ui {

class AlertView;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void clickedButtonAtIndex(AlertView& /*alert*/, int /*index*/) {}
  virtual void willDismissWithButtonIndex(AlertView& /*alert*/, int /*index*/) {}
  virtual void didDismissWithButtonIndex(AlertView& /*alert*/, int /*index*/) {}
  virtual void alertViewCancel(AlertView& /*alert*/) {}
};

class AlertView : public ModalPanel {
  ZORVA_UI_CLASS(AlertView, ModalPanel)
 public:
  static constexpr double Width = 284;
  AlertView();
  AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
            std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
  ~AlertView() override;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::string& message() const { return message_; }
  void setMessage(std::string message);
  std::weak_ptr<AlertViewDelegate> delegate;

  int cancelButtonIndex() const { return cancelIndex_; }
  int firstOtherButtonIndex() const;
  Label& titleLabel() { return *titleLabel_; }
  Label& bodyTextLabel() { return *bodyLabel_; }

  // Lays the box out and shows it in an alert-level window; the alert keeps itself alive until dismissed.
  void show();
  // Tells the delegate clicked (when a button was pressed), will- and did-dismiss, and closes the window.
  void dismissWithClickedButtonIndex(int index, bool animated);
  // The alerts shown now, oldest first.
  static std::vector<AlertView*> visibleAlerts();

  void layoutSubviews() override;
  void drawContent(Canvas& canvas) const override;

 protected:
  void buttonPressed(int index) override;

 private:
  std::string title_;
  std::string message_;
  int cancelIndex_ = -1;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> bodyLabel_;
};

}  // namespace zorva::ui
