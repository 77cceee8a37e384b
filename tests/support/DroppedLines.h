#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/logging/LogTypes.h"
#include "foundation/logging/Logger.h"

namespace zorva::test {

// The trace lines the log's fixed filter drops (DEBUG), caught from the shared logger while the
// object lives, each as "[MODULE:LEVEL] text\n".
class DroppedLines {
 public:
  DroppedLines() : logger_(Logger::shared()) {
    logger_->setDroppedSink([this](std::uint32_t module, std::uint32_t level, std::string_view message) {
      std::lock_guard lock(mutex_);
      lines_.append("[").append(logModuleName(module)).append(":").append(logLevelName(level)).append("] ");
      lines_.append(message).append("\n");
    });
  }
  ~DroppedLines() { logger_->setDroppedSink({}); }
  DroppedLines(const DroppedLines&) = delete;
  DroppedLines& operator=(const DroppedLines&) = delete;

  std::string lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::shared_ptr<Logger> logger_;
  std::mutex mutex_;
  std::string lines_;
};

}  // namespace zorva::test
