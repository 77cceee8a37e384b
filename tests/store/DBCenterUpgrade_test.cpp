#include <gtest/gtest.h>

#include "tests/store/StoreFixture.h"

namespace zorva::test {
namespace {

// An account database of an older layout: no code-made tables yet but the ones given here.
void makeOldDatabase(const std::filesystem::path& file, const std::string& ddl) {
  std::filesystem::create_directories(file.parent_path());
  Database db;
  ASSERT_TRUE(db.open(file, true));
  const auto templ = readWholeFile(storeDataDir() / "db" / "db.sql");
  ASSERT_EQ(db.exec(ddl), SQLITE_OK) << db.lastError();
  // The template tables the old file lacks.
  for (const char* table : {"tb_param", "t_user", "t_friend", "t_stranger", "t_message", "t_photo_album"}) {
    const auto start = templ.find(std::string("CREATE TABLE ") + table + "(");
    ASSERT_NE(start, std::string::npos);
    ASSERT_EQ(db.exec(templ.substr(start, templ.find(';', start) - start)), SQLITE_OK);
  }
}

std::string schemaOf(const std::filesystem::path& file) {
  Database db;
  EXPECT_TRUE(db.open(file, false));
  std::string schema;
  auto stmt = db.prepare("select type, name, sql from sqlite_master order by name");
  while (stmt.step() == SQLITE_ROW) schema += stmt.getText(0) + " " + stmt.getText(1) + " " + stmt.getText(2) + "\n";
  return schema;
}

class UpgradeTest : public ::testing::Test {
 protected:
  std::filesystem::path documents() const { return dir.path() / "Documents"; }
  std::unique_ptr<DBCenter> open() {
    auto store = std::make_unique<DBCenter>(documents(), storeDataDir(), std::make_shared<FakeStorePort>());
    EXPECT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "old"));
    return store;
  }
  TempDir dir;
};

TEST_F(UpgradeTest, OlderLayoutsAreUpgradedAndASecondOpenChangesNothing) {
  makeOldDatabase(documents() / "old",
                  "CREATE TABLE zorva_invites(uid INTEGER PRIMARY KEY, inviteMsg TEXT, time INTEGER);"
                  "INSERT INTO zorva_invites VALUES(7, 'old invite', 100);"
                  "CREATE TABLE t_colony_list (colony_id INTEGER PRIMARY KEY, colony_name TEXT, timestamp INTEGER);"
                  "INSERT INTO t_colony_list VALUES(1, 'lost', 5);"
                  "CREATE TABLE t_colony_msg (id INTEGER PRIMARY KEY, colony_id INTEGER SECONDARY KEY not NULL,"
                  "seq_id INTEGER,text TEXT,timestamp INTEGER, sender_uid INTEGER, sender_nickname TEXT, state INTEGER,"
                  " retry_count INTEGER);"
                  "INSERT INTO t_colony_msg(colony_id, seq_id, text, sender_uid) VALUES(1, 2, 'kept', 3);");
  {
    auto store = open();
    const auto invite = store->GetInvitesList();
    ASSERT_TRUE(invite && invite->size() == 1);
    EXPECT_EQ((*invite)[0].read_status, 0);
    EXPECT_EQ((*invite)[0].deal_status, 0);
    EXPECT_TRUE(store->GetColonyList().empty());  // the old group layout is dropped
    EXPECT_EQ(columnsOf(documents() / "old", "t_colony_list").size(), 11u);
    const auto messages = store->getMessagesForColony(1, 0, 10);
    ASSERT_TRUE(messages && messages->size() == 1);
    EXPECT_EQ((*messages)[0].text, "kept");
    EXPECT_EQ(columnsOf(documents() / "old", "t_colony_msg").back(), "unique_id");
    EXPECT_FALSE(store->isColonyMessageExisted(1, 3, 0));  // older rows hold NULL and never match
    EXPECT_EQ(store->GetCommunityMessageList().size(), 1u);
    store->addColonyName(4, "new");
  }
  const auto before = schemaOf(documents() / "old");
  auto store = open();
  EXPECT_EQ(schemaOf(documents() / "old"), before);
  EXPECT_EQ(store->GetColonyList().size(), 1u);
  EXPECT_EQ(store->GetCommunityMessageList().size(), 1u);
}

TEST_F(UpgradeTest, WelcomeNoticeIsAddedOnceWithItsText) {
  auto store = open();
  const auto notices = store->GetCommunityMessageList();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].title, "社区消息");
  EXPECT_EQ(notices[0].read_status, 0);
  EXPECT_EQ(notices[0].content,
            "欢迎来到中国最大的语音社区，在这里你可以与百万Z友嗨歌、吼麦、游戏、互动狂欢。希望你玩的开心哦。");
  EXPECT_EQ(store->getUnReadCommunityMessageCount(), 1);
}

// Only the operation itself replaces a file; nothing else calls it.
TEST_F(UpgradeTest, UpdateDBRecreatesAnOldFileAndMarksItsVersion) {
  auto store = open();
  store->WriteParam("gone", std::string("x"));
  store->UpdateDB();
  ASSERT_TRUE(store->isOpen());
  EXPECT_EQ(store->mDBFileDocName(), "old");
  EXPECT_FALSE(store->ReadParam("gone"));
  std::int32_t version = 0;
  EXPECT_TRUE(store->ReadParamToInt("DB_FILE_VERSION", version));
  EXPECT_EQ(version, 1012);
  store->WriteParam("kept", std::string("y"));
  store->UpdateDB();
  EXPECT_EQ(store->ReadParam("kept"), "y");
}

}  // namespace
}  // namespace zorva::test
