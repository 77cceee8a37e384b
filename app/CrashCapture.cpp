#include "app/CrashCapture.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <exception>
#include <typeinfo>

#include "foundation/device/InterfaceHelpers.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/logging/Logger.h"
#include "foundation/logging/StandardOutput.h"
#include "platform/RunLoop.h"

namespace zorva::app {
namespace {

// The handlers and what they call that does not return are left out of the address sanitizer's
// instrumentation: before each call that does not return (_exit, a rethrow) it inserts a call that
// unpoisons the thread's stack, and finding the main thread's stack reads /proc/self/maps with
// getline, which allocates and takes a thread lock. A crash inside the allocator (its quarantine
// lock held) then hung the handler for good.
#define ZORVA_CRASH_HANDLER __attribute__((no_sanitize("address")))

constexpr std::size_t kPathCapacity = 4096;
constexpr std::size_t kReportCapacity = 4096;
constexpr std::array kFatalSignals = {SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS, SIGXFSZ};

// Everything the handlers touch, prepared before any crash.
struct Prepared {
  char logFile[kPathCapacity] = {};
  char indicatorFile[kPathCapacity] = {};
  char indicatorTemp[kPathCapacity] = {};
  char versionLine[512] = {};
  // "[SERVICE:ERROR] ": the report is logged with module SERVICE and level ERROR, its line
  // tagged as the logger tags every line.
  char levelTag[64] = {};
  // The local time's distance from UTC when the handlers were installed: the handler cannot ask
  // for the time zone (that reads files and takes a lock), so the log line's time uses this one.
  long utcOffsetSeconds = 0;
  void* frames[kCrashMaxFrames] = {};
  unsigned reportSeconds = 0;
};
Prepared gPrepared;
std::atomic<bool> gHandling{false};
alignas(16) char gAltStack[256 * 1024];

bool copyText(char* out, std::size_t capacity, const std::string& text) {
  if (text.size() + 1 > capacity) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// The report, built in a fixed buffer and written to every open sink with write(2).
class Report {
 public:
  // Opens the log file and starts the report's line as the logger starts a line: in the file the
  // thread, the local time ("yyyy-MM-dd_HH:mm:ss") and the level tag, on the console the tag (after
  // " InMainThread " on the main thread).
  Report() {
    fds_[0] = ::open(gPrepared.logFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    fds_[1] = STDERR_FILENO;
    text("0x").hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(::pthread_self()))),
                   8, false);
    text(":").localTime().text(gPrepared.levelTag);
    writeTo(0);
    used_ = 0;
    if (RunLoop::isMainThread()) text(" InMainThread ");
    text(gPrepared.levelTag);
    writeTo(1);
    used_ = 0;
  }
  // Ends the line as every logged line ends.
  ~Report() {
    text("\r\n");
    flush();
    if (fds_[0] >= 0) ::close(fds_[0]);
  }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  Report& text(const char* text) {
    for (; text != nullptr && *text != '\0'; ++text) put(*text);
    return *this;
  }
  Report& number(long value, int width = 0) {
    char digits[24];
    int count = 0;
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[count++] = '-';
    for (int pad = count; pad < width; ++pad) put(' ');
    while (count > 0) put(digits[--count]);
    return *this;
  }
  Report& hex(unsigned long value, int minDigits, bool upper = true) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = (upper ? "0123456789ABCDEF" : "0123456789abcdef")[value % 16];
      value /= 16;
    } while (value != 0);
    for (int pad = count; pad < minDigits; ++pad) put('0');
    while (count > 0) put(digits[--count]);
    return *this;
  }
  // "%4d - <symbol>\n" per captured frame, the symbols written by the platform without allocating.
  // A signal's report also prints each symbol text alone ("<symbol>\n") where the program's
  // standard-output lines go (standard error in a headless run; read here from a lock-free atomic).
  void frames(int count, bool symbolsToStandardOutput) {
    const int standardOutput = Utils::standardOutputDescriptor();
    for (int i = 0; i < count; ++i) {
      number(i, 4).text(" - ");
      flush();
      for (int fd : fds_) {
        if (fd >= 0) ::backtrace_symbols_fd(&gPrepared.frames[i], 1, fd);
      }
      if (symbolsToStandardOutput) ::backtrace_symbols_fd(&gPrepared.frames[i], 1, standardOutput);
    }
  }
  // The local time now, from the clock alone (no time zone look-up): "yyyy-MM-dd_HH:mm:ss".
  Report& localTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = static_cast<long long>(now.tv_sec) + gPrepared.utcOffsetSeconds;
    long long days = seconds / 86400;
    long long inDay = seconds % 86400;
    if (inDay < 0) {
      inDay += 86400;
      --days;
    }
    // The civil date of a day count since 1970-01-01 (the proleptic Gregorian calendar).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    twoDigits(year / 100).twoDigits(year % 100).text("-").twoDigits(month).text("-").twoDigits(day).text("_");
    return twoDigits(inDay / 3600).text(":").twoDigits(inDay / 60 % 60).text(":").twoDigits(inDay % 60);
  }
  void flush() {
    for (int sink = 0; sink < 2; ++sink) writeTo(sink);
    used_ = 0;
  }

 private:
  Report& twoDigits(long long value) {
    put(static_cast<char>('0' + value / 10 % 10));
    put(static_cast<char>('0' + value % 10));
    return *this;
  }
  // Writes what the buffer holds to one sink (0 the log file, 1 the console).
  void writeTo(int sink) {
    const int fd = fds_[sink];
    std::size_t done = 0;
    while (fd >= 0 && done < used_) {
      ssize_t wrote = ::write(fd, buffer_ + done, used_ - done);
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
  }
  void put(char c) {
    if (used_ == kReportCapacity) flush();
    buffer_[used_++] = c;
  }

  char buffer_[kReportCapacity];
  std::size_t used_ = 0;
  int fds_[2];
};

