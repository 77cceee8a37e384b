#pragma once

// A headless UI on the manual clock: an application with one key window, and a driver.

#include <gtest/gtest.h>

#include <memory>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "tests/support/ui/UiDriver.h"
#include "platform/ui/Window.h"

namespace zorva::ui::test {

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    window = std::make_shared<Window>();
    window->makeKeyAndVisible();
  }
  ~UiFixture() override {
    driver.settle();
    window.reset();
    Application::setShared(nullptr);
  }

  Application& app() { return Application::shared(); }
  void seconds(double s) { driver.advanceSeconds(s); }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::unique_ptr<RunLoop> loop = std::make_unique<RunLoop>(clock);
  Application* application = install(*loop);
  std::shared_ptr<Window> window;
  UiDriver driver{*application, *clock, *loop};

 private:
  static Application* install(RunLoop& runLoop) {
    runLoop.bindToCurrentThread();
    Application::setShared(std::make_unique<Application>(runLoop));
    return &Application::shared();
  }
};

}  // namespace zorva::ui::test
