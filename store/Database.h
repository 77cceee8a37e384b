#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorva {

// One value bound to a `?` parameter. Text is always copied by SQLite (transient binding).
using SqlValue = std::variant<std::nullptr_t, std::int32_t, std::int64_t, double, std::string>;

class Database;
class StatementCache;

// A prepared statement. One made by a Database goes back to that connection's cache when the
// object goes (reset, bindings cleared), so that the same text is prepared once per connection.
// Not shared between threads.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  bool valid() const { return stmt_ != nullptr; }
  explicit operator bool() const { return valid(); }

  // Parameters are numbered from 1.
  void bind(int index, std::int32_t value);
  void bind(int index, std::int64_t value);
  void bind(int index, double value);
  void bind(int index, std::string_view text);
  void bind(int index, const std::string& text) { bind(index, std::string_view(text)); }
  void bind(int index, const char* text) { bind(index, std::string_view(text)); }
  void bindNull(int index);
  void bindValue(int index, const SqlValue& value);
  void bindAll(const std::vector<SqlValue>& values);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Steps once and answers whether it completed (SQLITE_DONE).
  bool run();
  void reset();

  bool isNull(int column) const;
  std::int32_t getInt(int column) const;
  std::int64_t getInt64(int column) const;
  float getFloat(int column) const;
  // The column as UTF-8 text; none for NULL.
  std::optional<std::string> getStr(int column) const;
  // The column as UTF-8 text; empty for NULL.
  std::string getText(int column) const;

 private:
  friend class Database;
  Statement(sqlite3_stmt* stmt, std::shared_ptr<StatementCache> cache, std::string_view sql);
  void release();
  sqlite3_stmt* stmt_ = nullptr;
  std::shared_ptr<StatementCache> cache_;
  std::string sql_;
};

// One SQLite connection, opened without SQLite's own per-call mutex: not thread-safe by itself.
// Owners serialise every call, and every Statement's whole life, with their own lock, or keep the
// connection on one thread.
class Database {
 public:
  Database() = default;
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Opens an existing file (create = false) or creates it. On failure the half-open handle is closed.
  bool open(const std::filesystem::path& file, bool create);
  // Switches the open file to the write-ahead journal with a sync at every commit, so that a
  // committed transaction survives a crash or a power cut. False when the file refuses it.
  bool useWriteAheadLog();
  // With the write-ahead log in use: commits from here on reach the log without waiting for the
  // disk (visible at once, and a crash of the process loses none of them; a power cut may lose the
  // latest) until syncCommits. False inside a transaction, where the setting cannot change, and
  // without the log; every commit is then synced as before. Meanwhile the log is copied into the
  // database (a checkpoint: two more syncs) only once it reaches kHeldLogFrames; the first commit
  // after the deferral checkpoints a shorter one.
  bool deferCommitSyncs();
  // Syncs the log once, so that every commit made so far survives a power cut, and has each commit
  // from here on synced again and checkpointing a log of kCheckpointFrames or more, as before the
  // deferral. False when the sync failed.
  bool syncCommits();
  // A commit that leaves the log this long copies it into the database (SQLite's own default).
  static constexpr int kCheckpointFrames = 1000;
  // While syncs are deferred the log may grow to this before a commit checkpoints it.
  static constexpr int kHeldLogFrames = 4 * kCheckpointFrames;
  void close();
  bool isOpen() const { return db_ != nullptr; }

  // Runs every statement of the text; stops at the first failure. Answers the SQLite result code.
  int exec(std::string_view sql);
  // An invalid statement when the text cannot be prepared or no connection is open. A text
  // prepared before on this connection is taken from its cache.
  Statement prepare(std::string_view sql) const;
  // Prepares, binds, steps once; true on SQLITE_DONE or SQLITE_ROW.
  bool run(std::string_view sql, const std::vector<SqlValue>& values);
  // First column of the first row, when there is one.
  std::optional<std::int64_t> queryInt(std::string_view sql, const std::vector<SqlValue>& values = {}) const;

  std::string lastError() const;
  int changes() const;
  sqlite3* handle() const { return db_; }
  // How many texts were prepared by SQLite rather than taken from the cache.
  std::size_t preparedCount() const;

 private:
  // Whether the log's checkpoint waits for the deferral's end. Apart from the object, which may
  // move, since SQLite's commit hook holds its address.
  struct Log {
    bool checkpointHeld = false;
  };
  static int logCommitted(void* log, sqlite3* db, const char* name, int frames);

  sqlite3* db_ = nullptr;
  std::shared_ptr<StatementCache> cache_;
  bool writeAheadLog_ = false;
  std::unique_ptr<Log> log_;
};

// A transaction that rolls back unless committed. A failed commit rolls back too and is reported.
// Inside a transaction already open on the connection it is a savepoint of that transaction: it
// stays atomic, and becomes durable when the outer transaction commits.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool began() const { return began_; }
  bool commit();

 private:
  void rollback();

  Database& db_;
  bool nested_ = false;
  bool began_ = false;
  bool done_ = false;
};

}  // namespace zorva
