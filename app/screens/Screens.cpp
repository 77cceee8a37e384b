#include "app/screens/Screens.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "app/ClientStart.h"
#include "app/screens/LoginScreens.h"
#include "app/screens/ChatScreens.h"
#include "app/screens/GroupScreens.h"
#include "app/screens/AccountMoreScreens.h"
#include "app/screens/CallScreens.h"
#include "app/screens/RoomScreens.h"
#include "app/screens/DirectoryScreens.h"
#include "app/screens/DemoScreen.h"
#include "app/screens/MeScreens.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MainWindowAppPort.h"
#include "app/screens/RecordingScreens.h"
#include "app/ui/TabViewController.h"
#include "app/screens/ScrollingDemoScreens.h"
#include "app/screens/BuddyListScreens.h"
#include "app/screens/FriendSearchScreens.h"
#include "app/screens/ImViewScreens.h"
#include "app/screens/WidgetScreens.h"
#include "platform/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/QtSession.h"
#include "platform/ui/qt/Renderer.h"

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
    for (auto& screen : meScreens()) all.push_back(std::move(screen));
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
                 const std::string& name, double scale, const ScreensReport& report) {
  loop.runUntilIdle();
  ui::Canvas canvas;
  ui::recordScreen(application, canvas, loop.clock()->now());
  const auto picture = ui::renderCanvas(canvas, ui::Size{ui::ScreenWidth, ui::ScreenHeight}, scale);
  const auto path = folder / (name + ".png");
  if (!picture.savePng(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  report(path.string());
  return true;
}

std::string badgeText(const TabViewController& tabs, int index) {
  const auto& badge = tabs.viewControllers().at(static_cast<std::size_t>(index))->tabBarItem().badgeValue;
  return badge ? *badge : "-";
}

// The home tabs after a guest login, then the chat, group and recordings screens.
int drawClientScreens(ui::Application& application, RunLoop& loop, const std::filesystem::path& folder,
                      double scale, const ServiceAddress& service, const ScreensReport& report,
                      const std::function<bool()>& loginToldAll) {
  ClientStart client(loop, ClientStart::Options{service, {}, nullptr, true});
  if (!client.start()) return 1;
  // The bound only ends a run whose login is never answered: a loaded machine takes many seconds.
  if (!client.waitForLogin(std::chrono::seconds(60))) {
    std::fprintf(stderr, "the login to %s:%u was not answered\n", service.address.c_str(),
                 static_cast<unsigned>(service.port));
    return 1;
  }
  // What the service tells a moment after the login (a group's notices) counts on the badges too:
  // they are read once the client holds it and has told the screens of all it handled.
  const auto& queue = client.biz().taskQueue();
  if (!loop.runUntil(loginToldAll, std::chrono::seconds(60)) ||
      !loop.runUntil([&] { return queue.operationCount() == 0; }, std::chrono::seconds(60))) {
    std::fprintf(stderr, "what the service tells after the login did not arrive\n");
    return 1;
  }
  loop.runUntilIdle();
  auto& window = client.window();
  auto& tabs = *window.tabController();
  report("signed in as " + client.delegate().loginUserName().value_or("?") + "; tab badges: " + badgeText(tabs, 0) + ", " +
         badgeText(tabs, 1) + ", " + badgeText(tabs, 2));
  int failures = 0;
  // A fresh home starts with the first-run guide over the tabs: that is one picture; the tabs'
  // pictures show them without it.
  if (!savePicture(application, loop, folder, "home-first-run-guide", scale, report)) ++failures;
  client.windowPort().dismissFirstRunGuide();
  const std::pair<int, const char*> homeTabs[] = {
      {TabViewController::kChannelTab, "home-channels"},
      {TabViewController::kFriendTab, "home-buddies"},
      {TabViewController::kSelfSettingTab, "home-me"},
  };
  for (const auto& [index, name] : homeTabs) {
    tabs.setSelectedIndex(index);
    if (!savePicture(application, loop, folder, name, scale, report)) ++failures;
  }
  tabs.setSelectedIndex(TabViewController::kChannelTab);
  failures += drawChatScreens(window, loop, [&](const std::string& name) {
    return savePicture(application, loop, folder, name, scale, report);
  });
  failures += drawGroupScreens(window, loop, [&](const std::string& name) {
    return savePicture(application, loop, folder, name, scale, report);
  });
  failures += drawRecordingsPages(window, loop, [&](const std::string& name) {
    return savePicture(application, loop, folder, name, scale, report);
  });
  return failures;
}

}  // namespace

int drawScreens(RunLoop& loop, const std::filesystem::path& folder, double scale, const ServiceAddress& service,
                const ScreensReport& report, const std::function<bool()>& loginToldAll) {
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
    if (!savePicture(application, loop, folder, screen.name, scale, report)) ++failures;
    // A sheet the picture opened goes with it, as the cancel button takes it away.
    for (auto* sheet : ui::ActionSheet::visibleSheets()) sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    window->setVisible(false);
    application.forgetWindow(window.get());
  }
  failures += drawClientScreens(application, loop, folder, scale, service, report, loginToldAll);
  application.animator().setAnimationsEnabled(true);
  ui::Application::setShared(nullptr);
  return failures == 0 ? 0 : 1;
}

}  // namespace zorva::app
