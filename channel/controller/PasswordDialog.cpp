#include "channel/controller/PasswordDialog.h"

#include <algorithm>
#include <chrono>

#include "channel/controller/RoomController.h"
#include "platform/RunLoop.h"
#include "platform/ui/Keyboard.h"

namespace zorva::channel {

void PasswordDialog::make() {
  alert_ = std::make_shared<ui::AlertView>("该频道需要输入密码", "\n\n\n", weak_from_this(), std::string("取消"),
                                           std::vector<std::string>{"进入"});
  alert_->setTag(kAlertTag);
  field_ = std::make_shared<ui::TextField>(ui::Rect{{12, 55}, {260, 25}});
  field_->setTag(kFieldTag);
  field_->setBackgroundColor(ui::Color::white());
  field_->setPlaceholder("请输入频道密码");
  field_->setSecureTextEntry(true);
  alert_->addSubview(field_);
}

void PasswordDialog::show() {
  make();
  alert_->show();
  // The dialog's top left corner is (12, 50). It keeps the toolkit's own size: a box 75 points high
  // cannot hold the title, the field and the two buttons, which would fall outside it and could not
  // be touched. A box that would reach under the keyboard coming up for the password moves up above it.
  auto frame = alert_->frame();
  frame.origin.x = 12;
  frame.origin.y = std::max(20.0, std::min(50.0, ui::ScreenHeight - ui::Keyboard::StandardHeight - frame.size.height - 8));
  alert_->setFrame(frame);
  if (RunLoop* loop = RunLoop::main()) {
    std::weak_ptr<ui::TextField> field = field_;
    loop->performAfter(std::chrono::milliseconds(500), [field] {
      if (auto f = field.lock()) f->becomeFirstResponder();
    });
  }
}

void PasswordDialog::clickedButtonAtIndex(ui::AlertView& alert, int index) {
  if (alert.tag() != kAlertTag) return;
  std::optional<std::string> text;
  if (field_) text = field_->text();
  if (field_) field_->setText("");
  if (auto room = room_.lock()) room->passwordDialogAnswer(index, text);
}

}  // namespace zorva::channel
