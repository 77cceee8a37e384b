#include <gtest/gtest.h>

#include <atomic>

#include "foundation/transfer/FeedbackUpload.h"
#include "foundation/transfer/TransferSettings.h"
#include "service/biz/ImBizNetBridge.h"
#include "service/statistics/StatisticCallers.h"
#include "tests/service/statistics/StatisticsFixture.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"

namespace zorva {
namespace {

// The statistics shell of a core without screens.
using StatisticsOnlyShell = StatisticReportingShell<DetachedShell>;

// The messaging core reporting through the statistics shell; the reports leave on its link.
class StatisticShellTest : public testing::BizLoopTest {
 protected:
  StatisticShellTest() {
    biz->state.loginedSuccess = true;
    HttpStatisticUtil::Options options;
    options.sources = std::make_shared<ClientStatisticSources>(biz);
    options.documents = documents.path();
    options.transport = [](const std::string&) { return 0; };
    util = std::make_shared<HttpStatisticUtil>(loop, std::move(options));
    biz->setShell(std::make_shared<StatisticsOnlyShell>(util));
  }

  std::vector<pb::StatisticsPack> packs() const {
    std::vector<pb::StatisticsPack> out;
    for (const auto& envelope : net->sentOf(pb::ZProto_TypeUploadStatistics))
      for (const auto& pack : envelope.uploadstatistics().infos()) out.push_back(pack);
    return out;
  }

  testing::TestStore store;
  test::TempDir documents;
  std::shared_ptr<HttpStatisticUtil> util;
};

TEST_F(StatisticShellTest, BuddyRequestsAndLookUpsAreReportedOnTheLink) {
  biz->addBuddy(7, "hi", "seven", "");
  biz->acceptAddBuddyRequest(8, true);
  biz->queryImUserByImid(12345);
  const auto sent = packs();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].act(), "sjzorvafriendadd");
  EXPECT_EQ(sent[0].typ(), 0u) << "a request sent";
  EXPECT_EQ(sent[1].act(), "sjzorvafriendadd");
  EXPECT_EQ(sent[1].typ(), 1u) << "a request accepted";
  EXPECT_EQ(sent[2].act(), "sjzorvapmfind");
}

TEST(StatisticAppDelegateTest, TheCoresCallsReachTheReporter) {
  auto clock = std::make_shared<ManualClock>();
  RunLoop loop(clock);
  loop.bindToCurrentThread();
  test::TempDir documents;
  testing::StatisticsRole host;
  auto settings = std::make_shared<StatisticsSettings>(StatisticsSettings::defaults());
  settings->statisticsHost = host.host();
  auto sources = std::make_shared<testing::FakeStatisticSources>();
  HttpStatisticUtil::Options options;
  options.sources = sources;
  options.settings = settings;
  options.documents = documents.path();
  options.transport = [http = HttpStatisticUtil::httpTransport(settings)](const std::string& address) {
    return address.find("/c.gif?") == std::string::npos ? http(address) : 0;
  };
  auto util = std::make_shared<HttpStatisticUtil>(loop, std::move(options));
  StatisticReportingAppDelegate<DetachedAppDelegate> delegate(util);

  delegate.loginInfo(5, 6, 7, 0, 2);
  util->waitUntilIdle();
  delegate.uploadDeviceInfoWhenLogin(500);
  util->waitUntilIdle();
  delegate.delFriend(9);
  util->waitUntilIdle();

  const auto lines = host.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("act=sjzorvalogin&pass=alice&uid=500&typ=2&fip=10.0.0.7&lft=5&lt=6&lit=7&sjp=0&"),
            std::string::npos);
  EXPECT_NE(lines[1].find("act=sjzorvainfo&uid=500&"), std::string::npos);
  ASSERT_EQ(sources->sentMessages().size(), 1u);
  EXPECT_EQ(sources->sentMessages()[0], Value::parse(R"({"act":"sjzorvadfr","uid":500})"));
}

class NoDns : public HostResolver {
 public:
  std::optional<std::vector<std::string>> resolve(const std::string&) override { return std::nullopt; }
};

// Every server refusing: the network centre's failure report reaches the statistics host once,
// and the failure's report with the log reaches the feedback service.
TEST(StatisticLoginFailureTest, FailedServerSelectionSendsTheLoginReport) {
  auto clock = std::make_shared<ManualClock>();
  RunLoop loop(clock);
  loop.bindToCurrentThread();
  RunLoop::setMain(&loop);
  {
    test::LoopbackHttpServer feedback;
    std::atomic<int> feedbackPosts{0};
    feedback.server().Post("/post.action", [&](const httplib::Request&, httplib::Response& response) {
      ++feedbackPosts;
      response.status = 200;
    });
    feedback.start();
    auto transfer = TransferSettings::defaults();
    transfer.feedbackHost = feedback.hostPort();
    TransferSettings::setShared(std::make_shared<const TransferSettings>(transfer));
    testing::TestStore store;
    test::TempDir documents;
    testing::StatisticsRole host;
    auto settings = std::make_shared<StatisticsSettings>(StatisticsSettings::defaults());
    settings->statisticsHost = host.host();
    auto biz = std::make_shared<ImBiz>(loop);
    HttpStatisticUtil::Options options;
    options.sources = std::make_shared<ClientStatisticSources>(biz);
    options.settings = settings;
    options.documents = documents.path();
    auto util = std::make_shared<HttpStatisticUtil>(loop, std::move(options));
    biz->setShell(std::make_shared<StatisticsOnlyShell>(util));

    ImBizNetBridge::Options bridgeOptions;
    bridgeOptions.settings.useGateway = false;
    bridgeOptions.settings.fallbackList1 = {"127.0.0.1"};
    bridgeOptions.settings.fallbackList2.clear();
    bridgeOptions.settings.portBase = static_cast<std::uint16_t>(test::unusedLoopbackPort());
    bridgeOptions.settings.portCount = 1;
    bridgeOptions.resolver = std::make_shared<NoDns>();
    bridgeOptions.random = [] { return 0u; };
    auto bridge = ImBizNetBridge::install(*biz, bridgeOptions);

    biz->loginFromUI("bob", "secret");
    EXPECT_TRUE(loop.runUntil([&] { return host.count() > 0; }, std::chrono::seconds(10)));
    util->waitUntilIdle();
    const auto lines = host.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("act=sjzorvalogin&pass=bob&uid=500&typ=1&"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("secret"), std::string::npos);
    EXPECT_TRUE(loop.runUntil([&] { return feedbackPosts > 0; }, std::chrono::seconds(10)));
    // The upload's answer comes back to the loop, where the upload lets itself go.
    ASSERT_TRUE(loop.runUntil([] { return httpAction::pendingCount() == 0; }, std::chrono::seconds(10)));
    TransferSettings::setShared(nullptr);

    biz->logout();
    loop.runUntilIdle();
    util.reset();
    bridge.reset();
    biz.reset();
  }
  RunLoop::setMain(nullptr);
}

}  // namespace
}  // namespace zorva
