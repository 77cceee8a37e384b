#pragma once

// The client as the program runs it: the messaging core over a link to the service, the main
// window with the home tabs, their listener and kick-off prompt, and the application delegate,
// whose launch opens the saved account or the guest and starts the login. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ServiceAddress.h"
#include "app/delegate/AppDelegate.h"
#include "service/link/LinkSettings.h"

namespace zorva {
class HttpStatisticUtil;
class UserDefaults;
class ImBiz;
class ImBizNetBridge;
class RunLoop;
}  // namespace zorva
namespace zorva::channel {
class PhoneCallService;
}

namespace zorva::app {

class MainWindowAppPort;

class MainWindow;
class VoiceStartup;
class TabViewListener;
class VoiceStartup;

class ClientStart {
 public:
  struct Options {
    ServiceAddress service;
    AppDelegateSettings settings;
    // The shared reporter when empty.
    std::shared_ptr<HttpStatisticUtil> statistics;
    // Tests that keep the process-wide ports (statistics, push, toasts) untouched turn this off.
    bool installPorts = true;
    // Starts the media engine for calls (the window; the default sound device).
    bool voice = false;
    // The window's chats record and play voice notes through the sound device.
    bool voiceNotes = false;
    // The sound device of calls and voice notes: "" (the sound server, else the null device),
    // "pulse", "null" or "file".
    std::string soundDevice{};
    // The carrier's gateway: the service link also races links through it, and the media links
    // follow the service link through it (none: every link connects directly).
    std::optional<GatewayAddress> gateway{};
    // The name looked up before the service's address is tried; the setting "ServiceHostName" when
    // not given (empty: nothing is looked up).
    std::optional<std::string> serviceHostName{};
  };

  // The link's settings for the options: the service's address and port, the gateway, and the
  // host name to look up.
  static LinkSettings linkSettingsFor(const Options& options, const UserDefaults& defaults);

  ClientStart(RunLoop& loop, Options options);
  // Sends the application to the background and ends it as the platform would, then signs out.
  ~ClientStart();
  ClientStart(const ClientStart&) = delete;
  ClientStart& operator=(const ClientStart&) = delete;

  // Builds the client and runs the launch.
  bool start();
  // Runs the loop until the login has been answered and the client's queue has handled what it
  // holds, or the time-out passes; true when signed in.
  bool waitForLogin(std::chrono::milliseconds timeout);

  MainWindow& window() { return *window_; }
  ImBiz& biz() { return *biz_; }
  AppDelegate& delegate() { return *delegate_; }
  MainWindowAppPort& windowPort() { return *windowPort_; }
  // The sound device and media engine (null before start, without voice, or when they failed).
  VoiceStartup* voice() { return voice_.get(); }

 private:
  void installRecordingScreens();

  RunLoop& loop_;
  Options options_;
  std::shared_ptr<ImBiz> biz_;
  std::shared_ptr<channel::PhoneCallService> calls_;
  std::shared_ptr<ImBizNetBridge> bridge_;
  std::shared_ptr<MainWindow> window_;
  std::shared_ptr<MainWindowAppPort> windowPort_;
  std::shared_ptr<AppDelegate> delegate_;
  std::shared_ptr<TabViewListener> listener_;
  // The sound device and media engine of calls and voice notes (the window only).
  std::shared_ptr<VoiceStartup> voice_;
};

}  // namespace zorva::app
