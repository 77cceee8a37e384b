#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/device/DateFormatter.h"
#include "platform/Clock.h"

namespace zorva {

// The client's log: filtered lines echoed to the console and appended, CR LF ended, to
// "logfile1.log" in one folder; a change of the UTC day number moves that file to "logfile2.log"
// and records both day numbers in "loglog.log". Safe to call from any thread: the day check, the
// rotation and the append of a line happen as one step, so lines never interleave.
// The day numbers are kept in memory beside the file they are written to, and read from
// "loglog.log" again for every line while one of them is 0; "logfile1.log" stays open for appending, one write per line (nothing is held back in
// the process, so a crash or an exit loses no line), and is opened again after a rotation or when
// the file was removed under it.
class Logger {
 public:
  using ConsoleSink = std::function<void(std::string_view)>;
  using DroppedSink = std::function<void(std::uint32_t module, std::uint32_t level, std::string_view message)>;

  static constexpr std::string_view kStartUpLine =
      "======================Zorva Start up================================";
  static constexpr std::string_view kCurrentFileName = "logfile1.log";
  static constexpr std::string_view kPreviousFileName = "logfile2.log";
  static constexpr std::string_view kDayFileName = "loglog.log";

  // The console sink defaults to standard error.
  explicit Logger(std::filesystem::path folder, std::shared_ptr<Clock> clock = Clock::system(),
                  ConsoleSink console = {});
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // The process's logger, writing into the caches folder, unless one was installed.
  static std::shared_ptr<Logger> shared();
  static void setShared(std::shared_ptr<Logger> logger);

  // Writes the start-up line on the first call of this logger, then answers the fixed filter.
  bool admits(std::uint32_t module, std::uint32_t level);
  // Logs the message when the filter admits it. The message is written as it is.
  void log(std::uint32_t module, std::uint32_t level, std::string_view message);
  // Logs without asking the filter again (after admits() said yes).
  void write(std::uint32_t module, std::uint32_t level, std::string_view message);
  // A trace for the person at the console only: it skips the filter and never reaches the log
  // file (nor, with it, the feedback uploads). A line feed ends it when it has none.
  void console(std::string_view text) const;

  // Hands each line the fixed filter keeps out of the log (the DEBUG traces) to the sink, and
  // nothing else; an empty sink stops it. A tap for diagnosis and tests: such lines reach no file
  // and no console. None by default, and then a dropped line costs no formatting.
  void setDroppedSink(DroppedSink sink);
  bool hasDroppedSink() const { return hasDropped_.load(std::memory_order_acquire); }
  void dropped(std::uint32_t module, std::uint32_t level, std::string_view message) const;

  // Path of the current day's file, rotating the day files first when the day changed.
  std::optional<std::filesystem::path> getLogFileName();
  // Reloads the day numbers from the day file, creating it (zeros) when missing.
  void getLogFileToTime();
  // Appends UTF-8 text to a file, creating it when missing. Failures are ignored. The file written
  // last stays open for the next append to it (the log file's lines come one after the other).
  static void appendText(std::string_view text, const std::filesystem::path& path);

  const std::filesystem::path& folder() const { return folder_; }
  // Day numbers in memory: current, previous.
  std::pair<std::int32_t, std::int32_t> dayNumbers() const;

 private:
  std::optional<std::filesystem::path> logFileNameLocked(WallTime now);
  void getLogFileToTimeLocked();
  void echo(std::string_view text) const;

  const std::filesystem::path folder_;
  const std::shared_ptr<Clock> clock_;
  const ConsoleSink console_;
  const DateFormatter timeFormatter_{"yyyy-MM-dd_HH:mm:ss"};
  std::once_flag started_;
  mutable std::mutex mutex_;
  std::int32_t currentDay_ = 0;
  std::int32_t previousDay_ = 0;
  mutable std::mutex droppedMutex_;
  DroppedSink droppedSink_;
  std::atomic<bool> hasDropped_{false};
};

}  // namespace zorva
