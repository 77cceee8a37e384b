#pragma once

// The feedback page: the person writes what they want to say and sends it, with the running
// logs attached when they leave that choice on (the opener chooses where it starts). The report
// goes to the feedback host; the thanks or the failure shows as a toast when the request ends.
// Opened to report a recording, it asks for the reason instead and sends it to the recordings
// service as a report of that recording (the service's answer is the toast). Main thread.

#include <cstdint>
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
  static constexpr const char* kReportTitle = "举报录音";
  static constexpr const char* kReportPlaceholder = "请写下举报的理由";
  static constexpr const char* kEmptyReason = "请输入举报理由";

  struct Actions {
    // Sends the report (text, attach the logs); the toast at its end is the sender's.
    std::function<void(const std::string&, bool)> upload;
    std::function<void()> pop;
    // Reports a recording (its id, the reason); the toast at its end is the service's answer.
    std::function<void(std::int64_t, const std::string&)> reportRecording;
  };

  explicit FeedbackController(Actions actions);

  void setMSelLog(bool attachLog) override;
  bool attachLog() const { return mSelLog_; }
  void setMReportBadSoc(bool report) override;
  void setMRecordingId(std::int64_t recordingId) override { mRecordingId_ = recordingId; }
  bool reportsRecording() const { return mReportBadSoc_; }

  void loadView() override;
  void onSubmit();
  void onToggleLog();

  ui::TextView& textView() { return *text_; }

 private:
  void showLogChoice();
  void showPurpose();

  Actions actions_;
  bool mSelLog_ = false;
  bool mReportBadSoc_ = false;
  std::int64_t mRecordingId_ = 0;
  std::shared_ptr<ui::Label> title_;
  std::shared_ptr<ui::TextView> text_;
  std::shared_ptr<ui::Button> back_, log_, submit_;
};

}  // namespace zorva::app
