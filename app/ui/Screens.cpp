#include "app/ui/Screens.h"

#include <cstdio>
#include <system_error>

#include "app/account/LoginScreens.h"
#include "app/ui/DemoScreen.h"
#include "app/ui/ScrollingDemoScreens.h"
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
    for (auto& screen : loginScreens()) all.push_back(std::move(screen));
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

int drawScreens(RunLoop& loop, const std::filesystem::path& folder, double scale) {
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
  for (const auto& screen : namedScreens()) {
    // A picture shows where the screen's animations end.
    application.animator().setAnimationsEnabled(false);
    auto window = screen.build();
    application.animator().setAnimationsEnabled(true);
    window->makeKeyAndVisible();
    loop.runUntilIdle();
    ui::Canvas canvas;
    ui::recordScreen(application, canvas, loop.clock()->now());
    const auto picture = ui::renderCanvas(canvas, ui::Size{ui::ScreenWidth, ui::ScreenHeight}, scale);
    const auto path = folder / (screen.name + ".png");
    if (picture.savePng(path)) {
      std::printf("%s\n", path.c_str());
    } else {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ++failures;
    }
    window->setVisible(false);
    application.forgetWindow(window.get());
  }
  ui::Application::setShared(nullptr);
  return failures == 0 ? 0 : 1;
}

int runWindow(RunLoop& loop, const std::string& platform, double scale) {
  std::string error;
  auto session = ui::QtSession::start(platform, error);
  if (!session) {
    std::fprintf(stderr,
                 "cannot show the window: %s\n"
                 "without a display: --platform vnc:port=5900 serves the window on 127.0.0.1, --screens <folder>\n"
                 "draws the screens to PNG files, and no option at all signs in and reports\n",
                 error.c_str());
    return 1;
  }
  if (!session->joinRunLoop(loop, error)) {
    std::fprintf(stderr, "cannot show the window: %s\n", error.c_str());
    return 1;
  }
  installApplication(loop);
  auto& application = ui::Application::shared();
  auto window = makeDemoScreen([](int taps) {
    std::printf("demo: button tapped (%d)\n", taps);
    std::fflush(stdout);
  });
  window->makeKeyAndVisible();
  {
    ui::WindowHost host(*session, application, scale);
    application.iconBadgeSink = [&host](int badge) {
      host.setTitle(badge > 0 ? "zorva (" + std::to_string(badge) + ")" : "zorva");
    };
    host.setCloseHandler([&loop] { loop.stop(); });
    host.setKeyHandler(&ui::handleKeyInput);
    host.show();
    std::printf("window shown on the %s platform at scale %g\n", session->platformName().c_str(), scale);
    std::fflush(stdout);
    loop.run();
    application.iconBadgeSink = nullptr;
  }
  window.reset();
  ui::Application::setShared(nullptr);
  session->leaveRunLoop();
  return 0;
}

}  // namespace zorva::app
