#include "store/Database.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace zorva {

// The idle prepared statements of one connection, by text. Statements out in use come back when
// their object goes; after the connection closes they are finalized instead.
class StatementCache {
 public:
  static constexpr std::size_t kMaxTexts = 512;

  sqlite3_stmt* take(std::string_view sql) {
    std::lock_guard lock(mutex_);
    auto found = idle_.find(std::string(sql));
    if (found == idle_.end() || found->second.empty()) return nullptr;
    sqlite3_stmt* stmt = found->second.back();
    found->second.pop_back();
    return stmt;
  }

  void giveBack(sqlite3_stmt* stmt, std::string sql) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    std::lock_guard lock(mutex_);
    if (closed_ || (idle_.size() >= kMaxTexts && !idle_.count(sql))) {
      sqlite3_finalize(stmt);
      return;
    }
    idle_[std::move(sql)].push_back(stmt);
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (auto& [text, statements] : idle_)
      for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
    idle_.clear();
  }

  std::atomic<std::size_t> prepared{0};

 private:
  std::mutex mutex_;
  bool closed_ = false;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
};

Statement::Statement(sqlite3_stmt* stmt, std::shared_ptr<StatementCache> cache, std::string_view sql)
    : stmt_(stmt), cache_(std::move(cache)), sql_(sql) {}

void Statement::release() {
  if (!stmt_) return;
  if (cache_) {
    cache_->giveBack(std::exchange(stmt_, nullptr), std::move(sql_));
  } else {
    sqlite3_finalize(std::exchange(stmt_, nullptr));
  }
  cache_.reset();
}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), cache_(std::move(other.cache_)), sql_(std::move(other.sql_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    stmt_ = std::exchange(other.stmt_, nullptr);
    cache_ = std::move(other.cache_);
    sql_ = std::move(other.sql_);
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::bind(int index, std::int32_t value) { sqlite3_bind_int(stmt_, index, value); }
void Statement::bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
void Statement::bind(int index, double value) { sqlite3_bind_double(stmt_, index, value); }

void Statement::bind(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bindNull(int index) { sqlite3_bind_null(stmt_, index); }

void Statement::bindValue(int index, const SqlValue& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          bindNull(index);
        } else if constexpr (std::is_same_v<T, std::string>) {
          bind(index, std::string_view(v));
        } else {
          bind(index, v);
        }
      },
      value);
}

void Statement::bindAll(const std::vector<SqlValue>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) bindValue(static_cast<int>(i + 1), values[i]);
}

int Statement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

bool Statement::run() { return step() == SQLITE_DONE; }

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
std::int32_t Statement::getInt(int column) const { return sqlite3_column_int(stmt_, column); }
std::int64_t Statement::getInt64(int column) const { return sqlite3_column_int64(stmt_, column); }
float Statement::getFloat(int column) const { return static_cast<float>(sqlite3_column_double(stmt_, column)); }

