// Commits made while syncs are deferred are visible at once and survive the process, but only the
// sync that ends the deferral puts them beyond a power cut; afterwards every commit syncs again.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "store/DBCenter.h"
#include "store/Database.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/PowerCutVfs.h"
#include "tests/support/TempDir.h"

namespace zorva::test {
namespace {

class DeferredSyncsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = std::make_unique<DBCenter>(dir.path(), storeDataDir(), std::make_shared<FakeStorePort>());
    store->setOwnUid(1000);
    ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
    ASSERT_TRUE(vfs.tracks(dir.path() / "alice"));
  }
  void TearDown() override { store.reset(); }

  // The parameter as the files a power cut now would leave hold it.
  std::optional<std::string> afterPowerCut(const char* key) {
    TempDir cut;
    writeWholeFile(cut / "alice", vfs.imageAfterPowerCut(dir.path() / "alice"));
    writeWholeFile(cut / "alice-wal", vfs.imageAfterPowerCut(dir.path() / "alice-wal"));
    sqlite3* db = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2((cut / "alice").c_str(), &db, SQLITE_OPEN_READWRITE, vfs.baseName()) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, "select str_data from tb_param where str_name=?", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, key, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW)
          value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return value;
  }

  PowerCutVfs vfs;
  TempDir dir;
  std::unique_ptr<DBCenter> store;
};

TEST_F(DeferredSyncsTest, CommitsWaitForTheOneSyncThatEndsTheDeferral) {
  ASSERT_TRUE(store->DeferSyncs());
  for (const char* key : {"first", "second"}) {
    ASSERT_TRUE(store->BeginTransaction());
    ASSERT_TRUE(store->WriteParam(key, std::string("1")));
    ASSERT_TRUE(store->EndAllTransactions());
    EXPECT_EQ(store->ReadParam(key), "1") << "a deferred commit is seen at once";
    EXPECT_EQ(afterPowerCut(key), std::nullopt) << key << " is not synced yet";
  }
  ASSERT_TRUE(store->SyncDeferred());
  EXPECT_EQ(afterPowerCut("first"), "1");
  EXPECT_EQ(afterPowerCut("second"), "1");

  // Every commit syncs again: a statement of its own and a transaction.
  ASSERT_TRUE(store->WriteParam("alone", std::string("1")));
  EXPECT_EQ(afterPowerCut("alone"), "1");
  ASSERT_TRUE(store->BeginTransaction());
  ASSERT_TRUE(store->WriteParam("grouped", std::string("1")));
  ASSERT_TRUE(store->EndAllTransactions());
  EXPECT_EQ(afterPowerCut("grouped"), "1");
}

// A parameter of this many pages of text: stored, it adds about as many frames to the log.
std::string pagesOfText(int pages) { return std::string(static_cast<std::size_t>(pages) * 4096, 'x'); }

// A deferred run longer than a checkpoint's worth of log (which syncs the log and the database)
// still costs its one sync: the log's checkpoint waits for the run's end. Afterwards the next
// commit copies the long log into the database.
TEST_F(DeferredSyncsTest, ALongRunOfDeferredCommitsHoldsItsCheckpointUntilItsSync) {
  ASSERT_TRUE(store->DeferSyncs());
  ASSERT_TRUE(store->BeginTransaction());
  ASSERT_TRUE(store->WriteParam("first", std::string("1")));
  ASSERT_TRUE(store->EndAllTransactions());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(store->BeginTransaction());
    ASSERT_TRUE(store->WriteParam("long" + std::to_string(i), pagesOfText(Database::kCheckpointFrames / 2)));
    ASSERT_TRUE(store->EndAllTransactions());
  }
  EXPECT_EQ(afterPowerCut("first"), std::nullopt) << "a checkpoint synced the log during the run";
  const auto databaseBefore = std::filesystem::file_size(dir.path() / "alice");
  ASSERT_TRUE(store->SyncDeferred());
  EXPECT_EQ(afterPowerCut("first"), "1");

  ASSERT_TRUE(store->WriteParam("after", std::string("1")));
  EXPECT_GT(std::filesystem::file_size(dir.path() / "alice"),
            databaseBefore + static_cast<std::uintmax_t>(Database::kCheckpointFrames) * 4096)
      << "the log was not copied into the database";
}

// However long the run, the log is checkpointed once it reaches kHeldLogFrames: it stays bounded.
TEST_F(DeferredSyncsTest, ADeferredRunCheckpointsALogThatOutgrowsTheHeldLength) {
  ASSERT_TRUE(store->DeferSyncs());
  ASSERT_TRUE(store->BeginTransaction());
  ASSERT_TRUE(store->WriteParam("first", std::string("1")));
  ASSERT_TRUE(store->EndAllTransactions());
  ASSERT_TRUE(store->BeginTransaction());
  ASSERT_TRUE(store->WriteParam("long", pagesOfText(Database::kHeldLogFrames)));
  ASSERT_TRUE(store->EndAllTransactions());
  EXPECT_EQ(afterPowerCut("first"), "1") << "the held log was not checkpointed";
  EXPECT_TRUE(store->SyncDeferred());
}

// Inside a transaction the sync setting cannot change: the deferral is refused and the commit that
// ends the transaction syncs as ever. Ending a deferral nobody began, or one with nothing written,
// succeeds.
TEST_F(DeferredSyncsTest, ADeferralIsRefusedInsideATransaction) {
  EXPECT_TRUE(store->SyncDeferred());
  ASSERT_TRUE(store->BeginTransaction());
  EXPECT_FALSE(store->DeferSyncs());
  ASSERT_TRUE(store->WriteParam("inside", std::string("1")));
  ASSERT_TRUE(store->EndAllTransactions());
  EXPECT_EQ(afterPowerCut("inside"), "1");
  ASSERT_TRUE(store->DeferSyncs());
  EXPECT_TRUE(store->SyncDeferred());
}

}  // namespace
}  // namespace zorva::test
