#pragma once
// The password dialog of a protected sub-channel on the toolkit's alert view: title "该频道需要输入
// 密码", a secure text field (tag 2012) below the title, "取消" and "进入". Its answer goes to the room
// controller's passwordDialogAnswer; the text typed stays in the field and the controller, never in
// a log.
#include <cstdint>
#include <memory>

#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"

namespace zorva::channel {

class RoomController;

class PasswordDialog : public ui::AlertViewDelegate, public std::enable_shared_from_this<PasswordDialog> {
 public:
  static constexpr int kAlertTag = 2011;
  static constexpr int kFieldTag = 2012;

  explicit PasswordDialog(std::weak_ptr<RoomController> room) : room_(std::move(room)) {}
  // Builds the alert and its field (not shown yet).
  void make();
  // Makes and shows the dialog (the field takes the focus half a second later).
  void show();
  void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
  ui::AlertView* alert() const { return alert_.get(); }
  ui::TextField* field() const { return field_.get(); }

 private:
  std::weak_ptr<RoomController> room_;
  std::shared_ptr<ui::AlertView> alert_;
  std::shared_ptr<ui::TextField> field_;
};

}  // namespace zorva::channel
