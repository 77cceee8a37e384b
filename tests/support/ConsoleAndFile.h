#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/logging/Logger.h"
#include "platform/Files.h"

namespace zorva::test {

// The shared logger's console lines and its file, kept apart (a trace meant for the console must not
// reach the file that travels with feedback uploads). Installed for the object's life.
class ConsoleAndFile {
 public:
  explicit ConsoleAndFile(std::filesystem::path folder) : folder_(std::move(folder)), previous_(Logger::shared()) {
    std::filesystem::create_directories(folder_);
    Logger::setShared(std::make_shared<Logger>(folder_, Clock::system(), [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      // The fresh folder is a new installation, whose first line reports the failed move of the
      // missing day file (the logger's own tests read that line); the traces a test reads start after it.
      if (line.rfind("Unable to move file:", 0) == 0) return;
      if (line.find('[') == std::string_view::npos) traces_.append(line);
    }));
  }
  ~ConsoleAndFile() { Logger::setShared(previous_); }
  ConsoleAndFile(const ConsoleAndFile&) = delete;
  ConsoleAndFile& operator=(const ConsoleAndFile&) = delete;

  // The console-only traces written so far, each ended by a line feed (the log's own lines, which the
  // console echoes with their "[MODULE:LEVEL]" tag, left out).
  std::string traces() {
    std::lock_guard lock(mutex_);
    return traces_;
  }
  std::string file() const { return files::read(folder_ / Logger::kCurrentFileName).value_or(""); }

 private:
  std::filesystem::path folder_;
  std::shared_ptr<Logger> previous_;
  std::mutex mutex_;
  std::string traces_;
};

}  // namespace zorva::test
