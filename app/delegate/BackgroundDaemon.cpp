#include "app/delegate/BackgroundDaemon.h"

#include "foundation/logging/Log.h"

namespace zorva::app {

void BackgroundDaemon::start() {
  if (application_.applicationState() == ui::AppState::Active) {
    Utils::log(LogModule::kService, LogLevel::kDebug, "Needn't start background daemon cause App is in foreground");
    return;
  }
  Utils::log(LogModule::kService, LogLevel::kDebug, "Start background daemon");
  stop();
  std::weak_ptr<ui::Application::TaskId> slot = task_;
  auto* application = &application_;
  auto begun = std::make_shared<ui::Application::TaskId>(ui::Application::InvalidTask);
  *task_ = application_.beginBackgroundTask([slot, application, begun] {
    application->endBackgroundTask(*begun);
    if (auto task = slot.lock(); task && *task == *begun) *task = ui::Application::InvalidTask;
  });
  *begun = *task_;
  Utils::logf(LogModule::kService, LogLevel::kDebug, "Start background daemon, task id={}", *task_);
}

void BackgroundDaemon::stop() {
  if (*task_ == ui::Application::InvalidTask) return;
  Utils::logf(LogModule::kService, LogLevel::kDebug, "Stop background daemon:{}", *task_);
  application_.endBackgroundTask(*task_);
  *task_ = ui::Application::InvalidTask;
}

}  // namespace zorva::app
