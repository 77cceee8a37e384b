#pragma once

// The wait overlay: a spinner and a text laid over the current screen while some work runs. When
// the work takes longer than timeoutInterval seconds the overlay takes itself off the screen and
// emits signalTimeout; close() (the work finished in time) takes it off without a signal.

#include <memory>
#include <string>

#include "foundation/signals/Signal.h"
#include "foundation/signals/ZorvaTimer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace zorva::ui {

class SignalWaitingViewTimeout : public SignalKind<SignalWaitingViewTimeout> {
 public:
  using SignalKind::SignalKind;
  static void emitDefault() { defaultInstance().emit(); }
};

class WaitingViewController : public ViewController {
  ZORVA_UI_CLASS(WaitingViewController, ViewController)
 public:
  WaitingViewController();
  ~WaitingViewController() override;

  // Set before the view loads.
  std::string text;
  int timeoutInterval = 0;
  SignalWaitingViewTimeout& signalTimeout() { return signalTimeout_; }

  ActivityIndicatorView* activityIndicator() const { return activityIndicator_.get(); }
  Label* textLabel() const { return textLabel_.get(); }
  bool timerRunning() const { return timer_ != nullptr; }

  void loadView() override;
  void viewDidLoad() override;
  // The work finished in time: the overlay goes without a signal.
  void close();
  void onTimeout();

 private:
  void dropTimer();
  SignalWaitingViewTimeout signalTimeout_{"signalTimeout"};
  std::shared_ptr<ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<ZorvaTimer> timer_;
};

}  // namespace zorva::ui
