// The window's memory over a long session: the program with its embedded world in this one process,
// started and driven as the journeys drive it (tests/journeys/Journey.h: the program's own start-up,
// touches and keys), on Qt's offscreen platform (session_memory) or in the real X window on Qt's
// xcb platform (window_memory, built with ZORVA_WINDOW_MEMORY; run it under xvfb-run). After a
// fresh sign-in it rests on the buddy tab and is measured; then rounds of the use a person makes of
// it (chats opened and written in, a picture sent, a buddy's profile, a call, the demo channel's
// room entered, written in and left, a basketball game's room, a recording's page and the recording
// played, a take performed and published, the Me tab) run for the given minutes, the window rests on
// the buddy tab again and is measured; then a second stretch of rounds as long, and a third
// measurement.
//
// Each measurement reads the process's resident memory (VmRSS) by kind, its peak (VmHWM), the
// threads alive and the heap's bytes in use (what the allocator has handed out and not had back:
// growth there is memory held, not memory the allocator keeps for later), and the resident memory
// by what holds it (the heap, other anonymous memory, shared memory, fonts, each library and file);
// the end prints what grew over each stretch by holder. The goal: after the first stretch the
// resident memory is within 8 MB of the fresh sign-in's, and the second stretch adds under 2 MB.
//
// A round that fails is reported with what the screen showed, the window is brought back to the
// buddy tab (a call hung up, a channel's room left, screens closed; the program started again and
// signed in when that does not reach it, which the report says) and the rounds go on: a long run
// unattended under xvfb-run ends with its measurements.
//
// Usage: session_memory|window_memory [minutes per stretch, default 30] [seconds of rest before each
// measurement, default 30]; ZORVA_SESSION_MINUTES and ZORVA_SESSION_REST say the same. A short run
// (2 and 10) is the quick check. ZORVA_SESSION_END_AT_ONCE=1 ends the process at the last
// measurement, for heaptrack's report of what is held then.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QGuiApplication>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/SystemServices.h"
#include "platform/ui/ViewController.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tests/support/TempDir.h"

namespace zorva::journeys {
namespace {

#ifdef ZORVA_WINDOW_MEMORY
// The real X window: Qt on its xcb platform, on the display the run was given (Xvfb).
class XWindowEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "window_memory draws on an X display: run it under xvfb-run";
    runtime_ = std::make_unique<test::TempDir>();
    std::filesystem::permissions(runtime_->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime_->path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  }
  void TearDown() override {
    app_.reset();
    runtime_.reset();
  }

 private:
  int argc_ = 1;
  char name_[20] = "window_memory";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<test::TempDir> runtime_;
  std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] auto* const gXWindow = ::testing::AddGlobalTestEnvironment(new XWindowEnvironment);
#endif

double gMinutes = 30;
double gRestSeconds = 30;

struct Figures {
  double rssMb = 0;
  double peakMb = 0;
  double heapInUseMb = 0;
  // The resident memory by kind: anonymous (the heap, thread stacks), file-backed (the program,
  // its libraries and fonts), shared (the X server's shared-memory images of the window).
  double anonMb = 0, fileMb = 0, shmemMb = 0;
  // Threads alive (each holds a stack and, once it allocates, an arena of the allocator).
  int threads = 0;
  // Screens alive (a screen left and still alive is held by something).
  std::size_t screens = 0;
  // The resident kilobytes by what holds them (residentByHolder).
  std::map<std::string, long> holders;
};

double statusMb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024;
  }
  return 0;
}

// The resident kilobytes of each shared library the process maps, by its path.
std::map<std::string, long> librariesResident() {
  std::map<std::string, long> libraries;
  std::ifstream smaps("/proc/self/smaps");
  std::string line, current;
  while (std::getline(smaps, line)) {
    if (line.rfind("Rss:", 0) == 0) {
      if (!current.empty()) libraries[current] += std::strtol(line.c_str() + 4, nullptr, 10);
      continue;
    }
    // A mapping's first line: "start-end perms offset dev inode path".
    if (line.empty() || !std::isxdigit(static_cast<unsigned char>(line[0])) || line.find('-') == std::string::npos ||
        line.find(':') == std::string::npos)
      continue;
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, path;
    fields >> range >> perms >> offset >> device >> inode >> path;
    current = path.find(".so") != std::string::npos ? path : std::string();
  }
  return libraries;
}

