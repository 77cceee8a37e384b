// The store's page loads and unread counts against raw sqlite3 code running the same queries on the same
// data, in the same run: 100,000 messages across 200 peers.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "store/DBCenter.h"

namespace {

using namespace zorva;

constexpr int kMessages = 100000;
constexpr int kPeers = 200;
constexpr int kPageLength = 20;
constexpr int kOwnUid = 1000;

std::filesystem::path dataDir() {
  if (const char* dir = std::getenv("ZORVA_DATA_DIR")) return dir;
  return ZORVA_BENCH_DATA_DIR;
}

DBTMessage messageNumber(int i) {
  DBTMessage m;
  const int peer = 100 + i % kPeers;
  const bool mine = i % 3 == 0;
  m.conversationId = peer;
  m.fromUid = mine ? kOwnUid : peer;
  m.toUid = mine ? peer : kOwnUid;
  m.msgId = i;
  m.timeStamp = 1700000000 + i;
  m.text = "message text number " + std::to_string(i);
  m.state = mine ? 3 : i % 4;
  return m;
}

// Both databases are filled once per process.
struct Fixture {
  Fixture() : folder(std::filesystem::temp_directory_path() / ("store_bench_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder);
    store = std::make_unique<DBCenter>(folder / "store", dataDir(), std::make_shared<DetachedStorePort>());
    if (!store->InitAndCopyDBFile(DBCenter::kTemplateName, "bench")) std::abort();
    store->BeginTransaction();
    for (int i = 0; i < kMessages; ++i) store->AddMsg(messageNumber(i));
    store->EndTransaction();

    std::filesystem::create_directories(folder / "raw");
    const auto ddl = files::read(dataDir() / "db" / "db.sql");
    if (!ddl || sqlite3_open((folder / "raw" / "bench").c_str(), &raw) != SQLITE_OK) std::abort();
    sqlite3_exec(raw, ddl->c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(raw,
                       "insert into t_message(conversationId,msgid,fromUid,toUid,timeStamp,text,msgType,state,retryCount,"
                       "uuid) values(?,?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    for (int i = 0; i < kMessages; ++i) {
      const auto m = messageNumber(i);
      sqlite3_bind_int(insert, 1, m.conversationId);
      sqlite3_bind_int(insert, 2, m.msgId);
      sqlite3_bind_int(insert, 3, m.fromUid);
      sqlite3_bind_int(insert, 4, m.toUid);
      sqlite3_bind_int(insert, 5, m.timeStamp);
      sqlite3_bind_text(insert, 6, m.text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 7, 0);
      sqlite3_bind_int(insert, 8, m.state);
      sqlite3_bind_int(insert, 9, 0);
      sqlite3_bind_text(insert, 10, "", 0, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(raw, "commit", nullptr, nullptr, nullptr);
  }
  ~Fixture() {
    store.reset();
    sqlite3_close(raw);
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  std::unique_ptr<DBCenter> store;
  sqlite3* raw = nullptr;
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_StorePageLoad(benchmark::State& state) {
  auto& store = *fixture().store;
  int peer = 0;
  for (auto _ : state) {
    auto page = store.GetMsgByConversationId(100 + peer++ % kPeers, 3, kPageLength);
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_StorePageLoad);

void BM_RawPageLoad(benchmark::State& state) {
  sqlite3* db = fixture().raw;
  int peer = 0;
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "select * from (SELECT * FROM t_message where conversationid = ? ORDER BY id desc limit ?,?) order "
                       "by id asc",
                       -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, 100 + peer++ % kPeers);
    sqlite3_bind_int(stmt, 2, 3 * kPageLength);
    sqlite3_bind_int(stmt, 3, kPageLength);
    std::vector<DBTMessage> page;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      DBTMessage m;
      m.nid = sqlite3_column_int(stmt, 0);
      m.conversationId = sqlite3_column_int(stmt, 1);
      m.msgId = sqlite3_column_int(stmt, 2);
      m.fromUid = sqlite3_column_int(stmt, 3);
      m.toUid = sqlite3_column_int(stmt, 4);
      m.timeStamp = sqlite3_column_int(stmt, 5);
      if (const auto* text = sqlite3_column_text(stmt, 6)) m.text = reinterpret_cast<const char*>(text);
      m.msgType = sqlite3_column_int(stmt, 7);
      m.state = sqlite3_column_int(stmt, 8);
      m.retryCount = sqlite3_column_int(stmt, 9);
      if (const auto* uuid = sqlite3_column_text(stmt, 10)) m.uuid = reinterpret_cast<const char*>(uuid);
      page.push_back(std::move(m));
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_RawPageLoad);

void BM_StoreUnreadCount(benchmark::State& state) {
  auto& store = *fixture().store;
  int peer = 0;
  for (auto _ : state) benchmark::DoNotOptimize(store.GetUnreadMsgCountForUser(100 + peer++ % kPeers));
}
BENCHMARK(BM_StoreUnreadCount);

void BM_RawUnreadCount(benchmark::State& state) {
  sqlite3* db = fixture().raw;
  int peer = 0;
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM t_message where (state=? or state=?) and fromUid=?", -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, 0);
    sqlite3_bind_int(stmt, 2, 2);
    sqlite3_bind_int(stmt, 3, 100 + peer++ % kPeers);
    int count = 0;
    if (sqlite3_step(stmt) == SQLITE_ROW) count = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_RawUnreadCount);

void BM_StoreDuplicateTest(benchmark::State& state) {
  auto& store = *fixture().store;
  int i = 0;
  for (auto _ : state) {
    const auto m = messageNumber(i++ % kMessages);
    benchmark::DoNotOptimize(store.IsMessageInDB(m.msgId, m.fromUid));
  }
}
BENCHMARK(BM_StoreDuplicateTest);

}  // namespace

BENCHMARK_MAIN();
