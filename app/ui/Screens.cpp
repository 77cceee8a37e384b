#include "app/ui/Screens.h"

#include <asio/signal_set.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <system_error>

#include "app/ClientStart.h"
#include "app/account/LoginScreens.h"
#include "app/ui/ChatScreens.h"
#include "app/ui/GroupScreens.h"
#include "app/ui/AccountMoreScreens.h"
#include "app/ui/CallScreens.h"
#include "app/ui/RoomScreens.h"
#include "app/ui/DirectoryScreens.h"
#include "app/ui/DemoScreen.h"
#include "app/ui/EscapeKey.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MainWindowAppPort.h"
#include "app/ui/RecordingScreens.h"
#include "app/ui/StandInScreens.h"
#include "app/ui/TabViewController.h"
#include "app/ui/ScrollingDemoScreens.h"
#include "app/ui/BuddyListScreens.h"
#include "app/ui/FriendSearchScreens.h"
#include "app/ui/ImViewScreens.h"
#include "app/ui/WidgetScreens.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/QtSession.h"
#include "platform/ui/qt/Renderer.h"
#include "platform/ui/qt/WindowHost.h"

namespace zorva::app {

const std::vector<NamedScreen>& namedScreens() {
  static const std::vector<NamedScreen> screens = [] {
    std::vector<NamedScreen> all{{"demo", [] { return makeDemoScreen(); }}};
    for (auto& screen : scrollingDemoScreens()) all.push_back(std::move(screen));
    for (auto& screen : widgetScreens()) all.push_back(std::move(screen));
    for (auto& screen : imViewScreens()) all.push_back(std::move(screen));
    for (auto& screen : buddyListScreens()) all.push_back(std::move(screen));
    for (auto& screen : friendSearchScreens()) all.push_back(std::move(screen));
    for (auto& screen : accountMoreScreens()) all.push_back(std::move(screen));
    for (auto& screen : loginScreens()) all.push_back(std::move(screen));
    for (auto& screen : callScreens()) all.push_back(std::move(screen));
    for (auto& screen : recordingScreens()) all.push_back(std::move(screen));
    for (auto& screen : roomScreens()) all.push_back(std::move(screen));
    for (auto& screen : directoryScreens()) all.push_back(std::move(screen));
    return all;
  }();
  return screens;
}

namespace {

void installApplication(RunLoop& loop) {
  if (!ui::Application::hasShared() || &ui::Application::shared().runLoop() != &loop) {
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
  }
}

}  // namespace

namespace {

// One picture of the screen as it stands now; false when it could not be written.
bool savePicture(ui::Application& application, RunLoop& loop, const std::filesystem::path& folder,
                 const std::string& name, double scale) {
  loop.runUntilIdle();
  ui::Canvas canvas;
  ui::recordScreen(application, canvas, loop.clock()->now());
  const auto picture = ui::renderCanvas(canvas, ui::Size{ui::ScreenWidth, ui::ScreenHeight}, scale);
  const auto path = folder / (name + ".png");
  if (!picture.savePng(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

std::string badgeText(const TabViewController& tabs, int index) {
  const auto& badge = tabs.viewControllers().at(static_cast<std::size_t>(index))->tabBarItem().badgeValue;
  return badge ? *badge : "-";
}

// The home tabs after a guest login, then each stand-in screen pushed on its own.
int drawClientScreens(ui::Application& application, RunLoop& loop, const std::filesystem::path& folder,
                      double scale, const ServiceAddress& service) {
  ClientStart client(loop, ClientStart::Options{service, {}, nullptr, true});
  if (!client.start()) return 1;
  if (!client.waitForLogin(std::chrono::seconds(10))) {
    std::fprintf(stderr, "the login to %s:%u was not answered\n", service.address.c_str(),
                 static_cast<unsigned>(service.port));
    return 1;
  }
  auto& window = client.window();
  auto& tabs = *window.tabController();
  std::printf("signed in as %s; tab badges: %s, %s, %s\n", client.delegate().loginUserName().value_or("?").c_str(),
              badgeText(tabs, 0).c_str(), badgeText(tabs, 1).c_str(), badgeText(tabs, 2).c_str());
  int failures = 0;
  // A fresh home starts with the first-run guide over the tabs: that is one picture; the tabs'
  // pictures show them without it.
  if (!savePicture(application, loop, folder, "home-first-run-guide", scale)) ++failures;
  client.windowPort().dismissFirstRunGuide();
  const std::pair<int, const char*> homeTabs[] = {
      {TabViewController::kChannelTab, "home-channels"},
      {TabViewController::kFriendTab, "home-buddies"},
      {TabViewController::kSelfSettingTab, "home-me"},
  };
  for (const auto& [index, name] : homeTabs) {
    tabs.setSelectedIndex(index);
    if (!savePicture(application, loop, folder, name, scale)) ++failures;
  }
  tabs.setSelectedIndex(TabViewController::kChannelTab);
  failures += drawChatScreens(window, loop, [&](const std::string& name) {
    return savePicture(application, loop, folder, name, scale);
  });
  failures += drawGroupScreens(window, loop, [&](const std::string& name) {
    return savePicture(application, loop, folder, name, scale);
  });
  failures += drawRecordingsPages(window, loop, [&](const std::string& name) {
    return savePicture(application, loop, folder, name, scale);
  });
  for (const auto& className : window.screens().classNames()) {
    auto screen = window.screens().make(className, ScreenInit{className, {}, {}, false});
    if (!dynamic_cast<StandInScreen*>(screen.get())) continue;  // built already, or a tab
    window.pushView(screen, false);
    if (!savePicture(application, loop, folder, "standin-" + className, scale)) ++failures;
    window.popView(false);
  }
  return failures;
}

}  // namespace

int drawScreens(RunLoop& loop, const std::filesystem::path& folder, double scale, const ServiceAddress& service) {
  std::string error;
  auto session = ui::QtSession::start("offscreen", error);
  if (!session) {
    std::fprintf(stderr, "cannot start Qt's offscreen platform: %s\n", error.c_str());
    return 1;
  }
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) {
    std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), made.message().c_str());
    return 1;
  }
  installApplication(loop);
  auto& application = ui::Application::shared();
  int failures = 0;
  // A picture shows where the screen's animations end.
  application.animator().setAnimationsEnabled(false);
  for (const auto& screen : namedScreens()) {
    auto window = screen.build();
    window->makeKeyAndVisible();
    if (!savePicture(application, loop, folder, screen.name, scale)) ++failures;
    window->setVisible(false);
    application.forgetWindow(window.get());
  }
  failures += drawClientScreens(application, loop, folder, scale, service);
  application.animator().setAnimationsEnabled(true);
  ui::Application::setShared(nullptr);
  return failures == 0 ? 0 : 1;
}

std::unique_ptr<ClientStart> startWindowClient(RunLoop& loop, WindowClientOptions options) {
  ClientStart::Options start{options.service, {}, nullptr, true};
  start.voiceNotes = true;
  start.voice = true;  // calls
  start.soundDevice = options.soundDevice;
  start.settings.quit = std::move(options.quit);
  auto client = std::make_unique<ClientStart>(loop, std::move(start));
  if (!client->start()) return nullptr;
  if (options.openLogin) client->windowPort().openLoginScreen(false);
  return client;
}

int runWindow(RunLoop& loop, const std::string& platform, double scale, const WindowClientOptions& clientOptions) {
  const ServiceAddress& service = clientOptions.service;
  std::string error;
  auto session = ui::QtSession::start(platform, error);
  if (!session) {
    std::fprintf(stderr, "cannot show the window: %s\n%s\n", error.c_str(), kWaysWithoutDisplay);
    return 1;
  }
  if (!session->joinRunLoop(loop, error)) {
    std::fprintf(stderr, "cannot show the window: %s\n", error.c_str());
    return 1;
  }
  installApplication(loop);
  auto& application = ui::Application::shared();
  int status = 0;
  {
    // The host first: the client launches while the window is not yet up (inactive), and becomes
    // active when the window is shown and focused.
    ui::WindowHost host(*session, application, scale);
    WindowClientOptions options = clientOptions;
    options.quit = [&loop] { loop.stop(); };
    auto client = startWindowClient(loop, std::move(options));
    if (!client) {
      status = 1;
    } else {
      application.iconBadgeSink = [&host](int badge) {
        host.setTitle(badge > 0 ? "zorva (" + std::to_string(badge) + ")" : "zorva");
      };
      host.setCloseHandler([&loop] { loop.stop(); });
      host.setKeyHandler(&ui::handleKeyInput);
      host.setEscapeHandler([&application] { goBackOnEscape(application); });
      // Ctrl+C or a polite kill ends the client as closing the window does: through its termination.
      asio::signal_set stopSignals(loop.io(), SIGINT, SIGTERM);
      stopSignals.async_wait([&loop](const std::error_code& error, int) {
        if (!error) loop.stop();
      });
      host.show();
      std::printf("window shown on the %s platform at scale %g; signing in to %s:%u\n",
                  session->platformName().c_str(), scale, service.address.c_str(), static_cast<unsigned>(service.port));
      std::fflush(stdout);
      loop.run();
      stopSignals.cancel();
      application.iconBadgeSink = nullptr;
    }
  }
  ui::Application::setShared(nullptr);
  session->leaveRunLoop();
  return status;
}

}  // namespace zorva::app
