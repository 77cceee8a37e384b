#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace zorva::testing {

// One HTTP role of the statistics service on a loopback server: records each request line and
// answers the scripted statuses, then its standing status. hold() keeps requests waiting until
// release().
class StatisticsRole {
 public:
  explicit StatisticsRole(int status = 200) : status_(status) {
    http_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      lines_.push_back(request.method + " " + request.target + " " + request.version);
      params_.push_back(request.params);
      ++arrived_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !held_; });
      int status = status_;
      if (!script_.empty()) {
        status = script_.front();
        script_.pop_front();
      }
      response.status = status;
      response.set_content("GIF89a", "image/gif");
    });
    http_.start();
  }
  ~StatisticsRole() {
    release();
    http_.stop();
  }

  std::string host() const { return http_.hostPort(); }
  void answer(int status) {
    std::lock_guard lock(mutex_);
    status_ = status;
  }
  void script(std::initializer_list<int> statuses) {
    std::lock_guard lock(mutex_);
    script_.assign(statuses);
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits (in real time, generously) until n requests have arrived.
  bool waitForRequests(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return arrived_ >= n; });
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<httplib::Params> params() const {
    std::lock_guard lock(mutex_);
    return params_;
  }
  std::size_t count() const { return lines().size(); }

 private:
  zorva::test::LoopbackHttpServer http_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::vector<httplib::Params> params_;
  std::deque<int> script_;
  int status_;
  bool held_ = false;
  std::size_t arrived_ = 0;
};

// Fixed client facts and a recorder of the statistics messages.
class FakeStatisticSources : public StatisticSources {
 public:
  std::int32_t ownUid() const override { return uid; }
  std::string macAddress() const override { return mac; }
  std::string deviceDisplayName() const override { return model; }
  std::optional<std::string> carrierName() const override {
    std::lock_guard lock(mutex);
    return carrier;
  }
  bool isGuest() const override { return guest; }
  bool registeredByPhone() const override { return byPhone; }
  int netMediaType() const override { return netType; }
  std::optional<std::string> frontIp() const override { return fip; }
  std::optional<std::string> loginName() const override { return login; }
  std::string bundleVersion() const override { return version; }
  std::optional<std::string> channelStatString() override { return channelStat; }
  void sendStatMsg(const Value& report) override {
    std::lock_guard lock(mutex);
    messages.push_back(report);
  }
  void setCarrier(std::optional<std::string> name) {
    std::lock_guard lock(mutex);
    carrier = std::move(name);
  }
  std::vector<Value> sentMessages() const {
    std::lock_guard lock(mutex);
    return messages;
  }

  std::int32_t uid = 500;
  std::string mac = "0a1b2c3d4e5f";
  std::string model = "iPhone_4";
  std::optional<std::string> carrier = std::string("cmnet");
  bool guest = false;
  bool byPhone = false;
  int netType = 1;
  std::optional<std::string> fip = std::string("10.0.0.7");
  std::optional<std::string> login = std::string("alice");
  std::string version = "2.1.15";
  std::optional<std::string> channelStat;

 private:
  mutable std::mutex mutex;
  std::vector<Value> messages;
};

// The main loop on a manual clock, a documents folder, and the three HTTP roles: the statistics
// host, the core collector and six collectors, the fourth of which is the core collector.
class StatisticsTest : public ::testing::Test {
 protected:
  StatisticsTest() : clock(std::make_shared<ManualClock>()), loop(clock) {
    loop.bindToCurrentThread();
    auto config = std::make_shared<StatisticsSettings>();
    config->statisticsHost = statisticsHost.host();
    config->coreCollector = core.host();
    config->collectors = {collectors[0].host(), collectors[1].host(), collectors[2].host(),
                          core.host(),          collectors[3].host(), collectors[4].host()};
    config->requestTimeout = std::chrono::seconds(20);
    config->connectTimeout = std::chrono::seconds(20);
    settings = config;
  }
  ~StatisticsTest() override {
    if (util) util->waitUntilIdle();
    util.reset();
  }

  HttpStatisticUtil& make(HttpStatisticUtil::Transport transport = {}) {
    HttpStatisticUtil::Options options;
    options.sources = sources;
    options.settings = settings;
    options.documents = documents.path();
    options.transport = std::move(transport);
    util = std::make_shared<HttpStatisticUtil>(loop, std::move(options));
    return *util;
  }
  void settle() {
    util->waitUntilIdle();
    loop.runUntilIdle();
  }
  std::filesystem::path reportFile(std::int32_t uid) const {
    return documents.path() / "ReportActive" / (std::to_string(uid) + ".dat");
  }
  // The request counts of the five collectors other than the core collector's address, in trying order.
  std::vector<std::size_t> collectorCounts() const {
    return {collectors[0].count(), collectors[1].count(), collectors[2].count(), collectors[3].count(),
            collectors[4].count()};
  }

  std::shared_ptr<ManualClock> clock;
  RunLoop loop;
  zorva::test::TempDir documents;
  StatisticsRole statisticsHost;
  StatisticsRole core;
  StatisticsRole collectors[5];
  std::shared_ptr<const StatisticsSettings> settings;
  std::shared_ptr<FakeStatisticSources> sources = std::make_shared<FakeStatisticSources>();
  std::shared_ptr<HttpStatisticUtil> util;
};

}  // namespace zorva::testing