std::optional<std::string> Statement::getStr(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  if (!text) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string Statement::getText(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      cache_(std::move(other.cache_)),
      writeAheadLog_(std::exchange(other.writeAheadLog_, false)),
      log_(std::move(other.log_)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
    writeAheadLog_ = std::exchange(other.writeAheadLog_, false);
    log_ = std::move(other.log_);
  }
  return *this;
}

Database::~Database() { close(); }

bool Database::open(const std::filesystem::path& file, bool create) {
  close();
  // No per-call mutex inside SQLite: every owner (DBCenter, DBMyInfo, ChannelDirectory) already
  // serialises all use of its connection, statements included, under its own lock, and a
  // connection made for one job stays on one thread. The library's own lock only cost time.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    close();
    return false;
  }
  sqlite3_busy_timeout(db_, 5000);
  // A file that is not a database is refused here rather than at the first statement.
  if (sqlite3_exec(db_, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    close();
    return false;
  }
  cache_ = std::make_shared<StatementCache>();
  return true;
}

bool Database::useWriteAheadLog() {
  {
    auto mode = prepare("pragma journal_mode=WAL");
    writeAheadLog_ = mode.step() == SQLITE_ROW && mode.getText(0) == "wal";
  }
  if (!writeAheadLog_) return false;
  // The log's checkpoints are this object's: SQLite's automatic one syncs the log and the database
  // at a commit, and would cost a run of commits with deferred syncs two syncs every
  // kCheckpointFrames frames, many times the one sync that ends the run.
  log_ = std::make_unique<Log>();
  sqlite3_wal_hook(db_, &Database::logCommitted, log_.get());
  return exec("pragma synchronous=FULL") == SQLITE_OK;
}

int Database::logCommitted(void* context, sqlite3* db, const char* name, int frames) {
  // Called after the commit, with its write lock let go, as SQLite's own automatic checkpoint is.
  const auto& log = *static_cast<const Log*>(context);
  if (frames >= (log.checkpointHeld ? kHeldLogFrames : kCheckpointFrames))
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

bool Database::deferCommitSyncs() {
  if (!db_ || !writeAheadLog_ || sqlite3_get_autocommit(db_) == 0) return false;
  if (exec("pragma synchronous=NORMAL") != SQLITE_OK) return false;
  if (log_) log_->checkpointHeld = true;
  return true;
}

bool Database::syncCommits() {
  if (!db_ || !writeAheadLog_) return db_ != nullptr;
  const bool full = exec("pragma synchronous=FULL") == SQLITE_OK;
  // From here on a commit that leaves a long log checkpoints it again, the next one included.
  if (log_) log_->checkpointHeld = false;
  // One sync of the log file holds every frame written to it so far, the commits made without a
  // sync among them. No log open yet: nothing was written.
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &file) != SQLITE_OK) return false;
  const bool synced =
      file == nullptr || file->pMethods == nullptr || file->pMethods->xSync(file, SQLITE_SYNC_NORMAL) == SQLITE_OK;
  return full && synced;
}

void Database::close() {
  if (cache_) {
    cache_->close();
    cache_.reset();
  }
  if (db_) {
    // A statement still out could commit on the closing connection: it no longer reaches log_.
    sqlite3_wal_hook(db_, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  writeAheadLog_ = false;
  log_.reset();
}

std::size_t Database::preparedCount() const { return cache_ ? cache_->prepared.load() : 0; }

int Database::exec(std::string_view sql) {
  if (!db_) return SQLITE_MISUSE;
  const std::string text(sql);
  return sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
}

Statement Database::prepare(std::string_view sql) const {
  if (!db_ || !cache_) return Statement();
  if (sqlite3_stmt* cached = cache_->take(sql)) return Statement(cached, cache_, sql);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
      SQLITE_OK) {
    if (stmt) sqlite3_finalize(stmt);
    return Statement();
  }
  ++cache_->prepared;
  return Statement(stmt, cache_, sql);
}

bool Database::run(std::string_view sql, const std::vector<SqlValue>& values) {
  auto stmt = prepare(sql);
  if (!stmt) return false;
  stmt.bindAll(values);
  const int rc = stmt.step();
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

std::optional<std::int64_t> Database::queryInt(std::string_view sql, const std::vector<SqlValue>& values) const {
  auto stmt = prepare(sql);
  if (!stmt) return std::nullopt;
  stmt.bindAll(values);
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  return stmt.getInt64(0);
}

std::string Database::lastError() const { return db_ ? sqlite3_errmsg(db_) : "no open database"; }
int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

Transaction::Transaction(Database& db) : db_(db) {
  nested_ = db_.isOpen() && sqlite3_get_autocommit(db_.handle()) == 0;
  began_ = db_.exec(nested_ ? "savepoint unit" : "begin") == SQLITE_OK;
}

Transaction::~Transaction() {
  if (began_ && !done_) rollback();
}

void Transaction::rollback() { db_.exec(nested_ ? "rollback to unit; release unit" : "rollback"); }

bool Transaction::commit() {
  if (!began_ || done_) return false;
  done_ = true;
  if (db_.exec(nested_ ? "release unit" : "commit") == SQLITE_OK) return true;
  rollback();
  return false;
}

}  // namespace zorva
