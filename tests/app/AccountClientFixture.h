#pragma once

// The running client against the local service peer with its guest and account worlds: the
// reachability says the net is there, statistics reports are answered, and the client's
// options point at the peer. Tests start a ClientStart with `options` on `loop`.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ClientStart.h"
#include "foundation/net/Reachability.h"
#include "foundation/net/ReachabilitySource.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toaster.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "tests/app/DelegateTestSupport.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/GuestWorld.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::app::test {

class AlwaysReachable : public ReachabilitySource {
 public:
  std::optional<std::uint32_t> readFlags() override { return ReachabilityFlag::kReachable; }
  bool start(RunLoop&, ChangeHandler) override { return false; }
  void stop() override {}
};

class AccountClientFixture : public ::testing::Test {
 protected:
  AccountClientFixture() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
    ReachabilitySource::setFactory([](const ReachabilityTarget&) { return std::make_unique<AlwaysReachable>(); });
    port = peer.listen("127.0.0.1", 0, servicepeer::AccountWorld::behaviour());
    HttpStatisticUtil::Options reports;
    reports.documents = world.documents();
    reports.transport = [](const std::string&) { return 200; };
    options.statistics = std::make_shared<HttpStatisticUtil>(loop, std::move(reports));
    options.service = ServiceAddress{"127.0.0.1", port};
    options.installPorts = false;
  }
  ~AccountClientFixture() override {
    ReachabilitySource::setFactory(nullptr);
    ui::Toaster::setShared(nullptr);
    ui::Application::setShared(nullptr);
    RunLoop::setMain(nullptr);
  }
  bool runUntil(const std::function<bool()>& predicate) { return loop.runUntil(predicate, std::chrono::seconds(10)); }

  DelegateWorld world;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  servicepeer::ServicePeer peer;
  servicepeer::GuestWorld guestWorld{peer};
  std::unique_ptr<servicepeer::AccountWorld> accounts = servicepeer::AccountWorld::withDemoAccount(peer);
  std::uint16_t port = 0;
  ClientStart::Options options;
};

}  // namespace zorva::app::test