[[noreturn]] ZORVA_CRASH_HANDLER void finish() {
  Utils::writeCrashIndicatorFile(gPrepared.indicatorFile, gPrepared.indicatorTemp);
  ::_exit(kCrashExitStatus);
}

// The report's time ran out: whatever it waits for, the process ends as a crash.
ZORVA_CRASH_HANDLER void onReportTimeUp(int /*signal*/) { finish(); }

// Arms the report's time limit: SIGALRM, unblocked on this thread, ends the process when the
// report has not by then. The alarm is the process's, so it fires even if this thread is stuck.
void armReportTimeLimit() {
  struct sigaction action {};
  action.sa_handler = onReportTimeUp;
  action.sa_flags = SA_ONSTACK;
  sigfillset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
  sigset_t alarmOnly;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, SIGALRM);
  ::pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
  ::alarm(gPrepared.reportSeconds);
}

// Only one thread reports; another crashing thread waits for it to end the process (the first
// one's time limit ends it at the latest).
ZORVA_CRASH_HANDLER void enterOnce() {
  if (!gHandling.exchange(true)) {
    armReportTimeLimit();
    return;
  }
  sigset_t none;
  sigemptyset(&none);
  for (;;) ::sigsuspend(&none);
}

ZORVA_CRASH_HANDLER void onFatalSignal(int /*signal*/, siginfo_t* info, void* /*context*/) {
  enterOnce();
  const int count = ::backtrace(gPrepared.frames, kCrashMaxFrames);
  {
    Report report;
    report.text(gPrepared.versionLine);
    if (info != nullptr) {
      report.text("Uncaught Signal\n");
      report.text("si_signo    ").number(info->si_signo).text("\n");
      report.text("si_code     ").number(info->si_code).text("\n");
      report.text("si_value    ").number(info->si_value.sival_int).text("\n");
      report.text("si_errno    ").number(info->si_errno).text("\n");
      report.text("si_addr     0x").hex(reinterpret_cast<unsigned long>(info->si_addr), 8).text("\n");
      report.text("si_status   ").number(info->si_status).text("\n");
    }
    report.text("Stack trace (##):\n");
    report.frames(count, true);
  }
  finish();
}

[[noreturn]] ZORVA_CRASH_HANDLER void onUncaughtException() {
  enterOnce();
  const int count = ::backtrace(gPrepared.frames, kCrashMaxFrames);
  const char* name = "unknown";
  const char* reason = "";
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    name = type->name();
    try {
      throw;
    } catch (const std::exception& exception) {
      reason = exception.what();
    } catch (...) {
    }
  }
  {
    Report report;
    report.text("exception: name=").text(name).text("; reason: ").text(reason).text(";\ncallstack (##): \n");
    report.text(gPrepared.versionLine).text("\n");
    report.text("Stack trace:\n\n");
    report.frames(count, false);
  }
  finish();
}

// Installs onFatalSignal, on the alternate stack, for each fatal signal; the others (a broken
// pipe, a trap) keep their default action. This system has no SIGEMT to catch.
void installSignalHandlers() {
  struct sigaction action {};
  action.sa_sigaction = onFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // Nothing is held back while the handler runs. A second fault inside it enters the handler again,
  // which waits (enterOnce) until the report's time limit writes the indicator and ends the process;
  // a fault signal held back instead would be taken by the kernel with its default action, ending
  // the process with no indicator at all.
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

bool installCrashHandlers(const CrashCaptureSettings& settings) {
  Prepared prepared;
  const std::string versionLine = "VEzer version " + settings.version + " build " + settings.build + "\n";
  if (!copyText(prepared.logFile, kPathCapacity, settings.logFile.string()) ||
      !copyText(prepared.indicatorFile, kPathCapacity, settings.indicatorFile.string()) ||
      !copyText(prepared.indicatorTemp, kPathCapacity, Utils::crashIndicatorTempFile(settings.indicatorFile).string()) ||
      !copyText(prepared.versionLine, sizeof prepared.versionLine, versionLine) ||
      !copyText(prepared.levelTag, sizeof prepared.levelTag,
                "[" + std::string(logModuleName(LogModule::kService)) + ":" +
                    std::string(logLevelName(LogLevel::kError)) + "] ")) {
    return false;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) != nullptr) prepared.utcOffsetSeconds = local.tm_gmtoff;
  prepared.reportSeconds = settings.reportSeconds > 0 ? settings.reportSeconds : 1;
  gPrepared = prepared;
  // The first backtrace loads the unwinder, which allocates: do it now, not in a handler.
  ::backtrace(gPrepared.frames, kCrashMaxFrames);

  // A stack overflow leaves no stack for the handler: give it its own.
  stack_t stack{};
  stack.ss_sp = gAltStack;
  stack.ss_size = sizeof gAltStack;
  ::sigaltstack(&stack, nullptr);

  std::set_terminate(onUncaughtException);
  installSignalHandlers();
  return true;
}

CrashCaptureSettings defaultCrashCaptureSettings() {
  const auto bundleText = [](const char* key) -> std::string {
    const auto value = Utils::readPList("Info", key);
    return value && value->is_string() ? value->get<std::string>() : std::string("(null)");
  };
  CrashCaptureSettings settings;
  const auto version = Utils::bundleVersion();
  settings.version = version.empty() ? std::string("(null)") : version;
  settings.build = bundleText(kBundleBuildKey);
  const auto logger = Logger::shared();
  settings.logFile = logger->getLogFileName().value_or(logger->folder() / Logger::kCurrentFileName);
  settings.indicatorFile = Utils::getCrashIndicatorFileName();
  return settings;
}

}  // namespace zorva::app
