#include <gtest/gtest.h>

#include "foundation/digest/Digest.h"

#include <sys/stat.h>

#include <stdexcept>

#include "foundation/digest/Digest.h"
#include "foundation/ports/DBCenterPort.h"
#include "platform/Files.h"
#include "store/accounts/DBMyInfo.h"
#include "store/channel/ChannelDirectory.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/LogTrap.h"

namespace zorva::test {
namespace {

TEST_F(StoreTest, TemplateTablesKeepTheColumnOrderReadByPosition) {
  const auto file = documents() / "alice";
  EXPECT_EQ(columnsOf(file, "tb_param"), (std::vector<std::string>{"str_name", "str_data"}));
  const auto user = columnsOf(file, "t_user");
  ASSERT_EQ(user.size(), 31u);
  EXPECT_EQ(user[0], "uid");
  EXPECT_EQ(user[17], "timestamp");
  EXPECT_EQ(user[19], "latestmessage");
  EXPECT_EQ(user[30], "portraitPictureId");
  EXPECT_EQ(columnsOf(file, "t_message"),
            (std::vector<std::string>{"id", "conversationId", "msgId", "fromUid", "toUid", "timeStamp", "text", "msgType",
                                      "state", "retryCount", "uuid"}));
  EXPECT_EQ(columnsOf(file, "zorva_invites"),
            (std::vector<std::string>{"uid", "inviteMsg", "time", "read_status", "deal_status"}));
  EXPECT_EQ(columnsOf(file, "t_colony_list").back(), "sendtimestamp");
  EXPECT_EQ(columnsOf(file, "t_colony_msg").back(), "unique_id");
  EXPECT_EQ(columnsOf(file, "t_community_message").size(), 11u);
  for (const char* folder : {"image", "voice", "usericon"}) EXPECT_TRUE(std::filesystem::is_directory(documents() / folder));
}

TEST_F(StoreTest, ParametersReadWriteAndReplace) {
  std::int32_t value = 77;
  EXPECT_FALSE(store->ReadParam("missing"));
  EXPECT_FALSE(store->ReadParamToInt("missing", value));
  EXPECT_EQ(value, 77);
  EXPECT_TRUE(store->WriteParam("k", std::string("it's 1")));
  EXPECT_TRUE(store->WriteParam("k", std::string("二")));
  EXPECT_EQ(store->ReadParam("k"), "二");
  EXPECT_FALSE(store->WriteParam("k", std::nullopt));
  EXPECT_TRUE(store->WriteParamInt("n", -5));
  EXPECT_TRUE(store->ReadParamToInt("n", value));
  EXPECT_EQ(value, -5);
  EXPECT_TRUE(store->WriteParamFloat("f", 1.5f));
  EXPECT_EQ(store->ReadParam("f"), "1.500000");
  float number = 7;
  EXPECT_TRUE(store->ReadParamToFloat("f", number));
  EXPECT_EQ(number, 1.5f);
  EXPECT_FALSE(store->ReadParamToFloat("none", number));
  EXPECT_EQ(number, 1.5f) << "a missing key leaves the place untouched";
  EXPECT_EQ(store->GetCountFromTable("tb_param"), 3u);
  // A name that is no table counts nothing, whatever it holds.
  EXPECT_EQ(store->GetCountFromTable("tb_param where 0"), 0u);
  EXPECT_EQ(store->GetCountFromTable("tb_param\"; drop table tb_param; --"), 0u);
  EXPECT_EQ(store->GetCountFromTable(""), 0u);
  EXPECT_EQ(store->GetCountFromTable("tb_param"), 3u);
}

// A new key is inserted quietly; a stored one is replaced after its insert failed on the unique
// name, and that failure is in the log.
TEST_F(StoreTest, RewritingAParameterLogsTheRefusedInsertThenReplacesTheValue) {
  std::string log;
  {
    LogTrap trap(dir.path() / "log");
    EXPECT_TRUE(store->WriteParam("colour", std::string("red")));
    log = trap.everything();
  }
  EXPECT_EQ(log.find("execute sql with error"), std::string::npos) << log;
  {
    LogTrap trap(dir.path() / "log2");
    EXPECT_TRUE(store->WriteParam("colour", std::string("blue")));
    log = trap.everything();
  }
  EXPECT_NE(log.find("execute sql with error code=19, sql=insert into tb_param"), std::string::npos) << log;
  EXPECT_EQ(store->ReadParam("colour"), "blue");
}

// The copied database's path is a trace for the console; it never reaches the log file that
// feedback uploads carry.
TEST(DBCenterOpen, TheCopiedDatabasesPathGoesToTheConsoleOnly) {
  TempDir dir;
  DBCenter store(dir.path() / "Documents", storeDataDir(), std::make_shared<FakeStorePort>());
  std::string seen;
  {
    LogTrap trap(dir.path() / "log");
    ASSERT_TRUE(store.InitAndCopyDBFile(DBCenter::kTemplateName, "bob"));
    seen = trap.everything();
  }
  EXPECT_NE(seen.find("strDocDBPath:" + (dir.path() / "Documents" / "bob").string()), std::string::npos) << seen;
  EXPECT_EQ(readWholeFile(dir.path() / "log" / "logfile1.log").find("strDocDBPath"), std::string::npos);
}

TEST_F(StoreTest, PushSwitchDefaultsToOnAndIsStored) {
  EXPECT_TRUE(store->isPushOpened());
  EXPECT_EQ(store->ReadParam("DBKEY_PUSH_STATUS"), "1");
  store->setPushOpened(false);
  EXPECT_FALSE(store->isPushOpened());
}

TEST_F(StoreTest, ColumnTestIsASubstringTestOnCreationTexts) {
  EXPECT_FALSE(store->FindTableColumn("no_such_table", "uid"));
  EXPECT_TRUE(store->FindTableColumn("t_friend_history", "invite"));
  EXPECT_TRUE(store->FindTableColumn("t_friend_history", "by_me"));
  EXPECT_FALSE(store->FindTableColumn("t_friend_history", ""));
}

TEST(DBCenterStatic, QuotingDoublesSingleQuotesOnly) {
  EXPECT_EQ(DBCenter::GetLegalStringValue(std::nullopt), "");
  EXPECT_EQ(DBCenter::GetLegalStringValue(std::string("")), "");
  EXPECT_EQ(DBCenter::GetLegalStringValue(std::string("plain")), "plain");
  EXPECT_EQ(DBCenter::GetLegalStringValue(std::string("it's")), "it''s");
  EXPECT_EQ(DBCenter::GetLegalStringValue(std::string("''")), "''''");
}

TEST(DBCenterStatic, RandomNamesDifferWithinOneMillisecond) {
  const auto a = DBCenter::GetRandNameByUid(5, std::string(".jpg"));
  const auto b = DBCenter::GetRandNameByUid(5, std::string(".jpg"));
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind("5_", 0), 0u);
  EXPECT_EQ(a.substr(a.size() - 4), ".jpg");
  EXPECT_EQ(DBCenter::GetRandNameByUid(6, std::nullopt).find('.'), std::string::npos);
}

TEST(DBCenterStatic, FileNamesFromOutsideAreChecked) {
  struct Case {
    const char* name;
    bool accepted;
  };
  for (const auto& c : {Case{"alice", true}, Case{"13800138000", true}, Case{"__guest__", true}, Case{"", false},
                        Case{"../x", false}, Case{"a/b", false}, Case{".hidden", false}, Case{"..", false},
                        Case{"pdata", false}, Case{"a\\b", false}}) {
    EXPECT_EQ(DBCenter::isSafeFileName(c.name), c.accepted) << c.name;
  }
  EXPECT_FALSE(DBCenter::AccountFileNameFor("__guest__"));
  EXPECT_EQ(DBCenter::AccountFileNameFor("bob"), "bob");
}

TEST_F(StoreTest, RefusedNamesOpenNothing) {
  EXPECT_FALSE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "../escape"));
  EXPECT_FALSE(store->isOpen());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "escape"));
  EXPECT_FALSE(store->exeSql("select 1"));
}

