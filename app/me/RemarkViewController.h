#pragma once

// The remark editor, opened from a buddy's profile: one line with the buddy's remark. When the
// editing ends or the person goes back, a remark of more than 20 UTF-16 units is refused with a
// warning; a text equal to the stored remark sends nothing; any other text (an empty one clears
// the remark) goes into the shown record, to the service, and into the buddy's stored row at once,
// without waiting for the answer. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
class DBCenter;
class DBTUser_UI;
class ImBiz;
}  // namespace zorva

namespace zorva::app {

class RemarkViewController : public ui::ViewController,
                             public ui::TextFieldDelegate,
                             public SwitchableScreen {
  ZORVA_UI_CLASS(RemarkViewController, ViewController)
 public:
  static constexpr const char* kTitle = "修改备注";
  static constexpr const char* kPlaceholder = "请输入备注";
  static constexpr const char* kTooLong = "备注超长，需20字以内";
  static constexpr int kRemarkLimit = 20;

  struct Services {
    std::shared_ptr<ImBiz> biz;
    std::function<std::shared_ptr<DBCenter>()> store;
    // The record of the user that the interface shows, when it holds one.
    std::function<std::shared_ptr<DBTUser_UI>(std::int32_t)> shownUser;
    std::function<SwitchViewPort*()> facade;
  };

  explicit RemarkViewController(Services services);

  void setUid(std::int32_t uid) override;
  std::int32_t uid() const { return uid_; }

  void loadView() override;
  void textFieldDidEndEditing(ui::TextField& field) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  void onBack();

  ui::TextField& field() { return *field_; }

 private:
  // Sends the edited remark when it is new. False when it is refused as too long.
  bool commit();
  std::string storedRemark() const;

  Services services_;
  std::int32_t uid_ = 0;
  bool refused_ = false;  // the last commit found the remark too long
  std::shared_ptr<ui::TextField> field_;
};

}  // namespace zorva::app
