#include "foundation/logging/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/net/NetReachabilityWatcher.h"
#include "foundation/net/Reachability.h"
#include "foundation/net/nettype.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kDay = 86400;
// 2020-09-13 12:26:40 UTC, day number 18518.
const WallTime kStart{std::chrono::seconds(1'600'000'000)};
constexpr std::int32_t kStartDay = 18518;

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find("\r\n", from);
    if (end == std::string::npos) {
      lines.push_back(text.substr(from) + "<unterminated>");
      break;
    }
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

std::string dayFileBytes(std::int32_t current, std::int32_t previous) {
  std::string bytes;
  for (std::int32_t v : {current, previous}) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff));
  }
  return bytes;
}

class LoggerTest : public ::testing::Test {
 protected:
  LoggerTest() {
    setenv("TZ", "UTC", 1);
    tzset();
  }

  std::shared_ptr<Logger> makeLogger() {
    return std::make_shared<Logger>(dir.path(), clock, [this](std::string_view text) {
      std::lock_guard lock(consoleMutex);
      console.emplace_back(text);
    });
  }
  std::vector<std::string> current() { return splitLines(test::readWholeFile(dir / "logfile1.log")); }
  std::vector<std::string> previous() { return splitLines(test::readWholeFile(dir / "logfile2.log")); }
  void setDay(std::int64_t daysFromStart) { clock->setWallTime(kStart + std::chrono::seconds(daysFromStart * kDay)); }

  test::TempDir dir;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
  std::mutex consoleMutex;
  std::vector<std::string> console;
};

TEST_F(LoggerTest, FirstCallWritesStartUpLineEvenWhenItsOwnLineIsDropped) {
  auto logger = makeLogger();
  logger->log(LogModule::kLogin, LogLevel::kDebug, "dropped");
  const auto lines = current();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "0x" + lines[0].substr(2, 8) + ":2020-09-13_12:26:40[SERVICE:INFO] " +
                          std::string("======================Zorva Start up================================"));
  EXPECT_TRUE(std::regex_match(lines[0].substr(0, 11), std::regex("0x[0-9a-f]{8}:")));

  logger->log(LogModule::kLogin, LogLevel::kDebug, "dropped again");
  logger->log(LogModule::kChannel, LogLevel::kError, "kept 100%");
  const auto after = current();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].substr(11), "2020-09-13_12:26:40[CHANNEL:ERROR] kept 100%");
}

TEST_F(LoggerTest, FixedFilterAndNames) {
  const struct {
    std::uint32_t module;
    std::uint32_t level;
    const char* tag;  // nullptr: dropped
  } cases[] = {
      {LogModule::kService, LogLevel::kInfo, "[SERVICE:INFO] "},
      {LogModule::kUserInfo, LogLevel::kFatal, "[USERINFO:FATAL] "},
      {LogModule::kBizClient, LogLevel::kWarning, "[BIZCLIENT:WARNING] "},
      {LogModule::kAudio, LogLevel::kDebug, nullptr},
      {LogModule::kNearby, LogLevel::kError, nullptr},
      {LogModule::kBroadcast, LogLevel::kInfo, nullptr},
      {LogModule::kSigSlot, LogLevel::kFatal, nullptr},
      {LogModule::kService, 3, "[SERVICE:UNKNOW] "},
      {3, LogLevel::kInfo, "[UNKNOW:INFO] "},
      {0x20000, LogLevel::kInfo, nullptr},
      {LogModule::kService, 32, nullptr},
  };
  auto logger = makeLogger();
  logger->log(LogModule::kService, LogLevel::kDebug, "start");
  for (const auto& c : cases) {
    const std::size_t before = current().size();
    const std::size_t echoed = console.size();
    logger->log(c.module, c.level, "m");
    const auto lines = current();
    if (c.tag == nullptr) {
      EXPECT_EQ(lines.size(), before) << c.module << "/" << c.level;
      EXPECT_EQ(console.size(), echoed);
    } else {
      ASSERT_EQ(lines.size(), before + 1) << c.module << "/" << c.level;
      EXPECT_EQ(lines.back().substr(30), std::string(c.tag) + "m");
      EXPECT_EQ(console.back(), std::string(c.tag) + "m\r\n");
    }
  }
}

