#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/TempDir.h"

namespace zorva::testing {

// A real account database in a temporary folder, installed as the shared store, with the own
// account's uid set. Uninstalls itself.
struct TestStore {
  static constexpr std::int32_t kOwnUid = 500;

  explicit TestStore(const char* account = "alice") {
    std::filesystem::path resources = std::getenv("ZORVA_DATA_DIR") ? std::getenv("ZORVA_DATA_DIR") : ZORVA_TEST_DATA_DIR;
    store = std::make_shared<DBCenter>(dir.path(), resources, std::make_shared<test::FakeStorePort>());
    store->setOwnUid(kOwnUid);
    ok = store->InitAndCopyDBFile(DBCenter::kTemplateName, account);
    DBCenter::setShared(store);
    info = std::make_shared<DBMyInfo>(dir.path(), resources, std::make_shared<test::FakeStorePort>());
    info->setUid(kOwnUid);
    DBMyInfo::setShared(info);
  }
  ~TestStore() {
    DBCenter::setShared(nullptr);
    DBMyInfo::setShared(nullptr);
  }

  zorva::test::TempDir dir;
  std::shared_ptr<DBCenter> store;
  std::shared_ptr<DBMyInfo> info;
  bool ok = false;
};

// A network centre that records what the messaging core asks of it. Thread-safe.
class FakeNetCenter : public BizNetCenter {
 public:
  void loginAs(const std::string& name, const std::optional<std::string>& password) override {
    std::lock_guard lock(mutex);
    logins.emplace_back(name, password);
  }
  void sendDataWithEncrypt(std::string payload, bool needCheckResponse) override {
    pb::ZProto envelope;
    envelope.ParsePartialFromString(payload);
    if (onSend) onSend(envelope);
    std::lock_guard lock(mutex);
    sent.push_back(envelope);
    watched.push_back(needCheckResponse);
  }
  void Logout() override { ++logouts; }
  void ResetImTcp() override { ++tcpResets; }
  void ResetLastLoginTime() override { ++loginTimeResets; }
  bool networkUnavailiable() const override { return unavailable; }
  void setNetworkUnavailiable(bool value) override { unavailable = value; }
  void RestartNetWatcher() override { ++watcherRestarts; }
  std::optional<std::string> getFrontIp() const override { return frontIp; }
  // The operations on a link of their own, recorded (main thread).
  void SendPhoneNumberFor(const std::string& mobile, std::int32_t op) override { codeRequests.emplace_back(mobile, op); }
  void ChangePassword(const std::string& newPassword, const std::string& mobile, const std::string& verify) override {
    resets.push_back({newPassword, mobile, verify});
  }
  // nullopt: the service numbers were asked for; a value: the account of that timestamp.
  void queryNewRegisteredUser(std::optional<std::int32_t> timestamp) override { accountQueries.push_back(timestamp); }
  void setUsedSpNum(const std::string& text) override { usedSpNum = text; }

  std::vector<pb::ZProto> sentOf(int uri) const {
    std::lock_guard lock(mutex);
    std::vector<pb::ZProto> out;
    for (const auto& envelope : sent)
      if (envelope.uri() == uri) out.push_back(envelope);
    return out;
  }
  std::size_t sentCount() const {
    std::lock_guard lock(mutex);
    return sent.size();
  }

  mutable std::mutex mutex;
  std::vector<std::pair<std::string, std::optional<std::string>>> logins;
  std::vector<pb::ZProto> sent;
  std::vector<bool> watched;
  // Called with each envelope as it is sent, on the sender's thread; set before the test sends.
  std::function<void(const pb::ZProto&)> onSend;
  int logouts = 0, tcpResets = 0, loginTimeResets = 0, watcherRestarts = 0;
  bool unavailable = false;
  std::optional<std::string> frontIp;
  struct Reset {
    std::string password, mobile, verify;
  };
  std::vector<std::pair<std::string, std::int32_t>> codeRequests;
  std::vector<Reset> resets;
  std::vector<std::optional<std::int32_t>> accountQueries;
  std::string usedSpNum;
};

// A listener that records every call it gets, on the main thread.
class RecordingListener : public ImBizNotificationToUIDelegate {
 public:
  struct Call {
    std::int32_t result;
    std::int32_t uri;
    std::size_t dataCount;
  };
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override {
    calls.push_back({result, uri, data.size()});
    if (onCall) onCall(uri);
  }
  void serviceEventNotificationHandler(std::int32_t code) override { events.push_back(code); }

  std::vector<Call> calls;
  std::vector<std::int32_t> events;
  std::function<void(std::int32_t)> onCall;
};

// The main run loop on the test's thread with a manual clock, and a fresh ImBiz over a fake
// network centre.
class BizLoopTest : public ::testing::Test {
 protected:
  BizLoopTest() : clock(std::make_shared<ManualClock>()), loop(clock) {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    biz = std::make_shared<ImBiz>(loop, net);
    // The network check's probe goes nowhere but a closed loopback port.
    biz->setNetworkProbeUrl("http://127.0.0.1:9/");
  }
  ~BizLoopTest() override {
    loop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
    loop.runUntilIdle();
    biz.reset();
    RunLoop::setMain(nullptr);
  }

  // Runs the main loop until the queue has handled everything given to it.
  void drain() {
    loop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
    loop.runUntilIdle();
  }
  void advance(Duration step) {
    clock->advance(step);
    loop.runUntilIdle();
  }

  std::shared_ptr<ManualClock> clock;
  RunLoop loop;
  std::shared_ptr<FakeNetCenter> net = std::make_shared<FakeNetCenter>();
  std::shared_ptr<ImBiz> biz;
};

}  // namespace zorva::testing
