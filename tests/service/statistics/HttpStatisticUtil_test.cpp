#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>

#include "tests/service/statistics/StatisticsFixture.h"

namespace zorva {
namespace {

using testing::StatisticsTest;

constexpr const char* kTail = "&sys=0&ver=2.1.15";
constexpr const char* kDeviceInfo =
    "act=sjzorvainfo&uid=500&sjp=Apple&from=&sjm=iPhone_4&ntm=cmnet&net=3&imei=0a1b2c3d4e5f&tpp=3&sys=0&ver=2.1.15";

std::string statLine(const std::string& param) { return "GET /p.php?" + param + " HTTP/1.1"; }
std::string collectorLine(const std::string& param) { return "GET /c.gif?" + param + " HTTP/1.1"; }

TEST_F(StatisticsTest, HttpEventsSendTheirExactRequestLines) {
  auto& stats = make();
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string param;
  };
  const std::string imei = "imei=0a1b2c3d4e5f";
  const Case cases[] = {
      {"install", [&] { stats.install(); }, "act=install&sjp=apple&from=&sjm=iPhone_4&" + imei},
      {"update", [&] { stats.update(); }, "act=update&sjp=apple&from=&sjm=iPhone_4&" + imei},
      {"appStart", [&] { stats.appStart(); }, "act=sjzorvasm&" + imei},
      {"appCrash", [&] { stats.appCrash(); }, "act=sjzorvacr&" + imei},
      {"regSuccess", [&] { stats.regSuccessWithRegCode(); }, "act=sjzorvareg&" + imei},
      {"regFailed -1", [&] { stats.regFailedWithRegCode(-1); }, "act=sjzorvaRegFai&err=3&" + imei + "&net=3"},
      {"regFailed -8", [&] { stats.regFailedWithRegCode(-8); }, "act=sjzorvaRegFai&err=4&" + imei + "&net=3"},
      {"regFailed 1", [&] { stats.regFailedWithRegCode(1); }, "act=sjzorvaRegFai&err=5&" + imei + "&net=3"},
      {"regFailed -4", [&] { stats.regFailedWithRegCode(-4); }, "act=sjzorvaRegFai&err=7&" + imei + "&net=3"},
      {"regFailed 8", [&] { stats.regFailedWithRegCode(8); }, "act=sjzorvaRegFai&err=8&" + imei + "&net=3"},
      {"loginInfo", [&] { stats.loginInfo(120, 300, 450, 0, 2); },
       "act=sjzorvalogin&pass=alice&uid=500&typ=2&fip=10.0.0.7&lft=120&lt=300&lit=450&sjp=0&" + imei + "&tpp=3&net=3"},
      {"loginInfo failed", [&] { stats.loginInfo(0, 0, 0, -7, 3); },
       "act=sjzorvalogin&pass=alice&uid=500&typ=3&fip=10.0.0.7&lft=0&lt=0&lit=0&sjp=-7&" + imei + "&tpp=3&net=3"},
  };
  for (const auto& c : cases) {
    const auto before = statisticsHost.count();
    c.call();
    settle();
    ASSERT_EQ(statisticsHost.count(), before + 1) << c.name;
    EXPECT_EQ(statisticsHost.lines().back(), statLine(c.param + kTail)) << c.name;
  }
  EXPECT_EQ(core.count(), 0u) << "only the device information is kept for the collectors";
  EXPECT_TRUE(sources->sentMessages().empty());
}

TEST_F(StatisticsTest, CommonValuesFollowTheClientAndMissingOnesDropTheirKey) {
  struct Case {
    const char* name;
    std::function<void(testing::FakeStatisticSources&)> setUp;
    std::string login;
    std::string device;
  };
  const Case cases[] = {
      {"wifi, no link, no carrier",
       [](auto& s) {
         s.fip.reset();
         s.carrier.reset();
       },
       "act=sjzorvalogin&pass=alice&uid=500&typ=1&lft=1&lt=2&lit=3&sjp=0&imei=0a1b2c3d4e5f&tpp=3&net=3",
       "act=sjzorvainfo&uid=9&sjp=Apple&from=&sjm=iPhone_4&net=3&imei=0a1b2c3d4e5f&tpp=3"},
      {"guest on cellular",
       [](auto& s) {
         s.guest = true;
         s.byPhone = true;
         s.netType = 2;
         s.login.reset();
       },
       "act=sjzorvalogin&uid=500&typ=1&fip=10.0.0.7&lft=1&lt=2&lit=3&sjp=0&imei=0a1b2c3d4e5f&tpp=5&net=1",
       "act=sjzorvainfo&uid=9&sjp=Apple&from=&sjm=iPhone_4&ntm=cmnet&net=1&imei=0a1b2c3d4e5f&tpp=5"},
      {"registered by phone, no network",
       [](auto& s) {
         s.byPhone = true;
         s.netType = 0;
       },
       "act=sjzorvalogin&pass=alice&uid=500&typ=1&fip=10.0.0.7&lft=1&lt=2&lit=3&sjp=0&imei=0a1b2c3d4e5f&tpp=1&net=1",
       "act=sjzorvainfo&uid=9&sjp=Apple&from=&sjm=iPhone_4&ntm=cmnet&net=1&imei=0a1b2c3d4e5f&tpp=1"},
  };
  for (const auto& c : cases) {
    sources = std::make_shared<testing::FakeStatisticSources>();
    c.setUp(*sources);
    auto& stats = make();
    stats.loginInfo(1, 2, 3, 0, 1);
    settle();
    stats.uploadDeviceInfoWhenLogin(9);
    settle();
    const auto lines = statisticsHost.lines();
    ASSERT_GE(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[lines.size() - 2], statLine(c.login + kTail)) << c.name;
    EXPECT_EQ(lines.back(), statLine(c.device + kTail)) << c.name;
  }
}

TEST_F(StatisticsTest, EscapedValuesNeitherAddParametersNorBreakTheRequest) {
  sources->login = "bob&uid=1#frag ment";
  sources->carrier = "Carrier=One & Co";
  auto& stats = make();
  stats.loginInfo(1, 2, 3, 0, 1);
  stats.uploadDeviceInfoWhenLogin(500);
  settle();

  ASSERT_EQ(statisticsHost.count(), 2u) << "both requests reached the host";
  for (const auto& params : statisticsHost.params()) {
    EXPECT_EQ(params.count("uid"), 1u);
    EXPECT_EQ(params.find("uid")->second, "500");
    EXPECT_EQ(params.count("sys"), 1u);
    EXPECT_EQ(params.find("ver")->second, "2.1.15");
  }
  const auto login = statisticsHost.params()[0].find("act")->second == "sjzorvalogin" ? 0 : 1;
  EXPECT_EQ(statisticsHost.params()[login].find("pass")->second, "bob&uid=1#frag ment");
  EXPECT_EQ(statisticsHost.params()[1 - login].find("ntm")->second, "Carrier=One & Co");
  EXPECT_NE(statisticsHost.lines()[login].find("pass=bob%26uid%3D1%23frag%20ment&"), std::string::npos);

  // The kept report is escaped the same way and a collector reads the same values.
  ASSERT_EQ(collectors[0].count(), 1u);
  EXPECT_EQ(collectors[0].params()[0].find("ntm")->second, "Carrier=One & Co");
}

TEST_F(StatisticsTest, DeviceReportIsKeptUntilACollectorConfirmsIt) {
  auto& stats = make();
  collectors[0].answer(500);
  stats.uploadDeviceInfoWhenLogin(500);
  settle();
  EXPECT_EQ(statisticsHost.lines(), std::vector<std::string>{statLine(kDeviceInfo)});
  EXPECT_EQ(core.lines(), std::vector<std::string>{collectorLine(kDeviceInfo)}) << "core collector asked once";
  EXPECT_EQ(collectorCounts(), (std::vector<std::size_t>{1, 1, 0, 0, 0})) << "stops at the first 200";
  EXPECT_EQ(collectors[1].lines().back(), collectorLine(kDeviceInfo));
  EXPECT_FALSE(std::filesystem::exists(reportFile(500)));

  // The core collector's 200 does not count; its address as the fourth collector then refuses.
  collectors[0].answer(404);
  collectors[1].answer(404);
  collectors[2].answer(503);
  core.answer(404);
  core.script({200, 404});
  collectors[3].answer(404);
  collectors[4].answer(404);
  stats.uploadDeviceInfoWhenLogin(500);
  settle();
  EXPECT_EQ(core.count(), 3u) << "once as the core collector, once as the fourth collector";
  EXPECT_EQ(collectorCounts(), (std::vector<std::size_t>{2, 2, 1, 1, 1}));
  EXPECT_EQ(test::readWholeFile(reportFile(500)), kDeviceInfo) << "a failed report stays";

  // A newer report of the same account replaces the file; the next drain sends the newer one.
  sources->setCarrier("ctl");
  stats.uploadDeviceInfoWhenLogin(500);
  settle();
  const std::string newer =
      "act=sjzorvainfo&uid=500&sjp=Apple&from=&sjm=iPhone_4&ntm=ctl&net=3&imei=0a1b2c3d4e5f&tpp=3&sys=0&ver=2.1.15";
  EXPECT_EQ(test::readWholeFile(reportFile(500)), newer);
  EXPECT_EQ(stats.getAllReportActiveTaskFileName(), std::vector<std::filesystem::path>{reportFile(500)});

  collectors[2].answer(200);
  stats.executeReportTask(std::nullopt);
  settle();
  EXPECT_EQ(collectors[2].lines().back(), collectorLine(newer));
  EXPECT_FALSE(std::filesystem::exists(reportFile(500)));
}

TEST_F(StatisticsTest, TheCollectorRoadsAnswerWhetherOneTookTheParameters) {
  auto& stats = make();
  EXPECT_EQ(stats.getCommonString("sjzorvainfo"), "&sys=0&ver=2.1.15");
  EXPECT_EQ(stats.getCommonString("other"), stats.getCommonString("sjzorvainfo")) << "the act changes nothing";

  core.answer(404);
  EXPECT_FALSE(stats.doSendDataToCorePexo("act=x"));
  core.answer(200);
  EXPECT_TRUE(stats.doSendDataToCorePexo("act=x"));
  EXPECT_EQ(core.lines().back(), collectorLine("act=x"));

  collectors[0].answer(500);
  collectors[1].answer(200);
  EXPECT_TRUE(stats.doSendDataToPexo("act=y"));
  EXPECT_EQ(collectorCounts(), (std::vector<std::size_t>{1, 1, 0, 0, 0})) << "stops at the first 200";
  collectors[1].answer(404);
  collectors[2].answer(404);
  collectors[3].answer(404);
  collectors[4].answer(404);
  core.answer(404);  // also the fourth collector
  EXPECT_FALSE(stats.doSendDataToPexo("act=z"));
  EXPECT_EQ(collectorCounts(), (std::vector<std::size_t>{2, 2, 1, 1, 1}));
}

TEST_F(StatisticsTest, ADrainSendsEveryAccountsReportAndLeavesOtherFiles) {
  const std::string other = "act=sjzorvainfo&uid=777&sjp=Apple&sys=0&ver=2.1.15";
  test::writeWholeFile(reportFile(777), other);
  test::writeWholeFile(documents.path() / "ReportActive" / "notes.txt", "not a report");
  auto& stats = make();
  stats.uploadDeviceInfoWhenLogin(500);
  settle();
  std::vector<std::string> sent = collectors[0].lines();
  std::sort(sent.begin(), sent.end());
  std::vector<std::string> expected = {collectorLine(kDeviceInfo), collectorLine(other)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sent, expected) << "the report another account left goes with the own one";
  EXPECT_EQ(core.count(), 2u);
  EXPECT_FALSE(std::filesystem::exists(reportFile(500)));
  EXPECT_FALSE(std::filesystem::exists(reportFile(777)));
  EXPECT_TRUE(std::filesystem::exists(documents.path() / "ReportActive" / "notes.txt"));

  // A report of another account that no collector takes stays for the next drain, whoever signs in.
  test::writeWholeFile(reportFile(888), "act=sjzorvainfo&uid=888");
  for (auto& collector : collectors) collector.answer(404);
  core.answer(404);
  stats.executeReportTask(std::nullopt);
  settle();
  EXPECT_TRUE(std::filesystem::exists(reportFile(888)));
  collectors[0].answer(200);
  stats.executeReportTask(std::nullopt);
  settle();
  EXPECT_EQ(collectors[0].lines().back(), collectorLine("act=sjzorvainfo&uid=888"));
  EXPECT_FALSE(std::filesystem::exists(reportFile(888)));
}

TEST_F(StatisticsTest, NoAccountSendsNoDeviceReport) {
  auto& stats = make();
  stats.uploadDeviceInfoWhenLogin(0);
  settle();
  EXPECT_EQ(statisticsHost.count(), 0u);
  EXPECT_EQ(core.count(), 0u);

  // With no account loaded there is no file to keep the report in.
  sources->uid = 0;
  stats.uploadDeviceInfoWhenLogin(42);
  settle();
  EXPECT_EQ(statisticsHost.count(), 1u);
  EXPECT_TRUE(stats.getAllReportActiveTaskFileName().empty());
  EXPECT_EQ(core.count(), 0u);
}

TEST_F(StatisticsTest, ReportsDuringADrainJoinOneLaterDrainAndNothingIsSentTwice) {
  auto& stats = make();
  core.hold();
  sources->setCarrier("first");
  stats.uploadDeviceInfoWhenLogin(500);
  ASSERT_TRUE(core.waitForRequests(1));
  sources->setCarrier("second");
  stats.uploadDeviceInfoWhenLogin(500);
  sources->setCarrier("third");
  stats.uploadDeviceInfoWhenLogin(500);
  core.release();
  settle();

  std::vector<std::string> carriers;
  for (const auto& params : collectors[0].params()) carriers.push_back(params.find("ntm")->second);
  EXPECT_EQ(carriers, (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(core.count(), 2u);
  EXPECT_EQ(statisticsHost.count(), 3u);
  EXPECT_FALSE(std::filesystem::exists(reportFile(500)));
}

TEST_F(StatisticsTest, ADrainStopsAtItsTimeBudget) {
  auto config = std::make_shared<StatisticsSettings>(*settings);
  config->drainBudget = std::chrono::seconds(120);
  settings = config;
  std::atomic<int> attempts{0};
  auto& stats = make([&](const std::string& address) {
    if (address.find("/c.gif?") == std::string::npos) return 200;
    ++attempts;
    clock->advance(std::chrono::seconds(50));  // each collector takes 50 s and fails
    return 0;
  });
  stats.uploadDeviceInfoWhenLogin(500);
  settle();
  // The core collector and two collectors, then the budget has run out.
  EXPECT_EQ(attempts.load(), 3);
  EXPECT_TRUE(std::filesystem::exists(reportFile(500)));
}

TEST_F(StatisticsTest, HeartbeatTicksEvery900SecondsAndSendsTheDeviceReportEveryFourth) {
  sources->channelStat = "3:1:0:2|4:0:0:1";
  make();
  const auto heartbeats = [&] { return sources->sentMessages().size(); };
  const auto deviceReports = [&] {
    settle();
    return statisticsHost.count();
  };
  EXPECT_EQ(heartbeats(), 1u) << "the first tick comes at once";
  EXPECT_EQ(sources->sentMessages()[0],
            Value::parse(R"({"act": "sjzorvado", "uid": 500, "szl": "3:1:0:2|4:0:0:1"})"));

  struct Step {
    int advanceSeconds;
    std::size_t heartbeats;
    std::size_t deviceReports;
  };
  const Step steps[] = {
      {899, 1, 0}, {1, 2, 0},  // 900 s
      {900, 3, 0},             // 1,800 s
      {899, 3, 0}, {1, 4, 1},  // 2,700 s: the fourth tick
      {900, 5, 1}, {900, 6, 1}, {900, 7, 1}, {900, 8, 2},
  };
  int elapsed = 0;
  for (const auto& step : steps) {
    elapsed += step.advanceSeconds;
    clock->advance(std::chrono::seconds(step.advanceSeconds));
    loop.runUntilIdle();
    EXPECT_EQ(heartbeats(), step.heartbeats) << elapsed << " s";
    EXPECT_EQ(deviceReports(), step.deviceReports) << elapsed << " s";
  }
  EXPECT_EQ(statisticsHost.lines().back(), statLine(kDeviceInfo));

  // Outside a channel a tick sends nothing but still counts; a login report restarts the count.
  sources->channelStat.reset();
  util->uploadDeviceInfoWhenLogin(500);
  EXPECT_EQ(util->reportActiveCount(), 0);
  for (int tick = 0; tick < 3; ++tick) {
    clock->advance(std::chrono::seconds(900));
    loop.runUntilIdle();
  }
  EXPECT_EQ(util->reportActiveCount(), 3);
  EXPECT_EQ(heartbeats(), 8u);
  EXPECT_EQ(deviceReports(), 3u);
}

// A listening socket that never accepts: connections complete and requests are never answered.
class BlackHole {
 public:
  BlackHole() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(fd_, 512);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~BlackHole() { ::close(fd_); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

int threadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// No loopback servers here, so the thread count moves only with the reporter's own threads.
TEST(StatisticsBurstTest, ABurstAgainstSilentCollectorsUsesAFewThreadsAndEnds) {
  BlackHole hole;
  auto config = std::make_shared<StatisticsSettings>();
  config->statisticsHost = hole.host();
  config->coreCollector = hole.host();
  config->collectors.assign(6, hole.host());
  config->requestTimeout = std::chrono::milliseconds(100);
  config->connectTimeout = std::chrono::milliseconds(100);
  config->httpSenders = 2;
  config->maxWaitingReports = 8;
  auto clock = std::make_shared<ManualClock>();
  RunLoop loop(clock);
  loop.bindToCurrentThread();
  test::TempDir documents;
  auto sources = std::make_shared<testing::FakeStatisticSources>();

  std::atomic<int> inFlight{0}, mostInFlight{0}, requests{0};
  // The senders wait until the whole burst is handed over: how many reports the queue takes must not
  // depend on how many the senders finish meanwhile (a slow, loaded machine lets them finish more).
  std::mutex gateMutex;
  std::condition_variable gateOpened;
  bool burstHandedOver = false;
  const auto http = HttpStatisticUtil::httpTransport(config);
  HttpStatisticUtil::Options options;
  options.sources = sources;
  options.settings = config;
  options.documents = documents.path();
  options.transport = [&](const std::string& address) {
    {
      std::unique_lock lock(gateMutex);
      gateOpened.wait(lock, [&] { return burstHandedOver; });
    }
    const int now = ++inFlight;
    int most = mostInFlight.load();
    while (now > most && !mostInFlight.compare_exchange_weak(most, now)) {
    }
    ++requests;
    const int status = http(address);
    --inFlight;
    return status;
  };
  const int threadsBefore = threadCount();
  HttpStatisticUtil stats(loop, std::move(options));
  for (int i = 0; i < 100; ++i) {
    stats.uploadDeviceInfoWhenLogin(500);
    stats.downloadImage(1200, 1, 4096);
  }
  const int threadsDuring = threadCount();
  {
    std::lock_guard lock(gateMutex);
    burstHandedOver = true;
  }
  gateOpened.notify_all();
  stats.waitUntilIdle();

  EXPECT_EQ(sources->sentMessages().size(), 100u) << "transfer reports go out on the service link at once";
  EXPECT_LE(mostInFlight.load(), 3) << "two senders and one drain";
  EXPECT_LE(threadsDuring - threadsBefore, 3);
  const int accepted = 100 - static_cast<int>(stats.droppedReports());
  EXPECT_LE(accepted, 20) << "the rest were dropped, not queued";
  // The accepted reports, and at most two drains (one running, one joined by every later report)
  // of seven requests each.
  EXPECT_LE(requests.load(), accepted + 2 * 7);
  EXPECT_TRUE(std::filesystem::exists(documents.path() / "ReportActive" / "500.dat")) << "unconfirmed, so kept";
}

// The reporter may outlive the loop it was made on (a transfer worker holds it a moment longer
// than the client): a drain under way then still reads its clock, and finishes.
TEST(StatisticsLifetime, ADrainUnderWayWhenTheLoopGoesFinishes) {
  auto clock = std::make_shared<ManualClock>();
  auto loop = std::make_unique<RunLoop>(clock);
  loop->bindToCurrentThread();
  test::TempDir documents;
  std::mutex mutex;
  std::condition_variable changed;
  bool inCollector = false, released = false;
  std::vector<std::string> addresses;
  HttpStatisticUtil::Options options;
  options.sources = std::make_shared<testing::FakeStatisticSources>();
  options.documents = documents.path();
  options.transport = [&](const std::string& address) {
    std::unique_lock lock(mutex);
    addresses.push_back(address);
    if (address.find("/c.gif?") != std::string::npos && !inCollector) {
      inCollector = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    }
    return 0;  // no collector takes it: the drain asks every one, reading the clock before each
  };
  auto stats = std::make_shared<HttpStatisticUtil>(*loop, std::move(options));
  stats->uploadDeviceInfoWhenLogin(500);
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return inCollector; });
  }
  loop.reset();
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  stats->waitUntilIdle();
  std::size_t collectors = 0;
  {
    std::lock_guard lock(mutex);
    for (const auto& address : addresses) collectors += address.find("/c.gif?") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(collectors, 1 + StatisticsSettings::shared()->collectors.size()) << "the core collector, then each one";
  EXPECT_TRUE(std::filesystem::exists(documents.path() / "ReportActive" / "500.dat")) << "unconfirmed, so kept";
  stats.reset();
}

}  // namespace
}  // namespace zorva