// What the libraries opened after `before` was taken hold resident now (FFmpeg's, say, opened on the
// first recording played, with the libraries they need), and how many they are.
std::pair<double, int> librariesOpenedSince(const std::map<std::string, long>& before) {
  double kb = 0;
  int count = 0;
  for (const auto& [path, resident] : librariesResident()) {
    if (before.count(path)) continue;
    kb += static_cast<double>(resident);
    ++count;
  }
  return {kb / 1024, count};
}

// The resident kilobytes by what holds them, from the process's mappings: "heap" (the allocator's
// main heap), "anonymous" (its other arenas and large blocks, thread stacks, the window's buffers),
// "shared" (shared memory: the X server's images of the window), "fonts", the program itself, and
// each library and other file by its name ("library libavcodec.so.59").
std::map<std::string, long> residentByHolder() {
  std::map<std::string, long> holders;
  std::ifstream smaps("/proc/self/smaps");
  std::string line, holder;
  while (std::getline(smaps, line)) {
    if (line.rfind("Rss:", 0) == 0) {
      holders[holder] += std::strtol(line.c_str() + 4, nullptr, 10);
      continue;
    }
    const auto dash = line.find('-'), space = line.find(' ');
    if (line.empty() || dash == std::string::npos || space == std::string::npos || dash > space ||
        line.find_first_not_of("0123456789abcdef") != dash)
      continue;
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, path;
    fields >> range >> perms >> offset >> device >> inode;
    std::getline(fields, path);
    path.erase(0, std::min(path.size(), path.find_first_not_of(' ')));
    const auto name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const auto endsWith = [&](const char* tail) {
      const std::string t(tail);
      return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
    };
    if (path.empty()) holder = "anonymous";
    else if (path == "[heap]") holder = "heap";
    else if (path == "[stack]" || path.rfind("[stack:", 0) == 0) holder = "anonymous";
    else if (path[0] == '[') holder = "kernel " + path;
    else if (path.rfind("/dev/shm", 0) == 0 || path.rfind("/SYSV", 0) == 0 || path.rfind("/memfd:", 0) == 0 ||
             path.rfind("/dev/zero", 0) == 0)
      holder = "shared";
    else if (path.find("/fonts/") != std::string::npos || endsWith(".ttf") || endsWith(".otf") ||
             endsWith(".ttc") || endsWith(".pfb") || endsWith(".pcf.gz"))
      holder = "fonts";
    else if (name.find(".so") != std::string::npos) holder = "library " + name;
    else if (path == "/proc/self/exe" || name == "window_memory" || name == "session_memory") holder = "program";
    else holder = "file " + name;
  }
  return holders;
}

Figures measure() {
  const auto heap = mallinfo2();
  Figures figures;
  figures.rssMb = statusMb("VmRSS");
  figures.peakMb = statusMb("VmHWM");
  figures.heapInUseMb = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024 * 1024);
  figures.anonMb = statusMb("RssAnon");
  figures.fileMb = statusMb("RssFile");
  figures.shmemMb = statusMb("RssShmem");
  figures.screens = ui::ViewController::liveControllers().size();
  figures.threads = static_cast<int>(statusMb("Threads") * 1024);
  figures.holders = residentByHolder();
  return figures;
}

void print(const char* when, const Figures& figures) {
  std::printf("%-26s [%s] resident %.1f MB (anonymous %.1f, files %.1f, shared %.1f), peak %.1f MB, "
              "heap in use %.1f MB, %zu screens alive, %d threads\n",
              when, QGuiApplication::platformName().toStdString().c_str(), figures.rssMb, figures.anonMb,
              figures.fileMb, figures.shmemMb, figures.peakMb, figures.heapInUseMb, figures.screens, figures.threads);
  std::fflush(stdout);
}

