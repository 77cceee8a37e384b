#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Application.h"

namespace zorva::app {

// The one background task that keeps a reconnecting client running for a while after it left the
// foreground. Starting again ends the running task first, so at most one exists; the platform's
// expiry ends it too. Main thread only.
class BackgroundDaemon {
 public:
  explicit BackgroundDaemon(ui::Application& application) : application_(application) {}
  ~BackgroundDaemon() = default;
  BackgroundDaemon(const BackgroundDaemon&) = delete;
  BackgroundDaemon& operator=(const BackgroundDaemon&) = delete;

  // Nothing while the application is active.
  void start();
  void stop();
  ui::Application::TaskId task() const { return *task_; }

 private:
  ui::Application& application_;
  // Shared with the expiry handler, which may outlive this object inside the application.
  std::shared_ptr<ui::Application::TaskId> task_ = std::make_shared<ui::Application::TaskId>(ui::Application::InvalidTask);
};

}  // namespace zorva::app