TEST_F(StoreTest, ReopeningTheOpenFileChangesNothing) {
  const zorva::test::TempDir logs;
  zorva::test::LogTrap trap(logs.path());
  store->AddInvite(5, "hi", 1);
  EXPECT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  EXPECT_EQ(store->GetCommunityMessageList().size(), 1u);
  store->CloseDB();
  EXPECT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  EXPECT_EQ(store->GetCommunityMessageList().size(), 1u);
  EXPECT_TRUE(store->GetInviteInfoForUser(5));
  // Only the ask for the file already open says so; opening the closed file again does not.
  const auto all = trap.everything();
  const std::string line = "[DATABASE:INFO] Trying to open already opened database,alice\r\n";
  int lines = 0;
  for (auto at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++lines;
  EXPECT_EQ(lines, 2) << "once on the console, once in the file:\n" << all;
}

// Init closes the open account database: nothing is read or written until a file is opened
// again, and the file keeps what was written before. On a closed store it changes nothing.
TEST_F(StoreTest, InitClosesTheOpenDatabase) {
  ASSERT_TRUE(store->isOpen());
  ASSERT_TRUE(store->AddInvite(5, "hi", 1));
  store->Init();
  EXPECT_FALSE(store->isOpen());
  EXPECT_FALSE(store->AddInvite(6, "later", 2));
  EXPECT_FALSE(store->GetInviteInfoForUser(5));
  store->Init();
  EXPECT_FALSE(store->isOpen());
  ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  EXPECT_TRUE(store->GetInviteInfoForUser(5));
  EXPECT_FALSE(store->GetInviteInfoForUser(6));
}

TEST(DBCenterOpen, MissingTemplateIsReportedAndNothingIsOpen) {
  TempDir dir;
  DBCenter store(dir.path(), dir.path() / "no-resources", std::make_shared<FakeStorePort>());
  EXPECT_FALSE(store.InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  EXPECT_FALSE(store.isOpen());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "alice"));
  EXPECT_FALSE(store.AddMsg(DBTMessage{}));
}