// What grew from one measurement to the next, by holder: the kinds (heap, anonymous, shared,
// fonts, the program, all libraries together, other files) and the libraries and files that grew or
// shrank most.
void printBreakdown(const char* what, const Figures& from, const Figures& to) {
  std::map<std::string, std::pair<long, long>> kinds, single;
  for (const auto* figures : {&from, &to}) {
    for (const auto& [holder, kb] : figures->holders) {
      const bool library = holder.rfind("library ", 0) == 0, file = holder.rfind("file ", 0) == 0;
      const std::string kind = library ? "libraries" : file ? "other files" : holder;
      auto& kindPair = kinds[kind];
      (figures == &from ? kindPair.first : kindPair.second) += kb;
      if (library || file) {
        auto& pair = single[holder];
        (figures == &from ? pair.first : pair.second) += kb;
      }
    }
  }
  std::printf("%s, by what holds it (MB):\n", what);
  for (const auto& [kind, pair] : kinds)
    std::printf("  %-28s %7.1f -> %7.1f  %+6.1f\n", kind.c_str(), pair.first / 1024.0, pair.second / 1024.0,
                (pair.second - pair.first) / 1024.0);
  std::vector<std::pair<long, std::string>> changes;
  for (const auto& [holder, pair] : single)
    if (pair.second != pair.first) changes.emplace_back(pair.second - pair.first, holder);
  std::sort(changes.begin(), changes.end(),
            [](const auto& a, const auto& b) { return std::labs(a.first) > std::labs(b.first); });
  if (changes.size() > 12) changes.resize(12);
  for (const auto& [change, holder] : changes) {
    const auto& pair = single[holder];
    std::printf("    %-40s %7.1f -> %7.1f  %+6.1f\n", holder.c_str(), pair.first / 1024.0, pair.second / 1024.0,
                change / 1024.0);
  }
  std::fflush(stdout);
}

// Stops the round at its first failed step (the failure says what was on the screen).
#define STEP(step)                                              \
  do {                                                          \
    if (auto done = (step); !done) return done << " at " #step; \
  } while (false)

class SessionMemory : public Journey {
 protected:
  // A chat with a recent contact: a line written and answered (the answer quotes it).
  ::testing::AssertionResult chatWith(const std::string& name, bool picture) {
    // The recent contacts move as the world's users write (her row may go while the finger comes):
    // the list from its top, dragged on to her, a few times over.
    for (int attempt = 1;; ++attempt) {
      auto found = ::testing::AssertionSuccess();
      if (!shows(name)) {
        dragListDown();
        found = scrollUntil(name, 4);
      }
      if (found) found = tap(name);
      if (found) break;
      if (attempt == 3) return found << " at the recent contacts, three times";
    }
    STEP(waitFor("按住 说话"));
    const std::string line = name + "，第" + std::to_string(++lines_) + "句";
    STEP(tapInput());
    STEP(type(line));
    STEP(pressReturn());
    STEP(waitForWorld(": " + line));
    STEP(waitFor("收到：" + line, kDefaultLimit, true));
    if (picture) {
      STEP(tap("收到：" + line, true));  // the keyboard away
      STEP(tapImage("icon_conv_picture.png"));
      STEP(tap("选择相册图片"));
      STEP(waitFor("beach.png"));
      STEP(tap("beach.png"));
      STEP(waitFor("使用"));
      STEP(tap("使用"));
      STEP(waitForWorld("message to "));
      STEP(waitUntil([&] { return countShown("收到你的图片了") > 0; }, "the picture's answer"));
    }
    return ::testing::AssertionSuccess();
  }

  // Drags the list in the middle of the window down twice, a finger from the upper to the lower part
  // of the screen: the list back at its top.
  void dragListDown() {
    auto& application = ui::Application::shared();
    auto* window = application.keyWindow();
    if (!window) return;
    const auto bounds = window->bounds();
    constexpr int kFinger = 9102, kSteps = 12;
    for (int drag = 0; drag < 2; ++drag) {
      const ui::Point start{bounds.size.width / 2, bounds.size.height * 0.3};
      ui::Point at = start;
      application.dispatchTouch(ui::TouchPhase::Began, start, kFinger);
      for (int step = 1; step <= kSteps; ++step) {
        rest(std::chrono::milliseconds(15));
        at = ui::Point{start.x, start.y + bounds.size.height * 0.5 * step / kSteps};
        application.dispatchTouch(ui::TouchPhase::Moved, at, kFinger);
      }
      rest(std::chrono::milliseconds(100));
      application.dispatchTouch(ui::TouchPhase::Ended, at, kFinger);
      rest(std::chrono::milliseconds(300));
    }
  }