// The console tells the main thread's lines apart by a leading " InMainThread "; the file's lines
// never carry it. Without a main loop no thread is the main one.
TEST_F(LoggerTest, OnlyTheMainThreadsConsoleLinesCarryTheMainThreadMark) {
  RunLoop mainLoop;
  mainLoop.bindToCurrentThread();
  struct MainLoopGuard {
    explicit MainLoopGuard(RunLoop* loop) : previous(RunLoop::main()) { RunLoop::setMain(loop); }
    ~MainLoopGuard() { RunLoop::setMain(previous); }
    RunLoop* previous;
  };
  test::writeWholeFile(dir / "loglog.log", dayFileBytes(kStartDay, kStartDay - 1));  // no rotation to report
  auto logger = makeLogger();
  {
    MainLoopGuard guard(&mainLoop);
    logger->log(LogModule::kService, LogLevel::kInfo, "on the main thread");
    std::thread other([&] { logger->log(LogModule::kNetwork, LogLevel::kWarning, "on another thread"); });
    other.join();
  }
  {
    MainLoopGuard guard(nullptr);
    logger->log(LogModule::kChannel, LogLevel::kError, "no main loop");
  }
  EXPECT_EQ(console, (std::vector<std::string>{
                         " InMainThread [SERVICE:INFO] ======================Zorva Start up================================\r\n",
                         " InMainThread [SERVICE:INFO] on the main thread\r\n",
                         "[NETWORK:WARNING] on another thread\r\n",
                         "[CHANNEL:ERROR] no main loop\r\n",
                     }));
  const auto lines = current();
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& line : lines) EXPECT_EQ(line.substr(30, 1), "[") << line;
}

TEST_F(LoggerTest, FirstLineAfterInstallationCreatesDayFileAndRotatesOnce) {
  auto logger = makeLogger();
  logger->log(LogModule::kService, LogLevel::kInfo, "hello");
  EXPECT_EQ(test::readWholeFile(dir / "loglog.log"), dayFileBytes(kStartDay, 0));
  EXPECT_FALSE(std::filesystem::exists(dir / "logfile2.log"));
  const auto lines = current();
  ASSERT_EQ(lines.size(), 2u);
  // A new installation has no log to move: the console says so once, the file never.
  const auto reported = std::count_if(console.begin(), console.end(), [](const std::string& line) {
    return line.rfind("Unable to move file: ", 0) == 0;
  });
  EXPECT_EQ(reported, 1);
  for (const auto& line : lines) EXPECT_EQ(line.find("Unable to move file"), std::string::npos) << line;
  EXPECT_NE(lines[1].find("] hello"), std::string::npos) << lines[1];
}

// While the previous day number is 0 the day file is read for every line: another run that rotated
// meanwhile is followed, and the next line does not rotate a second time over it.
TEST_F(LoggerTest, WhileADayNumberIsZeroTheDayFileIsReadForEveryLine) {
  auto logger = makeLogger();
  logger->log(LogModule::kService, LogLevel::kInfo, "first day");
  EXPECT_EQ(logger->dayNumbers(), std::make_pair(kStartDay, 0));

  // Another run records an older current day: the next line rotates from it.
  test::writeWholeFile(dir / "loglog.log", dayFileBytes(kStartDay - 3, kStartDay - 4));
  logger->log(LogModule::kService, LogLevel::kInfo, "after the other run");
  EXPECT_EQ(logger->dayNumbers(), std::make_pair(kStartDay, kStartDay - 3));
  EXPECT_EQ(test::readWholeFile(dir / "loglog.log"), dayFileBytes(kStartDay, kStartDay - 3));
  const auto old = previous();
  ASSERT_EQ(old.size(), 2u);
  EXPECT_NE(old[1].find("] first day"), std::string::npos) << old[1];

  // With both numbers set, the day file is no longer read.
  test::writeWholeFile(dir / "loglog.log", dayFileBytes(kStartDay - 7, kStartDay - 8));
  logger->log(LogModule::kService, LogLevel::kInfo, "kept");
  EXPECT_EQ(logger->dayNumbers(), std::make_pair(kStartDay, kStartDay - 3));
  ASSERT_EQ(current().size(), 2u);
  EXPECT_NE(current().back().find("] kept"), std::string::npos);
}

