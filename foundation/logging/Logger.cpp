#include "foundation/logging/Logger.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "foundation/logging/LogTypes.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"

namespace zorva {
namespace {

// Never destroyed: threads still running while the process exits may log to the end.
std::mutex& gSharedMutex = *new std::mutex;
std::shared_ptr<Logger>& gShared = *new std::shared_ptr<Logger>;

// The file appendText wrote last, kept open: the log appends to the same file line after line, and
// an open and a close around every line would cost more than the write itself.
struct KeptAppendFile {
  std::mutex mutex;
  std::filesystem::path path;
  int fd = -1;

  void closeLocked() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    path.clear();
  }
};
// Never destroyed, as the shared logger.
KeptAppendFile& gKept = *new KeptAppendFile;

// Lets go of the kept descriptor when it is the one of this path (before the path is moved away).
void releaseKept(const std::filesystem::path& path) {
  std::lock_guard lock(gKept.mutex);
  if (gKept.fd >= 0 && gKept.path == path) gKept.closeLocked();
}

std::int32_t dayNumber(WallTime now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return static_cast<std::int32_t>(seconds / 86400);
}

std::uint32_t threadIdentity() {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(pthread_self())));
}

void putLittleEndian(char* out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
}

std::int32_t getLittleEndian(const char* in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return static_cast<std::int32_t>(bits);
}

}  // namespace

Logger::Logger(std::filesystem::path folder, std::shared_ptr<Clock> clock, ConsoleSink console)
    : folder_(std::move(folder)), clock_(std::move(clock)), console_(std::move(console)) {}

Logger::~Logger() {
  if (!folder_.empty()) releaseKept(folder_ / kCurrentFileName);
}

std::shared_ptr<Logger> Logger::shared() {
  std::lock_guard lock(gSharedMutex);
  if (!gShared) gShared = std::make_shared<Logger>(AppFolders::shared().caches());
  return gShared;
}

void Logger::setShared(std::shared_ptr<Logger> logger) {
  std::lock_guard lock(gSharedMutex);
  gShared = std::move(logger);
}

bool Logger::admits(std::uint32_t module, std::uint32_t level) {
  std::call_once(started_, [this] { write(LogModule::kService, LogLevel::kInfo, kStartUpLine); });
  return logFilterPasses(module, level);
}

void Logger::log(std::uint32_t module, std::uint32_t level, std::string_view message) {
  if (admits(module, level)) {
    write(module, level, message);
  } else if (hasDroppedSink()) {
    dropped(module, level, message);
  }
}

void Logger::setDroppedSink(DroppedSink sink) {
  std::lock_guard lock(droppedMutex_);
  hasDropped_.store(static_cast<bool>(sink), std::memory_order_release);
  droppedSink_ = std::move(sink);
}

void Logger::dropped(std::uint32_t module, std::uint32_t level, std::string_view message) const {
  DroppedSink sink;
  {
    std::lock_guard lock(droppedMutex_);
    sink = droppedSink_;
  }
  if (sink) sink(module, level, message);
}

void Logger::write(std::uint32_t module, std::uint32_t level, std::string_view message) {
  const std::string tagged = fmt::format("[{}:{}] {}\r\n", logModuleName(module), logLevelName(level), message);
  echo(RunLoop::isMainThread() ? " InMainThread " + tagged : tagged);

  std::lock_guard lock(mutex_);
  const WallTime now = clock_->wallNow();
  const std::string line = fmt::format("0x{:08x}:{}{}", threadIdentity(), timeFormatter_.format(now), tagged);
  if (auto path = logFileNameLocked(now)) appendText(line, *path);
}

std::optional<std::filesystem::path> Logger::getLogFileName() {
  std::lock_guard lock(mutex_);
  return logFileNameLocked(clock_->wallNow());
}

void Logger::getLogFileToTime() {
  std::lock_guard lock(mutex_);
  getLogFileToTimeLocked();
}

std::pair<std::int32_t, std::int32_t> Logger::dayNumbers() const {
  std::lock_guard lock(mutex_);
  return {currentDay_, previousDay_};
}

std::optional<std::filesystem::path> Logger::logFileNameLocked(WallTime now) {
  if (folder_.empty()) return std::nullopt;
  const std::int32_t today = dayNumber(now);
  // While a day number is 0 (the whole first day after installation) the numbers are read again for
  // every line, so a day file written meanwhile by another run is followed.
  if (currentDay_ == 0 || previousDay_ == 0) getLogFileToTimeLocked();

  const auto current = folder_ / kCurrentFileName;
  const auto previous = folder_ / kPreviousFileName;
  if (today != currentDay_) {
    // A kept descriptor would follow the file into its new place and write today's lines there.
    releaseKept(current);
    if (files::exists(previous)) files::remove(previous);
    // On a new installation there is no current file yet: that failed move is reported too.
    std::error_code error;
    std::filesystem::rename(current, previous, error);
    if (error) console(fmt::format("Unable to move file: {}", error.message()));
    previousDay_ = currentDay_;
    currentDay_ = today;

    const int fd = ::open((folder_ / kDayFileName).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char days[8];
      putLittleEndian(days, currentDay_);
      putLittleEndian(days + 4, previousDay_);
      [[maybe_unused]] const ssize_t written = ::pwrite(fd, days, sizeof days, 0);
      ::close(fd);
    }
  }
  return current;
}

void Logger::getLogFileToTimeLocked() {
  currentDay_ = 0;
  previousDay_ = 0;
  const auto path = folder_ / kDayFileName;
  if (files::exists(path)) {
    // A file shorter than the two numbers counts as no days recorded.
    const auto bytes = files::read(path);
    if (bytes && bytes->size() >= 8) {
      currentDay_ = getLittleEndian(bytes->data());
      previousDay_ = getLittleEndian(bytes->data() + 4);
    }
  } else {
    files::writeAtomically(path, std::string(8, '\0'));
  }
}

void Logger::appendText(std::string_view text, const std::filesystem::path& path) {
  std::lock_guard lock(gKept.mutex);
  // A file removed under the kept descriptor would take the text nowhere: open the path again.
  struct stat status {};
  if (gKept.fd >= 0 && (gKept.path != path || ::fstat(gKept.fd, &status) != 0 || status.st_nlink == 0))
    gKept.closeLocked();
  if (gKept.fd < 0) {
    gKept.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (gKept.fd < 0) return;
    gKept.path = path;
  }
  while (!text.empty()) {
    const ssize_t written = ::write(gKept.fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A failed append loses this text; the next one opens the file again.
      gKept.closeLocked();
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void Logger::console(std::string_view text) const {
  if (!text.empty() && text.back() == '\n') {
    echo(text);
  } else {
    echo(std::string(text) + '\n');
  }
}

void Logger::echo(std::string_view text) const {
  if (console_) {
    console_(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
}

}  // namespace zorva