  // One round of use, from the buddy tab back to it.
  ::testing::AssertionResult round() {
    // 小红's chat with a line and a picture, her profile from it; 李四's chat with a line.
    STEP(chatWith("小红", true));
    STEP(tapImage("icon_conv_profile.png"));
    STEP(waitFor("Zorva:1002"));
    STEP(back());
    STEP(waitFor("按住 说话"));
    // A call to her: the world's user takes it, they talk a moment, and it is hung up from here.
    STEP(waitUntilTappable("按住 说话"));
    STEP(tapImage("icon_conv_call.png"));
    STEP(waitForWorld("call to 1002 taken"));
    STEP(waitFor("正在通话中"));
    rest(std::chrono::seconds(2));
    STEP(tap("挂断"));
    STEP(waitForWorld("call with 1002 ended by the client"));
    STEP(waitUntilGone("挂断"));
    STEP(waitUntilTappable("按住 说话"));
    STEP(back());
    STEP(waitFor("最近联系人 (", kDefaultLimit, true));
    STEP(chatWith("李四", false));
    STEP(back());
    STEP(waitFor("最近联系人 (", kDefaultLimit, true));

    // The demo channel's room: a line written, then left from its menu.
    STEP(tapImage("icon_tab_yuyin.png"));
    STEP(tap("动听现场"));
    STEP(waitFor("语音大厅"));
    STEP(tap("语音大厅"));
    STEP(waitFor("公屏"));
    if (waitFor("知道了", std::chrono::seconds(2))) STEP(tap("知道了"));  // the first room's guide
    const std::string line = "大家好" + std::to_string(++lines_);
    STEP(tapInput());
    STEP(type(line));
    STEP(pressReturn());
    STEP(waitFor(line, kDefaultLimit, true));
    STEP(tapImage("icon_channel_menu.png"));
    STEP(tap("退出频道"));
    STEP(waitUntilGone("公屏"));
    STEP(back());

    // A basketball game from the sports cell: its room with the live text, then back to the grid.
    STEP(tap("劲爆体育"));
    STEP(waitFor("江城猛龙 vs 海港飞鹰"));
    STEP(tap("江城猛龙 vs 海港飞鹰"));
    STEP(waitForWorld("game 501 joined by 10001"));
    STEP(waitFor("直播间"));
    if (waitFor("知道了", std::chrono::seconds(2))) STEP(tap("知道了"));
    STEP(tap("直播间"));
    rest(std::chrono::seconds(3));
    STEP(back());
    STEP(waitUntilGone("直播间"));
    STEP(back());
    STEP(waitUntilGone("球迷俱乐部"));

    // A recording's page from the latest list and the recording played from its row: the newest, the
    // world's "[经典] 童年" at first, then the take the round before published.
    const std::string newest = newestRecording();
    const bool classic = newest == "[经典] 童年";
    STEP(tapImage("icon_yuyin_huiyin.png"));
    STEP(tap("最新录音"));
    STEP(waitFor(newest));
    STEP(tap(newest));
    STEP(waitFor("录音详情"));
    if (classic) STEP(waitFor("标签：经典"));
    STEP(back());
    STEP(waitFor(newest));
    STEP(tapImageInRowOf("icon_huiyin_maipian.png", newest));
    STEP(waitUntil([&] { return shows("加载中...") || shows("/00:", true); }, "the recording playing"));
    rest(std::chrono::seconds(4));

    // A take performed on the title bar's microphone, named and published (the world's record says
    // it arrived).
    STEP(tapImage("bg_huiyin_top_by"));
    STEP(waitUntilTappable("开始表演"));
    STEP(tap("开始表演"));
    STEP(waitFor("完成"));
    rest(std::chrono::seconds(5));
    STEP(tap("完成"));
    STEP(waitFor("发布录音"));
    const std::string take = "夜曲" + std::to_string(++takes_);
    STEP(typeInto("给录音起个名字", take));
    STEP(pressReturn());
    STEP(tap("发布"));
    STEP(waitUntilGone("发布录音"));
    STEP(waitForWorld("published by 10001: " + take));
    STEP(back());

    // The Me tab, then the buddy tab.
    STEP(tap("我的设置"));
    STEP(waitFor("Zorva号：10001"));
    STEP(tap("我的好友"));
    STEP(waitFor("最近联系人 (", kDefaultLimit, true));
    return ::testing::AssertionSuccess();
  }

