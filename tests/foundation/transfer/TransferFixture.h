#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "foundation/transfer/NetworkTaskMgr2.h"
#include "tests/foundation/transfer/TransferFakes.h"

namespace zorva::test {

// A main run loop on the test thread, the fakes installed as ports, a loopback server and a manager.
class TransferFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::setMain(&mainLoop);
    mainLoop.bindToCurrentThread();
    auto settings = TransferSettings::defaults();
    settingsTweak(settings);
    TransferSettings::setShared(std::make_shared<const TransferSettings>(settings));
    MyInfoPort::setShared(info);
    TransferStatisticPort::setShared(stats);
    OutgoingMessagePort::setShared(messages);
    MediaPathPort::setShared(paths);
  }
  void TearDown() override {
    mainLoop.runUntil([this] { return manager->pendingTaskCount() == 0; }, std::chrono::seconds(20));
    manager.reset();
    server.stop();
    MyInfoPort::setShared(nullptr);
    TransferStatisticPort::setShared(nullptr);
    OutgoingMessagePort::setShared(nullptr);
    MediaPathPort::setShared(nullptr);
    TransferSettings::setShared(nullptr);
    RunLoop::setMain(nullptr);
  }
  virtual void settingsTweak(TransferSettings&) {}

  // Runs the main loop until n results have arrived.
  bool waitForDeliveries(DeliveryRecorder& recorder, std::size_t n) {
    return mainLoop.runUntil([&] { return recorder.count() >= n; }, std::chrono::seconds(20));
  }

  RunLoop mainLoop;
  TempDir dir;
  LoopbackHttpServer server;
  std::shared_ptr<FakeMyInfo> info = std::make_shared<FakeMyInfo>();
  std::shared_ptr<FakeStats> stats = std::make_shared<FakeStats>();
  std::shared_ptr<FakeMessages> messages = std::make_shared<FakeMessages>();
  std::shared_ptr<FakeMediaPaths> paths = std::make_shared<FakeMediaPaths>(dir.path());
  std::unique_ptr<NetworkTaskMgr2> manager = std::make_unique<NetworkTaskMgr2>();
};

}  // namespace zorva::test
