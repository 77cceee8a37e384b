// The crash handlers run in a forked child: each fatal signal and an uncaught exception must end
// the child with the failure status, leave the indicator file and write the report to the log
// file. Every child has a time limit, so a handler that hangs fails the test instead of stalling it
// (the child is then killed, and its end says so).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/CrashCapture.h"
#include "app/ProgramStart.h"
#include "app/delegate/AppDelegate.h"
#include "foundation/device/DateFormatter.h"
#include "platform/Files.h"
#include "platform/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace zorva::app {
namespace {

constexpr unsigned kChildSeconds = 60;

struct ChildEnd {
  bool exited = false;
  int status = -1;   // exit status, when exited
  int signal = 0;    // terminating signal, when not
  bool hung = false;  // still running after kChildSeconds (then killed)
};

std::string describe(const ChildEnd& end) {
  if (end.hung) return "still running after " + std::to_string(kChildSeconds) + " s";
  return end.exited ? "exited with " + std::to_string(end.status) : "killed by signal " + std::to_string(end.signal);
}

class CrashCaptureTest : public ::testing::Test {
 protected:
  CrashCaptureSettings settings() const {
    return {"2.3.1", "417", dir_ / "logfile1.log", dir_ / "caches" / "crash_happened"};
  }

  // Forks a child that installs the handlers, sends its standard error to a file, and runs crash.
  ChildEnd runChild(const std::function<void()>& crash) { return runChild(crash, settings()); }
  ChildEnd runChild(const std::function<void()>& crash, const CrashCaptureSettings& settings) {
    std::filesystem::create_directories(dir_ / "caches");
    pid_t child = ::fork();
    if (child == 0) {
      // As a fresh process has them: other tests of this program may have ignored a broken pipe.
      ::signal(SIGPIPE, SIG_DFL);
      ::signal(SIGTRAP, SIG_DFL);
      if (std::freopen((dir_ / "stderr.txt").c_str(), "w", stderr) == nullptr) ::_exit(99);
      // Standard output by its descriptor: the stdio buffer still holds the parent's pending lines,
      // which _exit drops.
      const int out = ::open((dir_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(97);
      if (!installCrashHandlers(settings)) ::_exit(98);
      crash();
      ::_exit(0);
    }
    int raw = 0;
    ChildEnd end;
    if (child < 0) return end;
    // The child's end, or the time limit: a child that hangs is killed. The limit is kept here,
    // not by an alarm in the child, which the handlers may take over.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (pidfd >= 0) {
      pollfd ended{pidfd, POLLIN, 0};
      if (::poll(&ended, 1, static_cast<int>(kChildSeconds * 1000)) == 0) {
        end.hung = true;
        ::kill(child, SIGKILL);
      }
      ::close(pidfd);
    }
    if (::waitpid(child, &raw, 0) != child) return end;
    end.exited = WIFEXITED(raw);
    end.status = end.exited ? WEXITSTATUS(raw) : -1;
    end.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    return end;
  }

  std::string log() const { return zorva::test::readWholeFile(dir_ / "logfile1.log"); }
  std::string standardOutput() const { return zorva::test::readWholeFile(dir_ / "stdout.txt"); }
  bool indicatorExists() const { return std::filesystem::exists(dir_ / "caches" / "crash_happened"); }

  zorva::test::TempDir dir_;
};

// The report is logged as one line of module SERVICE and level ERROR, started as the logger starts
// every line in its file: "0x<thread>:<yyyy-MM-dd_HH:mm:ss>[SERVICE:ERROR] ", ended by CR LF.
const std::regex kLogLinePrefix(R"(^0x[0-9a-f]{8}:(\d{4}-\d\d-\d\d_\d\d:\d\d:\d\d)\[SERVICE:ERROR\] )");

// The report after its log line's prefix, or a text that says the prefix is missing.
std::string afterLinePrefix(const std::string& line) {
  std::smatch prefix;
  if (!std::regex_search(line, prefix, kLogLinePrefix)) return "(no log line prefix) " + line;
  return prefix.suffix();
}

int frameLines(const std::string& report) {
  int count = 0;
  for (std::size_t at = report.find(" - "); at != std::string::npos; at = report.find(" - ", at + 1)) {
    // "%4d - ": the index right-aligned in four columns at the start of a line.
    if (at >= 4 && (at == 4 || report[at - 5] == '\n') && report[at - 1] >= '0' && report[at - 1] <= '9') ++count;
  }
  return count;
}

// The symbol texts of the report's frame lines ("%4d - <symbol>\n"), each followed by a line break.
std::string symbolTexts(const std::string& report) {
  std::string symbols;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    if (line.size() > 7 && line.compare(4, 3, " - ") == 0 && line[3] >= '0' && line[3] <= '9') {
      symbols += line.substr(7) + "\n";
    }
    start = end + 1;
  }
  return symbols;
}

struct SignalCase {
  const char* name;
  int signal;
};

TEST_F(CrashCaptureTest, EachFatalSignalEndsWithFailureStatusIndicatorAndReport) {
  const SignalCase cases[] = {{"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT}, {"SIGFPE", SIGFPE}, {"SIGBUS", SIGBUS},
                              {"SIGILL", SIGILL},   {"SIGQUIT", SIGQUIT}, {"SIGSYS", SIGSYS}, {"SIGXFSZ", SIGXFSZ}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(dir_ / "logfile1.log");
    std::filesystem::remove(dir_ / "caches" / "crash_happened");
    ChildEnd end = runChild([&] { ::raise(row.signal); });
    EXPECT_TRUE(end.exited) << describe(end);
    EXPECT_EQ(end.status, kCrashExitStatus);
    EXPECT_TRUE(indicatorExists());
    const std::string report = afterLinePrefix(log());
    EXPECT_EQ(report.rfind("VEzer version 2.3.1 build 417\nUncaught Signal\n", 0), 0U) << report;
    EXPECT_NE(report.find("si_signo    " + std::to_string(row.signal) + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("si_addr     0x"), std::string::npos);
    EXPECT_NE(report.find("Stack trace (##):\n"), std::string::npos);
    EXPECT_GE(frameLines(report), 2) << report;
    EXPECT_EQ(report.substr(report.size() - 3), "\n\r\n") << report;
    // The same report reaches standard error, tagged as the logger's console lines are.
    const std::string standardError = zorva::test::readWholeFile(dir_ / "stderr.txt");
    EXPECT_NE(standardError.find("[SERVICE:ERROR] VEzer version 2.3.1 build 417\nUncaught Signal\n"), std::string::npos)
        << standardError;
    EXPECT_NE(standardError.find("Stack trace (##):\n"), std::string::npos);
    // Standard output has each frame's symbol text alone, one per line, in the report's order.
    EXPECT_EQ(standardOutput(), symbolTexts(report)) << standardOutput();
  }
}

// A headless run keeps standard output for its report: the symbol lines go to standard error there,
// beside the report.
TEST_F(CrashCaptureTest, AHeadlessRunsSymbolLinesGoToStandardError) {
  ChildEnd end = runChild([] {
    chooseStandardOutput(true);
    ::raise(SIGSEGV);
  });
  EXPECT_TRUE(end.exited) << describe(end);
  EXPECT_EQ(end.status, kCrashExitStatus);
  const std::string symbols = symbolTexts(log());
  ASSERT_FALSE(symbols.empty()) << log();
  EXPECT_EQ(standardOutput(), "");
  // Each symbol text alone on a line of standard error, in the report's order.
  std::set<std::string> symbolLines;
  std::istringstream symbolStream(symbols);
  for (std::string line; std::getline(symbolStream, line);) symbolLines.insert(line);
  const std::string standardError = zorva::test::readWholeFile(dir_ / "stderr.txt");
  std::istringstream errorStream(standardError);
  std::string alone;
  for (std::string line; std::getline(errorStream, line);)
    if (symbolLines.count(line) != 0) alone += line + "\n";
  EXPECT_EQ(alone, symbols) << standardError;
}

// The log line's time is the local time of the crash, written as the logger writes it.
TEST_F(CrashCaptureTest, TheReportsLogLineCarriesTheTimeOfTheCrash) {
  const DateFormatter stamp("yyyy-MM-dd_HH:mm:ss");
  const std::string before = stamp.format(std::chrono::system_clock::now());
  ChildEnd end = runChild([] { ::raise(SIGSEGV); });
  const std::string after = stamp.format(std::chrono::system_clock::now());
  EXPECT_EQ(end.status, kCrashExitStatus) << describe(end);
  const std::string report = log();
  std::smatch prefix;
  ASSERT_TRUE(std::regex_search(report, prefix, kLogLinePrefix)) << report;
  // The fixed-width stamp orders as the time it shows.
  EXPECT_LE(before, prefix[1].str());
  EXPECT_GE(after, prefix[1].str());
}

TEST_F(CrashCaptureTest, RealMemoryFaultIsCaptured) {
  ChildEnd end = runChild([] {
    // An address read at run time, so that no compiler proves the write out of bounds at build time.
    volatile std::uintptr_t address = 16;
    volatile int* nowhere = reinterpret_cast<volatile int*>(address);
    *nowhere = 1;
  });
  EXPECT_TRUE(end.exited) << describe(end);
  EXPECT_EQ(end.status, kCrashExitStatus);
  EXPECT_TRUE(indicatorExists());
  EXPECT_NE(log().find("si_signo    " + std::to_string(SIGSEGV) + "\n"), std::string::npos) << log();
}

TEST_F(CrashCaptureTest, UncaughtExceptionReportsNameReasonAndStack) {
  // Thrown on a thread of its own, so nothing catches it.
  ChildEnd end = runChild([] { std::thread([] { throw std::runtime_error("disk on fire"); }).join(); });
  EXPECT_TRUE(end.exited) << describe(end);
  EXPECT_EQ(end.status, kCrashExitStatus);
  EXPECT_TRUE(indicatorExists());
  const std::string report = afterLinePrefix(log());
  EXPECT_EQ(report.rfind("exception: name=", 0), 0U) << report;
  EXPECT_NE(report.find("runtime_error"), std::string::npos) << report;
  EXPECT_NE(report.find("; reason: disk on fire;\ncallstack (##): \n"
                        "VEzer version 2.3.1 build 417\n\nStack trace:\n\n"),
            std::string::npos)
      << report;
  EXPECT_GE(frameLines(report), 2) << report;
  // Only a signal's report prints the symbols to standard output.
  EXPECT_EQ(standardOutput(), "");
}

TEST_F(CrashCaptureTest, AnEarlierIndicatorIsOverwrittenAndTheReportAppended) {
  zorva::test::writeWholeFile(dir_ / "caches" / "crash_happened", "old");
  zorva::test::writeWholeFile(dir_ / "logfile1.log", "earlier line\n");
  ChildEnd end = runChild([] { ::raise(SIGABRT); });
  EXPECT_EQ(end.status, kCrashExitStatus);
  EXPECT_EQ(zorva::test::readWholeFile(dir_ / "caches" / "crash_happened"), "");
  ASSERT_EQ(log().rfind("earlier line\n", 0), 0U) << log();
  EXPECT_EQ(afterLinePrefix(log().substr(13)).rfind("VEzer version", 0), 0U) << log();
}

TEST_F(CrashCaptureTest, BrokenPipeAndTrapKeepTheirDefaultAction) {
  for (int signal : {SIGPIPE, SIGTRAP}) {
    SCOPED_TRACE(signal);
    ChildEnd end = runChild([signal] { ::raise(signal); });
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.signal, signal);
    EXPECT_FALSE(indicatorExists());
  }
  // A write to a pipe without reader, as a closed connection gives it.
  ChildEnd end = runChild([] {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(97);
    ::close(ends[0]);
    const char byte = 'x';
    [[maybe_unused]] auto wrote = ::write(ends[1], &byte, 1);
  });
  EXPECT_EQ(end.signal, SIGPIPE);
}

TEST_F(CrashCaptureTest, DeepStackIsCutToTheInnermostFrames) {
  ChildEnd end = runChild([] {
    std::function<void(int)> descend = [&](int depth) {
      if (depth == 0) ::raise(SIGSEGV);
      descend(depth - 1);
    };
    descend(200);
  });
  EXPECT_EQ(end.status, kCrashExitStatus);
  const std::string report = log();
  EXPECT_EQ(frameLines(report), kCrashMaxFrames) << report;
  EXPECT_NE(report.find(" 127 - "), std::string::npos);
  EXPECT_EQ(report.find(" 128 - "), std::string::npos);
}

// A crash that lands while the thread is inside the allocator: a CPU-time timer delivers SIGSEGV to
// a thread that does nothing but allocate and free. The handler allocates nothing, so it neither
// waits for the allocator's lock nor meets its half-changed state. The child's time limit turns a
// hang into a failure.
TEST_F(CrashCaptureTest, CrashInsideTheAllocatorDoesNotHang) {
  ChildEnd end = runChild([] {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGSEGV;
    timer_t timer{};
    if (::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0) ::_exit(96);
    itimerspec when{};
    when.it_value.tv_nsec = 20'000'000;
    ::timer_settime(timer, 0, &when, nullptr);
    for (std::size_t size = 1;; size = size * 7 % 65521 + 1) {
      void* volatile block = std::malloc(size);
      std::free(block);
    }
  });
  EXPECT_TRUE(end.exited) << describe(end);
  EXPECT_EQ(end.status, kCrashExitStatus);
  EXPECT_TRUE(indicatorExists());
  // The whole report, not one its time limit cut short.
  EXPECT_GE(frameLines(log()), 2) << log();
}

// A crash while another thread holds the dynamic loader's lock for good: a library's constructor
// that waits keeps the thread loading it inside the loader. Naming the frames waits for that lock;
// the report's time limit still ends the process as a crash, with the indicator and the report's
// beginning. Without the limit the child hangs until its own alarm kills it.
TEST_F(CrashCaptureTest, CrashWhileTheLoaderIsHeldEndsWithinTheReportsTimeLimit) {
  CrashCaptureSettings limited = settings();
  limited.reportSeconds = 2;
  ChildEnd end = runChild(
      [] {
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(97);
        ::setenv("ZORVA_TEST_CONSTRUCTOR_FD", std::to_string(ends[1]).c_str(), 1);
        std::thread([] { ::dlopen(ZORVA_WAITING_CONSTRUCTOR_LIBRARY, RTLD_NOW); }).detach();
        char byte = 0;
        if (::read(ends[0], &byte, 1) != 1) ::_exit(96);  // the loader's lock is taken now
        ::raise(SIGSEGV);
      },
      limited);
  EXPECT_TRUE(end.exited) << describe(end);
  EXPECT_EQ(end.status, kCrashExitStatus);
  EXPECT_TRUE(indicatorExists());
  const std::string report = afterLinePrefix(log());
  EXPECT_EQ(report.rfind("VEzer version 2.3.1 build 417\nUncaught Signal\n", 0), 0U) << report;
  EXPECT_NE(report.find("Stack trace (##):\n"), std::string::npos) << report;
}

// The version line shows the main bundle's "CFBundleVersion" and "RAZUraviDerozu" entries; one that
// is missing, or not text, shows as "(null)" and the line is still written.
class BundleVersionLineTest : public CrashCaptureTest {
 protected:
  BundleVersionLineTest() : saved_(std::make_shared<const AppFolders>(AppFolders::shared())) {}
  ~BundleVersionLineTest() override { AppFolders::setShared(saved_); }

  void useBundle(const std::string& entries) {
    zorva::test::writeWholeFile(dir_ / "res" / "Info.plist",
                                "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>");
    AppFolders::setShared(std::make_shared<const AppFolders>(dir_ / "home", dir_ / "res"));
  }

 private:
  std::shared_ptr<const AppFolders> saved_;
};

TEST_F(BundleVersionLineTest, ReadsTheBundlesEntries) {
  struct Case {
    const char* name;
    std::string entries;
    const char* version;
    const char* build;
  };
  const Case cases[] = {
      {"both", "<key>CFBundleVersion</key><string>2.3.1</string><key>RAZUraviDerozu</key><string>417</string>",
       "2.3.1", "417"},
      {"no build", "<key>CFBundleVersion</key><string>2.3.1</string>", "2.3.1", "(null)"},
      {"build not text", "<key>CFBundleVersion</key><string>2.3.1</string><key>RAZUraviDerozu</key><integer>417</integer>",
       "2.3.1", "(null)"},
      {"neither", "", "(null)", "(null)"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    useBundle(row.entries);
    const CrashCaptureSettings settings = defaultCrashCaptureSettings();
    EXPECT_EQ(settings.version, row.version);
    EXPECT_EQ(settings.build, row.build);
  }
}

TEST_F(BundleVersionLineTest, TheShippedBundleCarriesTheLaunchVersionAndABuild) {
  AppFolders::setShared(std::make_shared<const AppFolders>(AppFolders::fromEnvironment()));
  const CrashCaptureSettings settings = defaultCrashCaptureSettings();
  EXPECT_EQ(settings.version, AppDelegateSettings{}.bundleVersion);
  EXPECT_NE(settings.version, "(null)");
  EXPECT_FALSE(settings.build.empty());
  EXPECT_NE(settings.build, "(null)");
}

TEST_F(BundleVersionLineTest, AMissingBuildStillWritesTheVersionLine) {
  useBundle("<key>CFBundleVersion</key><string>2.3.1</string>");
  CrashCaptureSettings bundle = defaultCrashCaptureSettings();
  bundle.logFile = settings().logFile;
  bundle.indicatorFile = settings().indicatorFile;
  ChildEnd end = runChild([] { ::raise(SIGSEGV); }, bundle);
  EXPECT_TRUE(end.exited) << describe(end);
  EXPECT_EQ(end.status, kCrashExitStatus);
  EXPECT_EQ(afterLinePrefix(log()).rfind("VEzer version 2.3.1 build (null)\nUncaught Signal\n", 0), 0U) << log();
}

#if !defined(ZORVA_ADDRESS_SANITIZER)
// Without the address sanitizer the C library's allocator finds a second free of a large block and
// aborts from inside itself, its arena lock taken.
TEST_F(CrashCaptureTest, AbortFromInsideTheAllocatorDoesNotHang) {
  ChildEnd end = runChild([] {
    std::thread([] { delete[] new char[64]; }).join();
    char* volatile block = static_cast<char*>(std::malloc(4096));
    char* first = block;
    std::free(first);
    std::free(block);
  });
  EXPECT_TRUE(end.exited) << describe(end);
  EXPECT_EQ(end.status, kCrashExitStatus);
  EXPECT_TRUE(indicatorExists());
}
#endif

}  // namespace
}  // namespace zorva::app
