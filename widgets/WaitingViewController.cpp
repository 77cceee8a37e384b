#include "widgets/WaitingViewController.h"

#include <chrono>

#include "platform/ui/Application.h"

namespace zorva::ui {

namespace {
constexpr double OverlayWidth = 320;
constexpr double OverlayHeight = 460;
constexpr double BoxSide = 140;
}  // namespace

WaitingViewController::WaitingViewController() = default;

WaitingViewController::~WaitingViewController() { dropTimer(); }

void WaitingViewController::loadView() {
  // A dimmed overlay with a dark box holding the spinner over the text.
  auto root = std::make_shared<View>(Rect::make(0, 0, OverlayWidth, OverlayHeight));
  root->setBackgroundColor(Color::rgb(0, 0, 0, 0.3));
  auto box = std::make_shared<View>(
      Rect::make((OverlayWidth - BoxSide) / 2, (OverlayHeight - BoxSide) / 2, BoxSide, BoxSide));
  box->setBackgroundColor(Color::rgb(0, 0, 0, 0.75));
  box->layer().cornerRadius = 8;
  activityIndicator_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
  activityIndicator_->setFrame(Rect::make((BoxSide - 37) / 2, 30, 37, 37));
  textLabel_ = std::make_shared<Label>(Rect::make(5, 85, BoxSide - 10, 40));
  textLabel_->setBackgroundColor(Color::clear());
  textLabel_->setTextColor(Color::white());
  textLabel_->setFont(Font::system(15));
  textLabel_->setTextAlignment(TextAlignment::Center);
  textLabel_->setNumberOfLines(2);
  box->addSubview(activityIndicator_);
  box->addSubview(textLabel_);
  root->addSubview(box);
  setView(root);
}

void WaitingViewController::viewDidLoad() {
  textLabel_->setText(text);
  activityIndicator_->startAnimating();
  dropTimer();
  // A time-out of 0 or less fires at the timer's shortest interval.
  const auto interval = std::chrono::seconds(timeoutInterval > 0 ? timeoutInterval : 0);
  timer_ = ZorvaTimer::scheduledTimerWithTimeInterval(std::chrono::duration_cast<Duration>(interval), {}, false);
  timer_->signalTimeout().connect(this, &WaitingViewController::onTimeout);
}

void WaitingViewController::dropTimer() {
  if (!timer_) return;
  timer_->signalTimeout().disconnect(this, &WaitingViewController::onTimeout);
  timer_->close();
  timer_.reset();
}

void WaitingViewController::onTimeout() {
  // The overlay is off the screen before any slot of the time-out runs.
  dropTimer();
  if (isViewLoaded()) view().removeFromSuperview();
  signalTimeout_.emit();
}

void WaitingViewController::close() {
  dropTimer();
  if (isViewLoaded()) view().removeFromSuperview();
}

}  // namespace zorva::ui