TEST_F(LoggerTest, AMoveThatFailsAtRotationIsReportedOnTheConsoleOnly) {
  auto logger = makeLogger();
  logger->log(LogModule::kService, LogLevel::kInfo, "day one");
  // A folder in the previous log's place: it cannot be removed, so the current log cannot be moved there.
  std::filesystem::create_directories(dir / "logfile2.log" / "kept");
  setDay(1);
  const auto before = static_cast<std::ptrdiff_t>(console.size());
  logger->log(LogModule::kService, LogLevel::kInfo, "day two");
  const auto reported = std::count_if(console.begin() + before, console.end(), [](const std::string& line) {
    return line.rfind("Unable to move file: ", 0) == 0;
  });
  EXPECT_EQ(reported, 1);
  for (const auto& line : current()) EXPECT_EQ(line.find("Unable to move file"), std::string::npos) << line;
  EXPECT_NE(current().back().find("day two"), std::string::npos);
}

TEST_F(LoggerTest, RotationKeepsThePreviousLoggingDay) {
  const struct {
    const char* name;
    std::int64_t secondDay;
  } cases[] = {{"next day", 1}, {"three days later", 3}, {"clock set back", -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    setDay(0);
    auto logger = makeLogger();
    logger->log(LogModule::kService, LogLevel::kInfo, "day one");
    setDay(c.secondDay);
    logger->log(LogModule::kService, LogLevel::kInfo, "day two");
    logger->log(LogModule::kService, LogLevel::kInfo, "day two again");

    const auto old = previous();
    ASSERT_EQ(old.size(), 2u);
    EXPECT_NE(old[1].find("day one"), std::string::npos);
    const auto now = current();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_NE(now[0].find("day two"), std::string::npos);
    EXPECT_EQ(test::readWholeFile(dir / "loglog.log"),
              dayFileBytes(kStartDay + static_cast<std::int32_t>(c.secondDay), kStartDay));
  }
}

TEST_F(LoggerTest, DayNumbersSurviveARestartAndShortDayFileCountsAsNone) {
  {
    auto logger = makeLogger();
    logger->log(LogModule::kService, LogLevel::kInfo, "first run");
  }
  setDay(1);
  auto restarted = makeLogger();
  restarted->log(LogModule::kService, LogLevel::kInfo, "second run");
  EXPECT_EQ(restarted->dayNumbers(), std::make_pair(kStartDay + 1, kStartDay));
  EXPECT_EQ(previous().size(), 2u);

  test::writeWholeFile(dir / "loglog.log", "abc");
  restarted->getLogFileToTime();
  EXPECT_EQ(restarted->dayNumbers(), std::make_pair(0, 0));
}

// The day's file stays open between lines: one removed under it is started afresh, and the day
// numbers kept in memory still match the day file.
TEST_F(LoggerTest, ALogFileRemovedUnderTheLoggerIsStartedAfresh) {
  auto logger = makeLogger();
  logger->log(LogModule::kService, LogLevel::kInfo, "before");
  std::filesystem::remove(dir / "logfile1.log");
  logger->log(LogModule::kService, LogLevel::kInfo, "after");
  const auto lines = current();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("] after"), std::string::npos) << lines[0];
  EXPECT_EQ(test::readWholeFile(dir / "loglog.log"), dayFileBytes(kStartDay, 0));
}

