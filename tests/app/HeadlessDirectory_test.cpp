// The headless directory run against a hostile directory server: every list and the recommended
// channels are answered with JSON nested 200,000 deep. The run ends by itself, reports each list as
// failed with the reason and stores nothing; nothing recurses into the nesting.
#include "app/directory/HeadlessDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "service/contacts/MUser.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/LogTrap.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::app {
namespace {

TEST(HeadlessDirectory, ListsNested200000DeepFailAndTheRunEnds) {
  zorva::test::TempDir dir;
  zorva::test::LogTrap log{dir / "log"};
  testing::TestStore store{"alice"};
  RunLoop loop;
  loop.bindToCurrentThread();
  RunLoop::setMain(&loop);
  UserDefaults::setStandard(std::make_shared<UserDefaults>(dir.path() / "defaults.plist"));
  MUser::setShared(std::make_shared<MUser>());
  auto peers = localpeers::LocalPeers::start();
  ASSERT_TRUE(peers);

  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  zorva::test::LoopbackHttpServer server;
  const auto answer = [&deep](const httplib::Request&, httplib::Response& response) {
    response.set_content(deep, "application/json; charset=utf-8");
  };
  server.server().Get("/commend_channel/recommendcell.php", answer);
  server.server().Get("/recommendcell1", answer);
  server.start();

  HeadlessDirectoryOptions options;
  options.server = localpeers::LocalPeers::kAddress;
  options.port = peers->servicePort();
  options.account = "alice";
  options.password = "secret";
  options.host = server.url("");
  std::vector<std::string> lines;
  options.report = [&lines](const std::string& line) { lines.push_back(line); };
  const auto result = runHeadlessDirectory(loop, options);

  EXPECT_TRUE(result.signedIn);
  EXPECT_EQ(result.failed, 5);
  EXPECT_EQ(result.lists, 0);
  EXPECT_FALSE(result.recommended);
  EXPECT_FALSE(result.ok());
  const auto failed = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("failed: the answer is nested more than 16 deep") != std::string::npos;
  });
  EXPECT_EQ(failed, 5) << ::testing::PrintToString(lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "directory: recommended channels: none"), lines.end());
  EXPECT_NE(log.everything().find("recommended channels refused: the answer is nested more than 16 deep"), std::string::npos);

  MUser::setShared(nullptr);
  UserDefaults::setStandard(nullptr);
  RunLoop::setMain(nullptr);
}

}  // namespace
}  // namespace zorva::app
