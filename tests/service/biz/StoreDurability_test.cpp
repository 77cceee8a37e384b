// What the client acknowledges to the service is on disk: a client process receiving a stream of
// buddy messages is killed mid-stream; every message the service saw acknowledged is in the
// reopened store, and the store is sound.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "service/incoming/ImReceivedPakHandler.h"
#include "store/Database.h"
#include "tests/service/support/PeerBizFixture.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/TempDir.h"
#include "tools/servicepeer/PeerHandlers.h"

extern char** environ;

namespace zorva {
namespace {

using namespace std::chrono_literals;
using servicepeer::BuddyResponder;

constexpr const char* kChildVariable = "ZORVA_DURABILITY_CHILD";
constexpr std::uint32_t kSender = 1001;
// Messages sent and not yet acknowledged, kept up until the kill.
constexpr std::size_t kInFlight = 2000;
constexpr std::size_t kAcknowledgedBeforeKill = 1000;

std::filesystem::path dataDir() {
  if (const char* dir = std::getenv("ZORVA_DATA_DIR")) return dir;
  return ZORVA_TEST_DATA_DIR;
}

// Sends the next `count` buddy messages to the link, one envelope each, numbered on from nextMsgId.
void pushMessages(servicepeer::PeerHandlers& stream, servicepeer::SessionId session, std::uint32_t& nextMsgId,
                  std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, ++nextMsgId) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeImMsgReceivedReq);
    *envelope.mutable_immsgreceivedreq()->add_msglist() =
        BuddyResponder::message(kSender, nextMsgId, "message " + std::to_string(nextMsgId));
    stream.send(session, envelope);
  }
}

// The client side, run in a child process by the test below: logs in to the peer and receives
// until it is killed.
TEST(StoreDurabilityChild, ReceiveUntilKilled) {
  const char* setting = std::getenv(kChildVariable);
  if (setting == nullptr) GTEST_SKIP() << "started by StoreDurabilityTest only";
  std::istringstream words(setting);
  std::uint16_t port = 0;
  std::string folder;
  words >> port >> folder;

  RunLoop loop(std::make_shared<ManualClock>());
  loop.bindToCurrentThread();
  RunLoop::setMain(&loop);
  auto store = std::make_shared<DBCenter>(folder, dataDir(), std::make_shared<test::FakeStorePort>());
  store->setOwnUid(testing::TestStore::kOwnUid);
  ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  DBCenter::setShared(store);
  auto info = std::make_shared<DBMyInfo>(folder, dataDir(), std::make_shared<test::FakeStorePort>());
  info->setUid(testing::TestStore::kOwnUid);
  DBMyInfo::setShared(info);
  auto biz = std::make_shared<ImBiz>(loop);
  auto bridge = testing::bridgeToPeer(*biz, port);
  biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz));
  biz->login("alice", std::string("secret"));
  // Longer than the test waits for it (250 s for the acknowledgements).
  loop.runUntil([] { return false; }, 280s);
  ADD_FAILURE() << "the child was not killed";
}

TEST(StoreDurabilityTest, EveryAcknowledgedMessageSurvivesAKill) {
  test::TempDir dir;
  servicepeer::ServicePeer peer;
  const auto port = peer.listen("127.0.0.1", 0);
  BuddyResponder responder(peer, {kSender});

  // The stream follows the client: it starts once the client is logged in and the IM login is
  // answered, and each acknowledged message is replaced by a new one, so that however fast or slow
  // the client stores, kInFlight messages are always on their way when the kill comes.
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::uint32_t> acknowledged;
  std::optional<servicepeer::SessionId> streaming;
  bool closed = false;
  std::uint32_t nextMsgId = 1;
  servicepeer::PeerHandlers stream(peer);
  stream.onSent(pb::ZProto_TypeImBuddyList, [&](const pb::ZProto&, servicepeer::SessionId session) {
    {
      std::lock_guard lock(mutex);
      if (streaming) return;
      streaming = session;
    }
    pushMessages(stream, session, nextMsgId, kInFlight);
  });
  stream.on(pb::ZProto_TypeImMsgReceivedAck, [&](const pb::ZProto& ack, servicepeer::SessionId session) {
    const auto& ids = ack.immsgreceivedack().msglist();
    {
      std::lock_guard lock(mutex);
      for (const auto& id : ids) acknowledged.insert(id.msgid());
    }
    changed.notify_all();
    pushMessages(stream, session, nextMsgId, static_cast<std::size_t>(ids.size()));
  });
  stream.onClosed([&](servicepeer::SessionId session) {
    {
      std::lock_guard lock(mutex);
      if (streaming != session) return;
      closed = true;
    }
    changed.notify_all();
  });

  const std::string variable = std::string(kChildVariable) + "=" + std::to_string(port) + " " + dir.path().string();
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  environment.push_back(const_cast<char*>(variable.c_str()));
  environment.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=StoreDurabilityChild.ReceiveUntilKilled";
  char* arguments[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments, environment.data()), 0);

  {
    // Woken by each acknowledgement and by the link's end (a child that died). Each batch is stored
    // durably before its acknowledgement, which on a loaded machine takes far longer than when
    // idle; the bound only ends a broken run within the test's own time limit.
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 250s, [&] { return acknowledged.size() >= kAcknowledgedBeforeKill || closed; });
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // No handler runs past here: what was acknowledged is read as it stands.
  stream.close();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own";

  std::set<std::uint32_t> seen;
  {
    std::lock_guard lock(mutex);
    ASSERT_TRUE(streaming.has_value()) << "the client never logged in";
    seen = acknowledged;
  }
  ASSERT_GE(seen.size(), kAcknowledgedBeforeKill);
  RecordProperty("acknowledged", static_cast<int>(seen.size()));
  RecordProperty("streamed", static_cast<int>(nextMsgId - 1));
  Database db;
  ASSERT_TRUE(db.open(dir.path() / "alice", false));
  auto check = db.prepare("pragma integrity_check");
  ASSERT_EQ(check.step(), SQLITE_ROW);
  EXPECT_EQ(check.getText(0), "ok");
  std::size_t missing = 0;
  for (const auto msgId : seen) {
    const auto count = db.queryInt("select count(*) from t_message where msgId=? and fromUid=?",
                                   {static_cast<std::int64_t>(msgId), static_cast<std::int32_t>(kSender)});
    missing += count.value_or(0) == 1 ? 0 : 1;
  }
  EXPECT_EQ(missing, 0u) << "of " << seen.size() << " acknowledged messages";
}

}  // namespace
}  // namespace zorva
