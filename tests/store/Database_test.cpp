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

TEST_F(DatabaseTest, EveryKindOfValueIsStoredAsItsOwnSqlType) {
  ASSERT_EQ(db.exec("create table v(k INTEGER, b)"), SQLITE_OK);
  struct Case {
    SqlValue value;
    const char* type;
  };
  const Case cases[] = {
      {nullptr, "null"},
      {std::int32_t{-7}, "integer"},
      {std::int64_t{1} << 40, "integer"},
      {2.5, "real"},
      {std::string("x\0y", 3), "text"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(db.run("insert into v(k, b) values(?, ?)", {static_cast<std::int32_t>(i), cases[i].value}));
  }
  auto read = db.prepare("select typeof(b), b, b is null from v order by k");
  for (const Case& c : cases) {
    ASSERT_EQ(read.step(), SQLITE_ROW);
    EXPECT_EQ(read.getText(0), c.type);
    EXPECT_EQ(read.isNull(1), std::string_view(c.type) == "null");
    EXPECT_EQ(read.getInt(2), std::string_view(c.type) == "null" ? 1 : 0);
  }
  EXPECT_EQ(read.step(), SQLITE_DONE);
  auto text = db.prepare("select b from v where k = 4");
  ASSERT_EQ(text.step(), SQLITE_ROW);
  EXPECT_EQ(text.getText(0), std::string("x\0y", 3));
  auto real = db.prepare("select b from v where k = 3");
  ASSERT_EQ(real.step(), SQLITE_ROW);
  EXPECT_FLOAT_EQ(real.getFloat(0), 2.5f);
}

TEST_F(DatabaseTest, ResetRunsAStatementAgainWithoutItsBindings) {
  auto insert = db.prepare("insert into t(a) values(?)");
  insert.bind(1, "12");
  ASSERT_TRUE(insert.run());
  insert.reset();
  ASSERT_TRUE(insert.run());
  insert.reset();
  insert.bindNull(1);
  ASSERT_TRUE(insert.run());
  EXPECT_EQ(db.queryInt("select count(*) from t"), 3);
  EXPECT_EQ(db.queryInt("select count(*) from t where a = 12"), 1);
  EXPECT_EQ(db.queryInt("select count(*) from t where a is null"), 2);
}

TEST_F(DatabaseTest, MovingKeepsTheConnectionAndItsStatements) {
  auto count = db.prepare("select count(*) from t");
  Statement moved(std::move(count));
  EXPECT_FALSE(count.valid());
  ASSERT_EQ(moved.step(), SQLITE_ROW);
  EXPECT_EQ(moved.getInt(0), 0);
  moved = Statement();
  const auto prepared = db.preparedCount();

  Database taken(std::move(db));
  EXPECT_FALSE(db.isOpen());
  ASSERT_TRUE(taken.isOpen());
  EXPECT_EQ(taken.queryInt("select count(*) from t"), 0);
  EXPECT_EQ(taken.preparedCount(), prepared) << "the moved connection keeps its prepared statements";

  Database other;
  ASSERT_TRUE(other.open(dir.path() / "other.db", true));
  ASSERT_EQ(other.exec("create table o(x)"), SQLITE_OK);
  other = std::move(taken);
  EXPECT_FALSE(taken.isOpen());
  EXPECT_EQ(other.queryInt("select count(*) from t"), 0);
  EXPECT_EQ(other.prepare("select x from o").valid(), false) << "the connection it held before is closed";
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
