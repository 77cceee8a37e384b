#pragma once

// The first-run guide laid over the tab bar when no account is stored: log in, or try the client
// as a guest. Main thread.

#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

namespace zorva::app {

class UserGuildController : public ui::ViewController {
  ZORVA_UI_CLASS(UserGuildController, ViewController)
 public:
  // switchToLoginView: with the mode.
  explicit UserGuildController(std::function<void(int mode)> openLogin);

  void onLogin();
  void onHaveTry();
  // Called once the person has left the guide by trying the client as a guest (the log-in button
  // opens the login screen itself): the program's start that asked for the login screen opens it
  // then.
  void setOnTried(std::function<void()> tried) { tried_ = std::move(tried); }

  void loadView() override;
  void viewDidLoad() override;

  ui::Button& loginButton() { return *mLoginBtn_; }
  ui::Button& tryButton() { return *try_; }

 private:
  std::function<void(int)> openLogin_;
  std::function<void()> tried_;
  std::shared_ptr<ui::Button> mLoginBtn_, try_;
};

}  // namespace zorva::app