  // The newest recording of the latest list: the last take the world says was published (a round
  // given up after its publishing still counts it), else the world's own newest.
  std::string newestRecording() {
    const std::string published = "published by 10001: ";
    const auto deeds = world().deeds();
    for (auto deed = deeds.rbegin(); deed != deeds.rend(); ++deed) {
      const auto at = deed->find(published);
      if (at == std::string::npos) continue;
      const auto name = deed->substr(at + published.size());
      if (name.rfind("夜曲", 0) == 0) return name;
    }
    return "[经典] 童年";
  }

  // Back to the buddy tab from wherever a given-up round left the window: a call hung up, a
  // channel's room left from its menu, a sheet, the keyboard or a screen closed with the way back,
  // then the buddy tab. False when the tab bar could not be reached.
  bool backToTheBuddyTab() {
    constexpr std::chrono::seconds kShort{5};
    for (int attempt = 0; attempt < 12; ++attempt) {
      if (shows("挂断")) {
        (void)tap("挂断");
        (void)waitUntilGone("挂断", kShort);
        continue;
      }
      if (shows("公屏") && showsImage("icon_channel_menu.png")) {
        if (tapImage("icon_channel_menu.png") && waitFor("退出频道", kShort) && tap("退出频道"))
          (void)waitUntilGone("公屏", kShort);
        else
          (void)pressEscape();
        continue;
      }
      if (waitUntilTappable("我的好友", std::chrono::seconds(1)) && tap("我的好友") &&
          waitFor("最近联系人 (", kShort, true))
        return true;
      (void)back();
      rest(std::chrono::milliseconds(300));
    }
    return false;
  }

  // The program started again on the same home and signed in (a new world: the takes start over),
  // when a round left the window where the way back does not reach.
  void restartProgram() {
    ++restarts_;
    std::printf("the program is started again (restart %d): the figures after this hold a new start\n", restarts_);
    std::fflush(stdout);
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
    ASSERT_TRUE(waitFor("最近联系人 (", kDefaultLimit, true));
  }

  // Rounds for the minutes. A failed round is reported, the window brought back to the buddy tab
  // (the program started again when that fails) and the next round starts from there: a long run
  // goes on to its measurements.
  void useFor(double minutes) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::ratio<60>>(minutes);
    while (std::chrono::steady_clock::now() < end) {
      const auto done = round();
      ++rounds_;
      if (done) continue;
      ++failedRounds_;
      // The failure's first lines say the step and the screen; the world's whole record follows.
      std::string message = done.message();
      if (message.size() > 3000) message = message.substr(0, 3000) + " [...]";
      std::printf("round %d failed: %s\n", rounds_, message.c_str());
      std::fflush(stdout);
      const bool back = !programEnded() && backToTheBuddyTab();
      if (!back) {
        ASSERT_NO_FATAL_FAILURE(restartProgram());
      }
      // What the given-up round asked of the world and came late answers none of the next round's waits.
      passWorldRecord();
      std::printf("round %d given up; %s\n", rounds_,
                  back ? "the window is back on the buddy tab" : "the program was started again");
      std::fflush(stdout);
    }
  }

  // On the buddy tab, at rest for the set time.
  Figures restAndMeasure(const char* when) {
    rest(std::chrono::milliseconds(static_cast<long>(gRestSeconds * 1000)));
    const auto figures = measure();
    print(when, figures);
    // ZORVA_SESSION_TRIM=1: the same after the allocator gave back its free pages (what of the
    // growth is memory freed and kept by the allocator's arenas).
    if (const char* trim = std::getenv("ZORVA_SESSION_TRIM"); trim && std::string(trim) == "1") {
      malloc_trim(0);
      print("  after malloc_trim:", measure());
    }
    // ZORVA_SESSION_SMAPS=<folder>: the process's mappings at each measurement (smaps-1.txt, ...),
    // to compare what grew mapping by mapping.
    if (const char* folder = std::getenv("ZORVA_SESSION_SMAPS"); folder && *folder) {
      std::ifstream smaps("/proc/self/smaps");
      std::ofstream(std::filesystem::path(folder) / ("smaps-" + std::to_string(++measurements_) + ".txt"))
          << smaps.rdbuf();
    }
    return figures;
  }

  int lines_ = 0;
  int restarts_ = 0;
  int measurements_ = 0;
  // Takes performed (their names stay unique across restarts of the program).
  int takes_ = 0;
  int rounds_ = 0;
  int failedRounds_ = 0;
};

