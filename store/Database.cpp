#include "store/Database.h"

#include <utility>

namespace zorva {

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

void Statement::bind(int index, std::int32_t value) { sqlite3_bind_int(stmt_, index, value); }
void Statement::bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
void Statement::bind(int index, double value) { sqlite3_bind_double(stmt_, index, value); }

void Statement::bind(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bindOptional(int index, const std::optional<std::string>& text) {
  if (text) {
    bind(index, std::string_view(*text));
  } else {
    bindNull(index);
  }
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

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }
bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
std::int32_t Statement::getInt(int column) const { return sqlite3_column_int(stmt_, column); }
std::int64_t Statement::getInt64(int column) const { return sqlite3_column_int64(stmt_, column); }
float Statement::getFloat(int column) const { return static_cast<float>(sqlite3_column_double(stmt_, column)); }

std::optional<std::string> Statement::getStr(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  if (!text) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string Statement::getText(int column) const { return getStr(column).value_or(std::string()); }

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Database::~Database() { close(); }

bool Database::open(const std::filesystem::path& file, bool create) {
  close();
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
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
  return true;
}

void Database::close() {
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

int Database::exec(std::string_view sql) {
  if (!db_) return SQLITE_MISUSE;
  const std::string text(sql);
  return sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
}

Statement Database::prepare(std::string_view sql) const {
  if (!db_) return Statement();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    if (stmt) sqlite3_finalize(stmt);
    return Statement();
  }
  return Statement(stmt);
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
std::int64_t Database::lastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

Transaction::Transaction(Database& db) : db_(db) { began_ = db_.exec("begin") == SQLITE_OK; }

Transaction::~Transaction() {
  if (began_ && !done_) db_.exec("rollback");
}

bool Transaction::commit() {
  if (!began_ || done_) return false;
  done_ = true;
  if (db_.exec("commit") == SQLITE_OK) return true;
  db_.exec("rollback");
  return false;
}

}  // namespace zorva
