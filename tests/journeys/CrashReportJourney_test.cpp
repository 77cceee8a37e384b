// The program closed abnormally last time (its crash capture left the indicator behind): the next
// start offers to send the error information, and "提交" sends the log to the feedback host, tagged
// as a crash report (before any login: no account's number yet). The start after that asks no more,
// and leaving its login screen finds the saved account signed in.
#include <filesystem>

#include "foundation/files/MediaFiles.h"
#include "platform/Files.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::journeys {
namespace {

class CrashReportJourney : public Journey {};

constexpr const char* kCrashTitle = "你的Zorva上次异常关闭";

TEST_F(CrashReportJourney, TheNextStartSendsTheLogOnce) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  const std::filesystem::path indicator = Utils::getCrashIndicatorFileName();
  endProgram();
  // What the crash capture leaves when the program goes down.
  ASSERT_TRUE(files::writeAtomically(indicator, ""));

  startProgram();
  ASSERT_TRUE(waitFor(kCrashTitle));
  ASSERT_TRUE(waitFor("如果你愿意，可以提交错误信息帮助Zorva进行改进。"));
  ASSERT_TRUE(pressAlertButton("提交"));
  ASSERT_TRUE(waitUntilGone(kCrashTitle));
  bool withLog = false;
  ASSERT_TRUE(waitForFeedback("[crash]", &withLog));
  EXPECT_TRUE(withLog) << "the crash report came without the log";
  // The saved account signs in as at any start.
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));

  // The next start: nothing to report.
  endProgram();
  startProgram();
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  EXPECT_FALSE(shows(kCrashTitle)) << screenTexts();
  ASSERT_NE(world().chatMedia(), nullptr);
  EXPECT_TRUE(world().chatMedia()->feedbacks().empty()) << "a report sent to the new world";
  // The saved account signed in behind the login screen: "返回" goes to it.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("忘记密码？"));
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));
  EXPECT_FALSE(shows("游客")) << screenTexts();
}

}  // namespace
}  // namespace zorva::journeys
