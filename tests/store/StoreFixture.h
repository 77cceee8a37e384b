#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/DBCenter.h"
#include "store/StorePorts.h"
#include "store/channel/TextInPubType.h"
#include "tests/support/TempDir.h"

namespace zorva::test {

inline std::filesystem::path storeDataDir() {
  if (const char* dir = std::getenv("ZORVA_DATA_DIR")) return dir;
  return ZORVA_TEST_DATA_DIR;
}

// Records what the store asks of the layers above and answers the channel model from fields.
class FakeStorePort : public StorePort {
 public:
  void queryUserPortrait(const std::vector<std::int32_t>& uids) override {
    portraitRequests.insert(portraitRequests.end(), uids.begin(), uids.end());
  }
  void queryAllSubChannels() override { ++subChannelRequests; }
  void queryChannelOnlineCount(std::int32_t sid) override { onlineCountRequests.push_back(sid); }
  void initFixedContacts(DBCenter&) override { ++fixedContactWrites; }
  void reloadBasketballList() override { ++basketballReloads; }
  void removeRelatedMediaFileForMsg(const std::string& text) override { removedMedia.push_back(text); }
  void userSummaryChanged(std::int32_t uid, const std::optional<std::int32_t>&, const std::optional<std::string>& latest,
                          const std::optional<std::int32_t>&) override {
    if (latest) cachedLatest[uid] = *latest;
  }
  std::int32_t currentTopSid() const override { return topSid; }
  std::int32_t currentSid() const override { return sid; }
  std::int32_t currentTopAsid() const override { return topAsid; }
  std::optional<Value> getAttr(const std::string& key) const override {
    const auto found = attrs.find(key);
    if (found == attrs.end()) return std::nullopt;
    return found->second;
  }
  void setAttr(const std::string& key, const Value& value) override { attrs[key] = value; }
  void setAppAttr(const std::string& key, const Value& value) override { attrs[key] = value; }
  void removeAppAttr(const std::string& key) override { attrs.erase(key); }
  void synchronize() override { flushed = attrs; }
  void setNewLoginProgressText(const std::string& text) override { attrs["NewLoginProgressText"] = Value(text); }
  void setNewStatusTitle(const std::string& text) override { statusTitles.push_back(text); }
  void pubTextFromServer(const TextInPubType& line) override { pubTexts.push_back(line); }
  bool isGuest() const override { return guest; }

  std::vector<std::int32_t> portraitRequests;
  int subChannelRequests = 0;
  std::vector<std::int32_t> onlineCountRequests;
  int fixedContactWrites = 0, basketballReloads = 0;
  std::vector<std::string> statusTitles;
  std::vector<std::string> removedMedia;
  std::map<std::int32_t, std::string> cachedLatest;
  std::int32_t topSid = 0;
  std::int32_t sid = 0;
  std::int32_t topAsid = 0;
  std::map<std::string, Value> attrs;
  // The attributes as they were at the last flush: what a run that ends abnormally leaves on disk.
  std::map<std::string, Value> flushed;
  std::vector<TextInPubType> pubTexts;
  bool guest = false;
};

// A store on real SQLite files in a fresh documents folder, with the account "alice" open.
class StoreTest : public ::testing::Test {
 public:
  static constexpr std::int32_t kOwnUid = 1000;

 protected:
  void SetUp() override {
    port = std::make_shared<FakeStorePort>();
    store = std::make_unique<DBCenter>(documents(), storeDataDir(), port);
    store->setOwnUid(kOwnUid);
    ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  }

  std::filesystem::path documents() const { return dir.path() / "Documents"; }

  TempDir dir;
  std::shared_ptr<FakeStorePort> port;
  std::unique_ptr<DBCenter> store;
};

// Column names of a table in order, read with a connection of its own.
inline std::vector<std::string> columnsOf(const std::filesystem::path& file, const std::string& table) {
  Database db;
  std::vector<std::string> columns;
  if (!db.open(file, false)) return columns;
  auto stmt = db.prepare("select name from pragma_table_info(?) order by cid");
  stmt.bind(1, table);
  while (stmt.step() == SQLITE_ROW) columns.push_back(stmt.getText(0));
  return columns;
}

}  // namespace zorva::test
