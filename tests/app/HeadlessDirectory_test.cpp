// The headless directory run. Against the world's directory it reports each list with its channels,
// and a later run finds the lists unchanged until the host changes them. Against a hostile directory
// server (every list and the recommended channels answered with JSON nested 200,000 deep) the run
// ends by itself, reports each list as failed with the reason and stores nothing; nothing recurses
// into the nesting.
#include "app/directory/HeadlessDirectory.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "service/contacts/MUser.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/LogTrap.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tools/directorypeer/DirectoryPeer.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::app {
namespace {

class HeadlessDirectoryTest : public ::testing::Test {
 protected:
  HeadlessDirectoryTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    UserDefaults::setStandard(std::make_shared<UserDefaults>(dir.path() / "defaults.plist"));
    MUser::setShared(std::make_shared<MUser>());
    peers = localpeers::LocalPeers::start();
  }
  ~HeadlessDirectoryTest() override {
    peers.reset();
    MUser::setShared(nullptr);
    UserDefaults::setStandard(nullptr);
    RunLoop::setMain(nullptr);
  }

  // A run against the directory at host; its report lines in `lines`.
  HeadlessDirectoryResult run(const std::string& host) {
    lines.clear();
    HeadlessDirectoryOptions options;
    options.server = localpeers::LocalPeers::kAddress;
    options.port = peers->servicePort();
    options.account = "alice";
    options.password = "secret";
    options.host = host;
    options.report = [this](const std::string& line) { lines.push_back(line); };
    return runHeadlessDirectory(loop, options);
  }
  long count(const std::string& part) const {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; });
  }

  zorva::test::TempDir dir;
  zorva::test::LogTrap log{dir / "log"};
  testing::TestStore store{"alice"};
  RunLoop loop;
  std::unique_ptr<localpeers::LocalPeers> peers;
  std::vector<std::string> lines;
};

TEST_F(HeadlessDirectoryTest, ListsNested200000DeepFailAndTheRunEnds) {
  ASSERT_TRUE(peers);
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  zorva::test::LoopbackHttpServer server;
  const auto answer = [&deep](const httplib::Request&, httplib::Response& response) {
    response.set_content(deep, "application/json; charset=utf-8");
  };
  server.server().Get("/commend_channel/recommendcell.php", answer);
  server.server().Get("/recommendcell1", answer);
  server.start();

  const auto result = run(server.url(""));

  EXPECT_TRUE(result.signedIn);
  EXPECT_EQ(result.failed, 5);
  EXPECT_EQ(result.lists, 0);
  EXPECT_FALSE(result.recommended);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(count("failed: the answer is nested more than 16 deep"), 5) << ::testing::PrintToString(lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "directory: recommended channels: none"), lines.end());
  EXPECT_NE(log.everything().find("recommended channels refused: the answer is nested more than 16 deep"), std::string::npos);
}

// Against the world's directory: the first run fetches the five lists and names their channels; a
// second run finds them unchanged (the host answers "not modified"); after the host changed them
// they are fetched again.
TEST_F(HeadlessDirectoryTest, ListsAreFetchedThenFoundUnchangedUntilTheHostChangesThem) {
  ASSERT_TRUE(peers);
  ASSERT_NE(peers->directory(), nullptr);
  const auto& channel = directorypeer::DirectoryPeer::channels().front();
  const std::string named = fmt::format("{} ({})", channel.nick, channel.asid);

  const auto first = run(peers->directoryUrl());
  EXPECT_TRUE(first.ok()) << ::testing::PrintToString(lines);
  EXPECT_EQ(first.lists, 5);
  EXPECT_EQ(first.unchanged, 0);
  EXPECT_EQ(count(") fetched, "), 5) << ::testing::PrintToString(lines);
  EXPECT_GE(count(named), 1) << "the lists name the channels by title and number: " << ::testing::PrintToString(lines);
  EXPECT_EQ(count("directory: recommended "), 1);

  const int fullAnswers = peers->directory()->fullAnswers();
  const auto second = run(peers->directoryUrl());
  EXPECT_TRUE(second.ok()) << ::testing::PrintToString(lines);
  EXPECT_EQ(second.unchanged, 5);
  EXPECT_EQ(count(") unchanged, "), 5) << ::testing::PrintToString(lines);
  EXPECT_GE(count(named), 1) << "the stored lists still name their channels";
  EXPECT_GE(peers->directory()->notModified(), 5);

  peers->directory()->bumpVersion();
  const auto third = run(peers->directoryUrl());
  EXPECT_TRUE(third.ok()) << ::testing::PrintToString(lines);
  EXPECT_EQ(third.unchanged, 0);
  EXPECT_EQ(count(") fetched, "), 5) << ::testing::PrintToString(lines);
  EXPECT_GE(peers->directory()->fullAnswers(), fullAnswers + 5);
}

}  // namespace
}  // namespace zorva::app