// The log's lines and the text appended to any file take one road: text appended to the log file
// between two lines lands between them, an append to another file in between loses no line, and the
// day's rotation leaves yesterday's lines in the previous file and today's in a new one.
TEST_F(LoggerTest, LinesAndAppendedTextShareOneRoad) {
  auto logger = makeLogger();
  logger->log(LogModule::kService, LogLevel::kInfo, "first");
  Utils::appendText("appended\r\n", dir / "logfile1.log");
  Utils::appendText("elsewhere", dir / "notes.txt");
  logger->log(LogModule::kService, LogLevel::kInfo, "second");
  setDay(1);
  logger->log(LogModule::kService, LogLevel::kInfo, "next day");
  Utils::appendText(" again", dir / "notes.txt");

  const auto old = previous();
  ASSERT_EQ(old.size(), 4u);
  EXPECT_NE(old[1].find("] first"), std::string::npos) << old[1];
  EXPECT_EQ(old[2], "appended");
  EXPECT_NE(old[3].find("] second"), std::string::npos) << old[3];
  const auto today = current();
  ASSERT_EQ(today.size(), 1u);
  EXPECT_NE(today[0].find("] next day"), std::string::npos) << today[0];
  EXPECT_EQ(test::readWholeFile(dir / "notes.txt"), "elsewhere again");
}

TEST_F(LoggerTest, ConcurrentWritersProduceWholeLinesAndOneRotation) {
  constexpr int kThreads = 8;
  constexpr int kLinesPerHalf = 200;
  auto logger = makeLogger();
  std::barrier dayChange(kThreads, [this]() noexcept { setDay(1); });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < kLinesPerHalf; ++i) {
          logger->log(LogModule::kNetwork, LogLevel::kWarning, "thread " + std::to_string(t) + " half " +
                                                                   std::to_string(half) + " line " + std::to_string(i));
        }
        if (half == 0) dayChange.arrive_and_wait();
      }
    });
  }
  for (auto& thread : threads) thread.join();

  const std::regex whole(R"(0x[0-9a-f]{8}:\d{4}-\d\d-\d\d_\d\d:\d\d:\d\d\[(NETWORK:WARNING\] thread \d half (\d) line \d+|SERVICE:INFO\] =+Zorva Start up=+))");
  const auto old = previous();
  const auto now = current();
  EXPECT_EQ(old.size(), 1u + kThreads * kLinesPerHalf);
  EXPECT_EQ(now.size(), static_cast<std::size_t>(kThreads * kLinesPerHalf));
  for (const auto* lines : {&old, &now}) {
    const std::string half = lines == &old ? "0" : "1";
    for (const auto& line : *lines) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
      if (match[2].matched) {
        EXPECT_EQ(match[2].str(), half) << line;
      }
    }
  }
  EXPECT_EQ(test::readWholeFile(dir / "loglog.log"), dayFileBytes(kStartDay + 1, kStartDay));
}

TEST_F(LoggerTest, SharedEntryPointsAndMediaSink) {
  auto logger = makeLogger();
  Logger::setShared(logger);
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "join {} as {}", 42, "guest");
  Utils::logf(LogModule::kChannel, LogLevel::kDebug, "never formatted {}", 1);
  mediaLogSink("rate %d%% of %s", 50, "100%");
  EXPECT_EQ(mediaLogSink("plain"), 0);
  mediaLogSink("%s\n", "engine line");
  Logger::setShared(nullptr);

  const auto lines = current();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1].substr(30), "[CHANNEL:INFO] join 42 as guest");
  EXPECT_EQ(lines[2].substr(30), "[AUDIO:INFO] rate 50% of 100%");
  EXPECT_EQ(lines[3].substr(30), "[AUDIO:INFO] plain");
  EXPECT_EQ(lines[4].substr(30), "[AUDIO:INFO] engine line") << "one line, not an empty one after it";
}

// The lines the filter keeps out reach the dropped-line tap, and only those, formatted; nothing of
// them reaches the file.
TEST_F(LoggerTest, TheDroppedLineTapSeesOnlyTheFilteredLines) {
  auto logger = makeLogger();
  Logger::setShared(logger);
  std::vector<std::string> seen;
  logger->setDroppedSink([&](std::uint32_t module, std::uint32_t level, std::string_view message) {
    seen.push_back(std::string(logModuleName(module)) + ":" + std::string(logLevelName(level)) + " " +
                   std::string(message));
  });
  Utils::logf(LogModule::kChannel, LogLevel::kDebug, "trace {}", 1);
  Utils::log(LogModule::kChannel, LogLevel::kDebug, "trace 2");
  Utils::log(LogModule::kSigSlot, LogLevel::kInfo, "slot line");
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "kept {}", 3);
  logger->setDroppedSink({});
  Utils::log(LogModule::kChannel, LogLevel::kDebug, "after the tap");
  Logger::setShared(nullptr);

  EXPECT_EQ(seen, (std::vector<std::string>{"CHANNEL:DEBUG trace 1", "CHANNEL:DEBUG trace 2", "SIGSLOT:INFO slot line"}));
  const auto lines = current();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(30), "[CHANNEL:INFO] kept 3");
}

