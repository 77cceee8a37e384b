#include "app/me/FeedbackController.h"

#include "app/account/PhoneBindingKit.h"
#include "platform/ui/Style.h"

namespace zorva::app {

using namespace ui;

namespace {

// Blanks alone say nothing.
bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

FeedbackController::FeedbackController(Actions actions) : actions_(std::move(actions)) {}

void FeedbackController::setMSelLog(bool attachLog) {
  mSelLog_ = attachLog;
  if (log_) showLogChoice();
}

void FeedbackController::setMReportBadSoc(bool report) {
  mReportBadSoc_ = report;
  if (title_) showPurpose();
}

// A report of a recording has a reason, not feedback, and no logs to attach.
void FeedbackController::showPurpose() {
  title_->setText(mReportBadSoc_ ? kReportTitle : kTitle);
  text_->setPlaceholder(mReportBadSoc_ ? kReportPlaceholder : kPlaceholder);
  log_->setHidden(mReportBadSoc_);
}

void FeedbackController::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 460));
  root->setBackgroundColor(style::color::page);
  title_ = makeLabel({}, kTitle, 18);
  back_ = makeButton({}, "返回");
  back_->addAction([this](Control&) {
    if (actions_.pop) actions_.pop();
  }, ControlEvent::TouchUpInside);
  auto bar = makeTitleBar(title_, back_);
  // In the bar, so that the keyboard never covers it.
  submit_ = makeButton(Rect::make(264, 7, 50, 30), "提交");
  submit_->addAction([this](Control&) { onSubmit(); }, ControlEvent::TouchUpInside);
  bar->addSubview(submit_);
  root->addSubview(bar);

  text_ = std::make_shared<TextView>(Rect::make(15, 60, 290, 140));
  text_->setPlaceholder(kPlaceholder);
  text_->setFont(Font::system(15));
  text_->setBackgroundColor(style::color::surface);
  text_->layer().borderWidth = 1;
  text_->layer().borderColor = style::color::fieldBorder;
  text_->layer().cornerRadius = 6;
  root->addSubview(text_);

  log_ = makeButton(Rect::make(15, 210, 290, 30), kLogOff);
  log_->setTitleColor(style::color::link, ControlState::Normal);
  log_->addAction([this](Control&) { onToggleLog(); }, ControlEvent::TouchUpInside);
  root->addSubview(log_);
  setView(root);
  showLogChoice();
  showPurpose();
}

void FeedbackController::showLogChoice() { log_->setTitle(mSelLog_ ? kLogOn : kLogOff, ControlState::Normal); }

void FeedbackController::onToggleLog() { setMSelLog(!mSelLog_); }

void FeedbackController::onSubmit() {
  const auto text = text_->text();
  if (blank(text)) {
    warn(mReportBadSoc_ ? kEmptyReason : kEmptyText);
    return;
  }
  text_->resignFirstResponder();
  if (mReportBadSoc_) {
    if (actions_.reportRecording) actions_.reportRecording(mRecordingId_, text);
  } else if (actions_.upload) {
    actions_.upload(text, mSelLog_);
  }
  if (actions_.pop) actions_.pop();
}

}  // namespace zorva::app
