#include "store/accounts/DBMyInfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/store/StoreFixture.h"

namespace zorva::test {
namespace {

class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = std::make_shared<FakeStorePort>();
    info = std::make_unique<DBMyInfo>(dir.path(), storeDataDir(), port);
    ASSERT_TRUE(info->InitAndCopy());
  }
  void save(std::int32_t uid, const std::string& name, const std::string& password) {
    info->setUid(uid);
    info->setName(name);
    info->setPassword(password);
    ASSERT_TRUE(info->SaveMyInfo());
  }
  TempDir dir;
  std::shared_ptr<FakeStorePort> port;
  std::unique_ptr<DBMyInfo> info;
};

TEST_F(AccountsTest, FirstStartHasNoAccountAndAnUpgradedOwnerOnlyFile) {
  EXPECT_FALSE(info->GetLastLoginInfo());
  EXPECT_EQ(columnsOf(dir.path() / "pdata", "t_myinfo"),
            (std::vector<std::string>{"last_login_time", "uid", "name", "password", "count", "phone", "phone_name"}));
  struct stat status {};
  ASSERT_EQ(::stat((dir.path() / "pdata").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_TRUE(info->UpdateDBPhone_010905());
}

TEST_F(AccountsTest, TheAccountSavedLastIsChosen) {
  save(101, "alice", "pa'ss");
  save(102, "bob", "b");
  save(101, "alice", "pa'ss");
  const auto last = info->GetLastLoginInfo();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->name, "alice");
  EXPECT_EQ(last->password, "pa'ss");
  const auto all = info->GetAllLoginInfo();
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ(info->GetUidForUser("bob"), 102);
  EXPECT_EQ(info->GetUidForUser("nobody"), 0);
  EXPECT_TRUE(info->DelLastLoginInfo(102));
  EXPECT_EQ(info->GetAllLoginInfo()->size(), 1u);
}

// Closed, the accounts file refuses every statement and keeps what was saved; opened again, it
// lists it.
TEST_F(AccountsTest, AClosedFileRefusesWritesAndReopensWithItsAccounts) {
  save(101, "alice", "a");
  ASSERT_TRUE(info->isOpen());
  info->CloseDB();
  EXPECT_FALSE(info->isOpen());
  info->setUid(102);
  info->setName(std::string("bob"));
  info->setPassword(std::string("b"));
  EXPECT_FALSE(info->SaveMyInfo());
  EXPECT_FALSE(info->exeSql("delete from t_myinfo"));
  ASSERT_TRUE(info->OpenDB(DBMyInfo::kFileName));
  EXPECT_TRUE(info->isOpen());
  const auto all = info->GetAllLoginInfo();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ(all->front().name, "alice");
}

TEST_F(AccountsTest, GuestsAndLowUidsAreNotListed) {
  port->guest = true;
  info->setUid(200);
  info->setName("guest");
  info->setPassword("x");
  EXPECT_FALSE(info->SaveMyInfo());
  port->guest = false;
  save(5, "system", "x");
  EXPECT_FALSE(info->GetLastLoginInfo());
  EXPECT_TRUE(info->GetAllLoginInfo()->empty());
}

TEST_F(AccountsTest, AnOldFileGetsThePhoneColumnsOnce) {
  TempDir other;
  {
    Database db;
    ASSERT_TRUE(db.open(other.path() / "pdata", true));
    ASSERT_EQ(db.exec("CREATE TABLE t_myinfo(last_login_time INTEGER, uid INTEGER UNIQUE, name TEXT, password TEXT,"
                      " count INTEGER DEFAULT 1); INSERT INTO t_myinfo VALUES(5, 300, 'old', 'pw', 1)"),
              SQLITE_OK);
  }
  DBMyInfo old(other.path(), storeDataDir(), std::make_shared<FakeStorePort>());
  ASSERT_TRUE(old.InitAndCopy());
  EXPECT_EQ(columnsOf(other.path() / "pdata", "t_myinfo").size(), 7u);
  EXPECT_EQ(old.GetLastLoginInfo()->name, "old");
  EXPECT_FALSE(old.ReadPhone());
  EXPECT_FALSE(old.SavePhone(std::nullopt, std::string("me")));
  EXPECT_TRUE(old.SavePhone(std::string("13800138000"), std::string("me")));
  EXPECT_TRUE(old.SavePhone(std::string("13800138001"), std::string("O'Neil")));
  EXPECT_EQ(old.ReadPhone(), "13800138001") << "one row of the device's phone, replaced";
  EXPECT_EQ(old.ReadPhoneName(std::string("13800138001")), "O'Neil");
  EXPECT_FALSE(old.ReadPhoneName(std::string("13800138000")));
  EXPECT_FALSE(old.ReadPhoneName(std::nullopt));
  EXPECT_TRUE(old.IsPhoneUser("13800138001x"));
  EXPECT_FALSE(old.IsPhoneUser("1380013800"));
  EXPECT_FALSE(old.IsPhoneUser("' or 1=1 --"));
  EXPECT_EQ(old.GetLastLoginInfo()->name, "old") << "the phone row leaves the accounts alone";
  ASSERT_TRUE(old.InitAndCopy());
  EXPECT_EQ(columnsOf(other.path() / "pdata", "t_myinfo").size(), 7u);
}

}  // namespace
}  // namespace zorva::test