TEST_F(SessionMemory, IdleBuddyTabAfterTwoStretchesOfUse) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  std::filesystem::copy_file(AppFolders::shared().art() / "demo_avatar.png", ui::PhotoAlbum::folder() / "beach.png");
  ASSERT_TRUE(waitFor("最近联系人 (", kDefaultLimit, true));
  const auto fresh = restAndMeasure("fresh sign-in:");
  const auto freshLibraries = librariesResident();

  ASSERT_NO_FATAL_FAILURE(useFor(gMinutes));
  const int firstRounds = rounds_;
  const auto first = restAndMeasure("after the first stretch:");
  const auto [firstLibrariesMb, firstLibraries] = librariesOpenedSince(freshLibraries);
  ASSERT_NO_FATAL_FAILURE(useFor(gMinutes));
  const auto second = restAndMeasure("after the second stretch:");
  const auto [secondLibrariesMb, secondLibraries] = librariesOpenedSince(freshLibraries);

  std::printf("%d + %d rounds in two stretches of %.1f minutes (%d failed and were left, %d restarts of the "
              "program); %d lines written, %d takes\n",
              firstRounds, rounds_ - firstRounds, gMinutes, failedRounds_, restarts_, lines_, takes_);
  std::printf("resident: fresh %.1f MB, after the first stretch %.1f MB, after the second %.1f MB\n", fresh.rssMb,
              first.rssMb, second.rssMb);
  printBreakdown("the first stretch", fresh, first);
  printBreakdown("the second stretch", first, second);
  const double grown = first.rssMb - fresh.rssMb, again = second.rssMb - first.rssMb;
  std::printf("goal: within 8 MB of the fresh sign-in after the first stretch (%+.1f MB): %s; "
              "the second stretch adds under 2 MB (%+.1f MB): %s\n",
              grown, grown <= 8 ? "met" : "missed", again, again < 2 ? "met" : "missed");
  std::printf("libraries opened since the fresh sign-in (first used in a round: FFmpeg's and what they load): "
              "%d holding %.1f MB after the first stretch, %d holding %.1f MB after the second\n",
              firstLibraries, firstLibrariesMb, secondLibraries, secondLibrariesMb);
  std::printf("heap in use: %+.1f MB over the first stretch, %+.1f MB over the second\n",
              first.heapInUseMb - fresh.heapInUseMb, second.heapInUseMb - first.heapInUseMb);
  // Under heaptrack: the process ends here, so that its leak report lists what the session holds at
  // rest (an orderly end frees the world's records and the caches first).
  if (const char* now = std::getenv("ZORVA_SESSION_END_AT_ONCE"); now && std::string(now) == "1") {
    std::fflush(nullptr);
    std::_Exit(0);
  }
}

}  // namespace
}  // namespace zorva::journeys

int main(int argc, char** argv) {
  // One heap for every thread, as the program's own entry sets it before its first thread.
  mallopt(M_ARENA_MAX, 1);
  ::testing::InitGoogleTest(&argc, argv);
  const auto number = [](const char* text, double fallback) {
    if (!text || !*text) return fallback;
    const double value = std::strtod(text, nullptr);
    return value > 0 ? value : fallback;
  };
  zorva::journeys::gMinutes = number(argc > 1 ? argv[1] : std::getenv("ZORVA_SESSION_MINUTES"), 30);
  zorva::journeys::gRestSeconds = number(argc > 2 ? argv[2] : std::getenv("ZORVA_SESSION_REST"), 30);
  zorva::HttpClient::initialise();
  // The program's folders in a home of its own (the journey gives the program its own below it).
  zorva::test::TempDir home;
  ::setenv("ZORVA_HOME", home.path().c_str(), 1);
  return RUN_ALL_TESTS();
}