TEST_F(LoggerTest, TheUtilsEntriesNameTheLogFileAndAppendToAnyFile) {
  auto logger = makeLogger();
  Logger::setShared(logger);
  const auto file = Utils::getLogFileName();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->filename(), "logfile1.log");
  Utils::getLogFileToTime();  // reloading the day numbers keeps today's file
  EXPECT_EQ(Utils::getLogFileName(), file);
  Logger::setShared(nullptr);

  const auto other = file->parent_path() / "notes.txt";
  Utils::appendText("one", other);  // created when missing
  Utils::appendText(" 二", other);
  EXPECT_EQ(files::read(other).value_or(""), "one 二");
}

// The traces for the person at the console (failed moves, the reachability flags and the watcher,
// the carrier lines) never go into the log file: that file travels with feedback uploads.
TEST_F(LoggerTest, ConsoleTracesReachTheConsoleButNeverTheLogFile) {
  auto logger = makeLogger();
  Logger::setShared(logger);
  Utils::log(LogModule::kService, LogLevel::kInfo, "an ordinary line");
  Utils::consoleLog("create file fialed");
  EXPECT_FALSE(Utils::renameFile(dir / "missing", dir / "elsewhere"));
  ReachabilityFlagsTrace(0x2, "localWiFiStatusForFlags");
  {
    NetReachabilityWatcher watcher("127.0.0.1");
    watcher.reachabilityChanged(Notification{});
    watcher.StopWatcher();
  }
  EXPECT_EQ(nettype::mobileTypeFor(std::string("Carrier"), std::string("460"), std::string("01")), 3);
  Logger::setShared(nullptr);

  std::vector<std::string> traces;
  {
    std::lock_guard lock(consoleMutex);
    for (const auto& text : console)
      if (text.find('[') == std::string::npos) traces.push_back(text);
  }
  const std::vector<std::string> expected = {"create file fialed\n",
                                             "Reachability Flag Status: -R ------- localWiFiStatusForFlags\n",
                                             "reachability really changed\n",
                                             "net watch being stopped\n",
                                             "SPName=Carrier\n",
                                             "CountryCode=460 SPCode=01\n"};
  // The first line of a new installation finds no log to move; so does the rename of a missing file.
  ASSERT_EQ(traces.size(), expected.size() + 2);
  EXPECT_EQ(traces[0].rfind("Unable to move file: ", 0), 0u) << traces[0];
  EXPECT_EQ(traces[1], expected.front());
  EXPECT_EQ(traces[2].rfind("Unable to move file: ", 0), 0u) << traces[2];
  EXPECT_EQ(std::vector<std::string>(traces.begin() + 3, traces.end()),
            std::vector<std::string>(expected.begin() + 1, expected.end()));

  const auto lines = current();
  ASSERT_EQ(lines.size(), 2u) << "the start-up line and the ordinary line, nothing else";
  EXPECT_EQ(lines[1].substr(30), "[SERVICE:INFO] an ordinary line");
}

TEST_F(LoggerTest, WithoutAConsoleOfItsOwnATraceGoesToStandardError) {
  Logger::setShared(std::make_shared<Logger>(dir.path(), clock));
  testing::internal::CaptureStderr();
  Utils::consoleLog("net watch being stopped");
  const std::string err = testing::internal::GetCapturedStderr();
  Logger::setShared(nullptr);
  EXPECT_EQ(err, "net watch being stopped\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "logfile1.log"));
}

}  // namespace
}  // namespace zorva
