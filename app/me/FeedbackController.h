#pragma once

// The feedback page: the person writes what they want to say and sends it, with the running
// logs attached when they leave that choice on (the opener chooses where it starts). The report
// goes to the feedback host; the thanks or the failure shows as a toast when the request ends.
// Main thread.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {

class FeedbackController : public ui::ViewController, public SwitchableScreen {
  ZORVA_UI_CLASS(FeedbackController, ViewController)
 public:
  static constexpr const char* kTitle = "意见反馈";
  static constexpr const char* kPlaceholder = "请写下你的意见或遇到的问题";
  static constexpr const char* kEmptyText = "请输入反馈内容";
  static constexpr const char* kLogOn = "附带运行日志：是";
  static constexpr const char* kLogOff = "附带运行日志：否";

  struct Actions {
    // Sends the report (text, attach the logs); the toast at its end is the sender's.
    std::function<void(const std::string&, bool)> upload;
    std::function<void()> pop;
  };

  explicit FeedbackController(Actions actions);

  void setMSelLog(bool attachLog) override;
  bool attachLog() const { return mSelLog_; }

  void loadView() override;
  void onSubmit();
  void onToggleLog();

  ui::TextView& textView() { return *text_; }

 private:
  void showLogChoice();

  Actions actions_;
  bool mSelLog_ = false;
  std::shared_ptr<ui::Label> title_;
  std::shared_ptr<ui::TextView> text_;
  std::shared_ptr<ui::Button> back_, log_, submit_;
};

}  // namespace zorva::app
