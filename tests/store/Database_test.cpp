#include <gtest/gtest.h>

#include "store/DBCenter.h"
#include "store/Database.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

class DatabaseTest : public ::testing::Test {
 protected:
  DatabaseTest() {
    EXPECT_TRUE(db.open(dir.path() / "t.db", true));
    EXPECT_EQ(db.exec("create table t(a INTEGER)"), SQLITE_OK);
  }
  test::TempDir dir;
  Database db;
};

TEST_F(DatabaseTest, AStatementTextIsPreparedOncePerConnection) {
  const auto before = db.preparedCount();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(db.run("insert into t(a) values(?)", {i}));
  EXPECT_EQ(db.preparedCount(), before + 1);
  EXPECT_EQ(db.queryInt("select count(*) from t"), 5);

  // The same text in use twice at once gets a second statement; both go back to the cache.
  {
    auto first = db.prepare("select a from t where a>=? order by a");
    auto second = db.prepare("select a from t where a>=? order by a");
    first.bind(1, 3);
    second.bind(1, 0);
    ASSERT_EQ(first.step(), SQLITE_ROW);
    ASSERT_EQ(second.step(), SQLITE_ROW);
    EXPECT_EQ(first.getInt(0), 3);
    EXPECT_EQ(second.getInt(0), 0);
  }
  const auto afterPair = db.preparedCount();
  // A statement comes back reset and without its bindings: a>=NULL matches no row.
  auto again = db.prepare("select a from t where a>=? order by a");
  EXPECT_EQ(db.preparedCount(), afterPair);
  EXPECT_EQ(again.step(), SQLITE_DONE);
}

TEST_F(DatabaseTest, AStatementOutlivingItsConnectionIsHarmless) {
  auto held = db.prepare("select count(*) from t");
  ASSERT_TRUE(held.valid());
  db.close();
  held = Statement();
  EXPECT_TRUE(db.open(dir.path() / "t.db", false));
  EXPECT_EQ(db.queryInt("select count(*) from t"), 0);
}

TEST_F(DatabaseTest, TheWriteAheadJournalSyncsEveryCommit) {
  ASSERT_TRUE(db.useWriteAheadLog());
  auto mode = db.prepare("pragma journal_mode");
  ASSERT_EQ(mode.step(), SQLITE_ROW);
  EXPECT_EQ(mode.getText(0), "wal");
  EXPECT_EQ(db.queryInt("pragma synchronous"), 2) << "FULL: a commit is on disk when it returns";
}

TEST_F(DatabaseTest, ATransactionInsideAnOpenOneIsASavepointOfIt) {
  ASSERT_EQ(db.exec("begin"), SQLITE_OK);
  {
    Transaction kept(db);
    ASSERT_TRUE(kept.began());
    db.run("insert into t(a) values(1)", {});
    EXPECT_TRUE(kept.commit());
  }
  {
    Transaction dropped(db);
    ASSERT_TRUE(dropped.began());
    db.run("insert into t(a) values(2)", {});
  }
  ASSERT_EQ(db.exec("commit"), SQLITE_OK);
  EXPECT_EQ(db.queryInt("select group_concat(a) from t"), 1);
}

// The store reads every column through GetDataStr, GetDataInt and GetDataFloat: NULL is no text and
// zero as a number; a text column is read as the number it starts with.
TEST_F(DatabaseTest, TheStoresColumnReadersTakeEachKindOfColumn) {
  struct Case {
    const char* name;
    const char* expression;
    std::optional<std::string> text;
    std::int32_t number;
    float real;
  };
  const Case cases[] = {
      {"text", "'abc'", "abc", 0, 0.0f},
      {"numeric text", "'12.75'", "12.75", 12, 12.75f},
      {"null", "NULL", std::nullopt, 0, 0.0f},
      {"integer", "42", "42", 42, 42.0f},
      {"negative integer", "-7", "-7", -7, -7.0f},
      {"real", "2.5", "2.5", 2, 2.5f},
      {"unicode text", "'频道'", "频道", 0, 0.0f},
      {"empty text", "''", "", 0, 0.0f},
  };
  for (const auto& c : cases) {
    auto statement = db.prepare(std::string("select ") + c.expression);
    ASSERT_TRUE(statement.valid()) << c.name;
    ASSERT_EQ(statement.step(), SQLITE_ROW) << c.name;
    EXPECT_EQ(DBCenter::GetDataStr(statement, 0), c.text) << c.name;
    EXPECT_EQ(DBCenter::GetDataInt(statement, 0), c.number) << c.name;
    EXPECT_FLOAT_EQ(DBCenter::GetDataFloat(statement, 0), c.real) << c.name;
  }
}

}  // namespace
}  // namespace zorva