TEST(DBCenterOpen, AFileThatIsNotADatabaseIsReported) {
  TempDir dir;
  writeWholeFile(dir.path() / "alice", "this is not a database, just some text that fills a page.");
  DBCenter store(dir.path(), storeDataDir(), std::make_shared<FakeStorePort>());
  EXPECT_FALSE(store.InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  EXPECT_FALSE(store.isOpen());
}

// A store never guesses what is above it: one made or handed no port is refused, and a refused
// change keeps the port it holds.
TEST_F(StoreTest, AStoreWithoutItsPortIsRefused) {
  TempDir other;
  EXPECT_THROW(DBCenter(other.path(), storeDataDir(), nullptr), std::invalid_argument);
  EXPECT_THROW(DBMyInfo(other.path(), storeDataDir(), nullptr), std::invalid_argument);
  EXPECT_THROW(ChannelDirectory(other.path() / ChannelDirectory::kFileName, nullptr), std::invalid_argument);

  EXPECT_THROW(store->setPort(nullptr), std::invalid_argument);
  EXPECT_EQ(&store->port(), port.get());
  DBMyInfo accounts(other.path(), storeDataDir(), port);
  EXPECT_THROW(accounts.setPort(nullptr), std::invalid_argument);
  EXPECT_EQ(&accounts.port(), port.get());
}

TEST_F(StoreTest, AccountDatabaseIsReadableByItsOwnerOnly) {
  struct stat info {};
  ASSERT_EQ(::stat((documents() / "alice").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(StoreTest, TransactionsReportTheirOutcome) {
  EXPECT_FALSE(store->EndTransaction());
  ASSERT_TRUE(store->BeginTransaction());
  EXPECT_TRUE(store->unsafeExeSql("insert into tb_param values('t', 'v')"));
  EXPECT_TRUE(store->EndTransaction());
  EXPECT_EQ(store->ReadParam("t"), "v");
}

// An operation grouping its own statements inside a batch joins the batch; one that failed half-way
// and left its pair open does not keep the batch from committing.
TEST_F(StoreTest, TransactionsNestAndTheBatchCommitsWhateverIsLeftOpen) {
  Database reader;
  ASSERT_TRUE(reader.open(documents() / "alice", false));
  const auto visible = [&](const char* key) {
    return reader.queryInt("select count(*) from tb_param where str_name=?", {std::string(key)}).value_or(0);
  };
  ASSERT_TRUE(store->BeginTransaction());
  ASSERT_TRUE(store->BeginTransaction());
  EXPECT_TRUE(store->WriteParam("inner", std::string("1")));
  EXPECT_TRUE(store->EndTransaction());
  EXPECT_EQ(visible("inner"), 0) << "the inner pair commits with the outer one";
  ASSERT_TRUE(store->BeginTransaction());  // left open
  EXPECT_TRUE(store->WriteParam("halfway", std::string("1")));
  EXPECT_TRUE(store->EndAllTransactions());
  EXPECT_EQ(visible("inner"), 1);
  EXPECT_EQ(visible("halfway"), 1);
  EXPECT_FALSE(store->EndTransaction()) << "nothing is open any more";
}

}  // namespace
}  // namespace zorva::test

namespace zorva::test {
namespace {

// A picture is kept under the last path component of its address: a name saved by itself (the
// secretary's portrait) is the device's copy of every address ending in it.
TEST_F(StoreTest, PicturesAreNamedAfterTheLastPartOfTheirAddressAndUnsafeNamesRefused) {
  EXPECT_TRUE(store->SaveDBImage("http://host/a/pic.jpg", "bytes"));
  EXPECT_EQ(store->ReadDBImage("http://host/a/pic.jpg"), "bytes");
  EXPECT_EQ(test::readWholeFile(documents() / "image" / "pic.jpg"), "bytes");
  EXPECT_TRUE(store->SaveDBImage("zorvaxiaomishutouxiang.png", "face"));
  EXPECT_EQ(store->ReadUserIcon("http://zorvaxiaomishutouxiang.png"), "face");
  EXPECT_EQ(store->MD5IconName("http://h/x/zorvaxiaomishutouxiang.png"),
            documents() / "image" / "zorvaxiaomishutouxiang.png");
  // One kept under the digest of its address, as earlier versions named it, is read all the same.
  test::writeWholeFile(documents() / "image" / (*Utils::strMd5("http://host/old.jpg") + ".jpg"), "old");
  EXPECT_EQ(store->ReadDBImage("http://host/old.jpg"), "old");
  for (const char* bad : {"http://host/..", "", "http://host/"}) {
    EXPECT_FALSE(store->SaveDBImage(bad, "x")) << bad;
    EXPECT_FALSE(store->DelDBImage(bad)) << bad;
  }
  EXPECT_FALSE(store->DelDBImage("http://other/none.jpg"));
  EXPECT_TRUE(store->DelDBImage("http://host/a/pic.jpg"));
  EXPECT_FALSE(store->ReadDBImage("http://host/a/pic.jpg"));
  EXPECT_TRUE(store->SaveUserIcon("http://host/b/face.png", "face"));
  EXPECT_EQ(store->ReadUserIcon("http://host/b/face.png"), "face");

  ASSERT_TRUE(store->CreateFolder("usericon/deeper"));
  EXPECT_TRUE(std::filesystem::is_directory(documents() / "usericon" / "deeper"));
  for (const char* bad : {"", "../out", "a/../../out", "/tmp/out"}) EXPECT_FALSE(store->CreateFolder(bad)) << bad;
  writeWholeFile(documents() / "usericon" / "7.png", "icon");
  EXPECT_FALSE(store->DelUserIcon("../alice"));
  EXPECT_TRUE(std::filesystem::exists(documents() / "alice"));
  EXPECT_TRUE(store->DelUserIcon("7.png"));
  EXPECT_FALSE(std::filesystem::exists(documents() / "usericon" / "7.png"));
  EXPECT_FALSE(store->DelUserIcon("7.png")) << "gone already";

  writeWholeFile(documents() / "spare", "x");
  writeWholeFile(documents() / "spare-wal", "an old log");
  writeWholeFile(documents() / "spare-shm", "its index");
  EXPECT_FALSE(store->DelDBFromDocument("../alice"));
  EXPECT_TRUE(store->DelDBFromDocument("spare"));
  // A later file of that name must not meet the old one's log.
  EXPECT_FALSE(std::filesystem::exists(documents() / "spare-wal"));
  EXPECT_FALSE(std::filesystem::exists(documents() / "spare-shm"));
  EXPECT_FALSE(store->DelDBFromDocument("spare"));
}

TEST(DBCenterPortTest, TheStoreAnswersTheFoundation) {
  TempDir dir;
  auto store = std::make_shared<DBCenter>(dir.path(), storeDataDir(), std::make_shared<FakeStorePort>());
  ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  DBCenter::installFoundationPort(store);
  EXPECT_EQ(DBCenterPort::shared()->getDBDocumentDir(), dir.path());
  EXPECT_EQ(DBCenterPort::shared()->getCountForColonyHasUnreadMessages(), 0);
  DBCenterPort::setShared(nullptr);
}

}  // namespace
}  // namespace zorva::test
