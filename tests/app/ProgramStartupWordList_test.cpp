// The sensitive-word list comes with the program's start-up, whatever mode runs after it: the room
// run without a window reports the public text of the embedded world's room without the line that
// holds a listed word, as the window hides it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/program/ProgramStartup.h"
#include "app/voice/RoomJoinRun.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "service/contacts/MUser.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva::app {
namespace {

// The process-wide state a new start of the program begins without.
void forgetProcessState() {
  DBCenter::setShared(nullptr);
  DBMyInfo::setShared(nullptr);
  MUser::setShared(nullptr);
  UserDefaults::setStandard(nullptr);
  AppFolders::setShared(nullptr);
}

class ProgramStartupWordList : public ::testing::Test {
 protected:
  ProgramStartupWordList() {
    if (const char* home = std::getenv("ZORVA_HOME")) previousHome_ = home;
    ::setenv("ZORVA_HOME", home_.path().c_str(), 1);
    forgetProcessState();
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
  }
  ~ProgramStartupWordList() override {
    startup.reset();
    RunLoop::setMain(nullptr);
    forgetProcessState();
    if (previousHome_) ::setenv("ZORVA_HOME", previousHome_->c_str(), 1);
    else ::unsetenv("ZORVA_HOME");
  }

  zorva::test::TempDir home_;
  zorva::test::TempDir logs_;
  zorva::test::LogTrap log{logs_ / "log"};
  std::optional<std::string> previousHome_;
  RunLoop loop;
  std::unique_ptr<ProgramStartup> startup;
};

TEST_F(ProgramStartupWordList, TheHeadlessRoomReportLeavesOutTheLineWithAListedWord) {
  std::string error;
  startup = ProgramStartup::start({ServiceAddress{{}, 0}, "alice", "demo-password", 1}, error);
  ASSERT_NE(startup, nullptr) << error;
  // No screen asks for the list: the start-up did.
  ASSERT_TRUE(loop.runUntil([] { return MUser::sharedUser()->filterLoaded(); }, std::chrono::seconds(20)))
      << "the word list was not loaded";

  RoomJoinOptions room;
  room.voice.device = "null";
  // The world's members write a line every 5 s; the second holds a listed word, the third comes after it
  // (a margin of two lines for a loaded machine).
  room.stay = std::chrono::seconds(24);
  const auto run = runRoomJoin(loop, startup->service().address, startup->service().port, room);
  ASSERT_TRUE(run.joined);
  std::string lines;
  for (const auto& line : run.textLines) lines += line + "\n";
  const auto has = [&](const std::string& part) {
    return std::any_of(run.textLines.begin(), run.textLines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("大家好，欢迎来到语音大厅！")) << lines;
  EXPECT_TRUE(has("下一首谁来唱？")) << "the line after the listed one came: " << lines;
  EXPECT_FALSE(has("赌博")) << lines;
}

}  // namespace
}  // namespace zorva::app
