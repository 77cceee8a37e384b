#include <gtest/gtest.h>

#include "app/ProgramStart.h"
#include "foundation/logging/StandardOutput.h"
#include "tests/support/StandardOutputPipe.h"

namespace zorva::app {
namespace {

// The program's standard-output lines go to standard output, but a headless run keeps its standard
// output for its report lines and sends them to standard error.
TEST(ProgramStartTest, StandardOutputLinesLeaveAHeadlessRunsReportAlone) {
  struct Case {
    const char* name;
    bool headless;
    const char* onStandardOutput;
    const char* onStandardError;
  };
  const Case cases[] = {
      {"window or pictures", false, "Is multiinstance = 0\n", ""},
      {"headless", true, "", "Is multiinstance = 0\n"},
  };
  const int before = Utils::standardOutputDescriptor();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    zorva::test::Pipe standardOutput, standardError;
    ASSERT_TRUE(standardOutput.open() && standardError.open());
    chooseStandardOutput(row.headless, standardOutput.writeEnd(), standardError.writeEnd());
    Utils::printToStandardOutput("Is multiinstance = 0");
    Utils::setStandardOutputDescriptor(before);
    EXPECT_EQ(standardOutput.drain(), row.onStandardOutput);
    EXPECT_EQ(standardError.drain(), row.onStandardError);
  }
}

}  // namespace
}  // namespace zorva::app
