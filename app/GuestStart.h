#pragma once

// The client's start without a saved account: the guest's database, the messaging core over a
// link to the service, the main window with the home tabs and their listener, and a guest login.
// Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zorva {
class ImBiz;
class ImBizNetBridge;
class RunLoop;
}  // namespace zorva

namespace zorva::app {

class KickOffPrompt;
class MainWindow;
class TabViewListener;
class UserInfoRegistry;

struct ServiceAddress {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;
};

class GuestStart {
 public:
  // The guest's name in the buddy tab.
  static constexpr const char* kGuestName = "在线好友";

  GuestStart(RunLoop& loop, ServiceAddress service);
  ~GuestStart();
  GuestStart(const GuestStart&) = delete;
  GuestStart& operator=(const GuestStart&) = delete;

  // Opens the guest's database, shows the window with the home tabs and starts the guest login.
  // False (with the reason logged) when the database cannot be opened.
  bool start();
  // Runs the loop until the guest login has been answered and the service's first notices have
  // been handled, or the time-out passes; true when signed in.
  bool waitForLogin(std::chrono::milliseconds timeout);

  MainWindow& window() { return *window_; }
  ImBiz& biz() { return *biz_; }
  // What "退出" in the kick-off prompt does (the program stops its loop).
  std::function<void()> quit;

 private:
  RunLoop& loop_;
  ServiceAddress service_;
  std::shared_ptr<ImBiz> biz_;
  std::shared_ptr<ImBizNetBridge> bridge_;
  std::unique_ptr<UserInfoRegistry> user_;
  std::shared_ptr<MainWindow> window_;
  std::shared_ptr<TabViewListener> listener_;
};

}  // namespace zorva::app
