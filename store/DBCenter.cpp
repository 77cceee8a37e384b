#include "store/DBCenter.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fmt/format.h>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "platform/Files.h"
#include "store/channel/ChannelDirectory.h"
#include "store/channel/MemberRoleBuffer.h"
#include "store/channel/SubChannelBuffer.h"
#include "store/generateID.h"
#include "foundation/device/Version.h"

namespace zorva {
namespace {

std::mutex& centerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<DBCenter>& centerSlot() {
  static std::shared_ptr<DBCenter> instance;
  return instance;
}

}  // namespace

DBCenter::DBCenter(std::filesystem::path documents, std::filesystem::path resources, std::shared_ptr<StorePort> port)
    : documents_(std::move(documents)),
      resources_(std::move(resources)),
      port_(requiredStorePort(std::move(port), "the account database")) {
  channelDirectory_ = std::make_unique<ChannelDirectory>(documents_ / ChannelDirectory::kFileName, port_);
  members_ = std::make_unique<MemberRoleBuffer>(*this);
  subChannels_ = std::make_unique<SubChannelBuffer>(*this, documents_);
}

DBCenter::~DBCenter() {
  subChannels_->removeBuffer();
  CloseDB();
}

std::shared_ptr<DBCenter> DBCenter::ShareDBCenter() {
  std::lock_guard guard(centerMutex());
  auto& slot = centerSlot();
  if (!slot) {
    const auto& folders = AppFolders::shared();
    // Until the application's start-up installs its port (AppDelegate::installStartupPorts).
    slot = std::make_shared<DBCenter>(folders.documents(), folders.resources(), std::make_shared<DetachedStorePort>());
  }
  return slot;
}

void DBCenter::setShared(std::shared_ptr<DBCenter> store) {
  std::lock_guard guard(centerMutex());
  centerSlot() = std::move(store);
}

std::shared_ptr<DBCenter> DBCenter::installed() {
  std::lock_guard guard(centerMutex());
  return centerSlot();
}

void DBCenter::setPort(std::shared_ptr<StorePort> port) {
  auto guard = lock();
  port_ = requiredStorePort(std::move(port), "the account database");
  channelDirectory_->setPort(port_);
}

void DBCenter::setOwnUid(std::int32_t uid) {
  auto guard = lock();
  ownUid_ = uid;
}

std::int32_t DBCenter::ownUid() const {
  auto guard = lock();
  return ownUid_;
}

ChannelDirectory& DBCenter::channelDirectory() { return *channelDirectory_; }
SubChannelBuffer& DBCenter::subChannels() { return *subChannels_; }
MemberRoleBuffer& DBCenter::members() { return *members_; }
void DBCenter::setNewLoginStatusText(const std::string& text) { channelDirectory_->setNewLoginStatusText(text); }

// ---- files and folders

bool DBCenter::CreateFolder(std::string_view name) const {
  // A folder under the documents only: no absolute path and no step up.
  const std::filesystem::path relative{std::string(name)};
  if (name.empty() || relative.is_absolute()) return false;
  for (const auto& part : relative)
    if (part == "..") return false;
  std::error_code error;
  std::filesystem::create_directories(documents_ / relative, error);
  return !error;
}

bool DBCenter::isSafeFileName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos || name.find("..") != std::string_view::npos) return false;
  return name != "pdata";
}

std::optional<std::string> DBCenter::AccountFileNameFor(std::string_view loginName) {
  if (!isSafeFileName(loginName) || loginName == kGuestName) return std::nullopt;
  return std::string(loginName);
}

bool DBCenter::CopyDBToDocument(std::string_view templateName, std::optional<std::string_view> newName) const {
  return CopyTemplate(documents_, resources_, templateName, newName);
}

bool DBCenter::CopyTemplate(const std::filesystem::path& documents, const std::filesystem::path& resources,
                            std::string_view templateName, std::optional<std::string_view> newName) {
  const std::string target(newName.value_or(templateName));
  for (const char* folder : {"image", "voice", "usericon"}) {
    std::error_code error;
    std::filesystem::create_directories(documents / folder, error);
  }
  const auto targetPath = documents / target;
  if (files::exists(targetPath)) return true;
  const std::string name(templateName);
  const auto ddl = files::read(resources / "db" / (name.substr(0, name.find('.')) + ".sql"));
  if (!ddl) {
    Utils::logf(LogModule::kDatabase, LogLevel::kError, "template {} not found", std::string(templateName));
    return false;
  }
  // Built beside the target and renamed, so that a half-made template is never taken for a database.
  auto building = targetPath;
  building += ".building";
  std::filesystem::remove(building);
  {
    Database db;
    if (!db.open(building, true) || db.exec(*ddl) != SQLITE_OK) {
      Utils::logf(LogModule::kDatabase, LogLevel::kError, "creating {} failed: {}", target, db.lastError());
      db.close();
      std::filesystem::remove(building);
      return false;
    }
  }
  ::chmod(building.c_str(), S_IRUSR | S_IWUSR);
  if (!files::move(building, targetPath)) {
    std::filesystem::remove(building);
    return false;
  }
  Utils::consoleLog("strDocDBPath:" + targetPath.string());
  return true;
}

bool DBCenter::DelDBFromDocument(std::string_view name) const {
  if (!isSafeFileName(name) && name != "pdata") return false;
  const auto path = documents_ / std::string(name);
  if (!files::exists(path)) return false;
  if (!files::remove(path)) return false;
  // A database's side files go with it, so a new file of that name never meets an old log.
  for (const char* side : {"-wal", "-shm", "-journal"}) {
    auto sidePath = path;
    sidePath += side;
    if (files::exists(sidePath)) files::remove(sidePath);
  }
  return true;
}

std::string DBCenter::GetRandNameByUid(std::int32_t uid, const std::optional<std::string>& fileExt) {
  static std::atomic<std::int32_t> counter{0};
  const auto next = counter.fetch_add(1) + 1;
  const auto now = std::chrono::system_clock::now();
  const auto seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y_%m_%d_%H_%M_%S", &local);
  return fmt::format("{}_{}_{:03}_{}{}", uid, stamp, millis, next, fileExt.value_or(""));
}

// ---- opening

bool DBCenter::InitAndCopyDBFile(std::string_view templateName, std::string_view name, bool bIfOpen) {
  auto guard = lock();
  if (!isSafeFileName(name)) {
    Utils::logf(LogModule::kDatabase, LogLevel::kError, "refused account database name");
    CloseDB();
    dbFileDocName_.clear();
    return false;
  }
  if (bIfOpen && dbFileDocName_ == name && db_.isOpen()) {
    Utils::logf(LogModule::kDatabase, LogLevel::kInfo, "Trying to open already opened database,{}", std::string(name));
    return true;
  }
  CloseDB();
  dbFileDocName_ = std::string(name);
  if (!CopyDBToDocument(templateName, name)) return false;
  if (!OpenDB(name)) return false;
  if (!runUpgrades()) {
    CloseDB();
    return false;
  }
  port_->reloadBasketballList();
  return true;
}

bool DBCenter::OpenDB(std::string_view name) {
  auto guard = lock();
  if (!isSafeFileName(name)) return false;
  db_.close();
  forgetUnreadCounts();
  if (!db_.open(documents_ / std::string(name), false)) {
    Utils::logf(LogModule::kDatabase, LogLevel::kError, "open database {} failed", std::string(name));
    return false;
  }
  // What a transaction commits is on disk when the commit returns, even after a power cut.
  if (!db_.useWriteAheadLog())
    Utils::logf(LogModule::kDatabase, LogLevel::kWarning, "database {} keeps its rollback journal", std::string(name));
  watchMessages();
  return true;
}

void DBCenter::CloseDB() {
  auto guard = lock();
  db_.close();
  transactionDepth_ = 0;
  forgetUnreadCounts();
}

bool DBCenter::isOpen() const {
  auto guard = lock();
  return db_.isOpen();
}

std::string DBCenter::mDBFileDocName() const {
  auto guard = lock();
  return dbFileDocName_;
}

void DBCenter::UpdateDB() {
  auto guard = lock();
  std::int32_t version = 0;
  ReadParamToInt("DB_FILE_VERSION", version);
  if (version > 1011) return;
  Utils::log(LogModule::kDatabase, LogLevel::kInfo, "database update found, remove old db, copy new db");
  const auto name = dbFileDocName_;
  CloseDB();
  DelDBFromDocument(name);
  dbFileDocName_.clear();
  if (InitAndCopyDBFile(kTemplateName, name)) WriteParamInt("DB_FILE_VERSION", 1012);
}

// ---- statements

bool DBCenter::unsafeExeSql(std::string_view sql) {
  auto guard = lock();
  if (!db_.isOpen()) return false;
  const int rc = db_.exec(sql);
  if (rc != SQLITE_OK) {
    Utils::logf(LogModule::kDatabase, LogLevel::kError, "execute sql with error code={}, sql={}", rc, sql);
    return false;
  }
  return true;
}

bool DBCenter::exeSql(std::string_view sql) {
  auto guard = lock();
  return unsafeExeSql(sql);
}

bool DBCenter::exeSqlWith(std::string_view sql, const std::vector<SqlValue>& values) {
  auto guard = lock();
  return db_.run(sql, values);
}

bool DBCenter::runLogged(std::string_view sql, const std::vector<SqlValue>& values) {
  auto guard = lock();
  if (!db_.isOpen()) return false;
  auto stmt = db_.prepare(sql);
  if (!stmt) {
    Utils::logf(LogModule::kDatabase, LogLevel::kError, "execute sql with error code={}, sql={}",
                sqlite3_errcode(db_.handle()), sql);
    return false;
  }
  stmt.bindAll(values);
  const int rc = stmt.step();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    Utils::logf(LogModule::kDatabase, LogLevel::kError, "execute sql with error code={}, sql={}", rc, sql);
    return false;
  }
  return true;
}

std::int32_t DBCenter::countOf(std::string_view sql, const std::vector<SqlValue>& values) {
  auto guard = lock();
  return static_cast<std::int32_t>(db_.queryInt(sql, values).value_or(0));
}

std::optional<std::vector<std::int32_t>> DBCenter::getIntArrayFromSql(std::string_view sql,
                                                                      const std::vector<SqlValue>& values) {
  auto guard = lock();
  auto stmt = db_.prepare(sql);
  if (!stmt) return std::nullopt;
  stmt.bindAll(values);
  std::vector<std::int32_t> result;
  int rc = SQLITE_ROW;
  while ((rc = stmt.step()) == SQLITE_ROW) result.push_back(stmt.getInt(0));
  // A read that failed part way (a table gone since the statement was first prepared) is no list.
  if (rc != SQLITE_DONE) return std::nullopt;
  return result;
}

std::uint32_t DBCenter::GetCountFromTable(std::string_view table) {
  auto guard = lock();
  // A table name cannot be bound: only a table the database holds is counted, its name quoted.
  if (table.empty() || db_.queryInt("select count(*) from sqlite_master where type='table' and name=?",
                                    {std::string(table)}).value_or(0) == 0) {
    return 0;
  }
  std::string quoted = "\"";
  for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += '"';
  return static_cast<std::uint32_t>(db_.queryInt("select count(*) from " + quoted).value_or(0));
}

bool DBCenter::FindTableColumn(std::string_view table, std::string_view word) {
  auto guard = lock();
  if (table.empty() || word.empty()) return false;
  auto stmt = db_.prepare("select sql from sqlite_master where tbl_name=?");
  if (!stmt) return false;
  stmt.bind(1, table);
  while (stmt.step() == SQLITE_ROW) {
    if (stmt.getText(0).find(word) != std::string::npos) return true;
  }
  return false;
}

std::string DBCenter::GetLegalStringValue(const std::optional<std::string>& text) {
  if (!text) return std::string();
  std::string result;
  result.reserve(text->size());
  for (char c : *text) {
    result += c;
    if (c == '\'') result += '\'';
  }
  return result;
}

bool DBCenter::BeginTransaction() {
  auto guard = lock();
  if (!db_.isOpen()) return false;
  if (transactionDepth_ == 0 && db_.exec("begin") != SQLITE_OK) return false;
  ++transactionDepth_;
  return true;
}

bool DBCenter::EndTransaction() {
  auto guard = lock();
  if (transactionDepth_ == 0) return false;
  if (--transactionDepth_ > 0) return true;
  return commitOutermost();
}

bool DBCenter::BeginUnit() {
  auto guard = lock();
  return transactionDepth_ > 0 && db_.run("savepoint unit_of_batch", {});
}

void DBCenter::EndUnit(bool keep) {
  auto guard = lock();
  if (transactionDepth_ == 0) return;
  if (!keep) {
    db_.run("rollback to unit_of_batch", {});
    forgetUnreadCounts();
  }
  db_.run("release unit_of_batch", {});
}

bool DBCenter::EndAllTransactions() {
  auto guard = lock();
  if (transactionDepth_ == 0) return false;
  transactionDepth_ = 0;
  return commitOutermost();
}

bool DBCenter::DeferSyncs() {
  auto guard = lock();
  return transactionDepth_ == 0 && db_.isOpen() && db_.deferCommitSyncs();
}

bool DBCenter::SyncDeferred() {
  auto guard = lock();
  if (!db_.isOpen()) return true;
  if (db_.syncCommits()) return true;
  Utils::logf(LogModule::kDatabase, LogLevel::kError, "sync of the committed writes failed: {}", db_.lastError());
  return false;
}

bool DBCenter::commitOutermost() {
  if (db_.exec("commit") == SQLITE_OK) return true;
  Utils::logf(LogModule::kDatabase, LogLevel::kError, "commit failed: {}", db_.lastError());
  db_.exec("rollback");
  return false;
}

// ---- parameters

std::optional<std::string> DBCenter::ReadParam(std::string_view key) {
  auto guard = lock();
  auto stmt = db_.prepare("select str_data from tb_param where str_name=?");
  if (!stmt) return std::nullopt;
  stmt.bind(1, key);
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  return stmt.getStr(0);
}

bool DBCenter::ReadParamToInt(std::string_view key, std::int32_t& value) {
  const auto text = ReadParam(key);
  if (!text) return false;
  value = Utils::intValue(*text);
  return true;
}

bool DBCenter::ReadParamToFloat(std::string_view key, float& value) {
  const auto text = ReadParam(key);
  if (!text) return false;
  value = std::strtof(text->c_str(), nullptr);
  return true;
}

bool DBCenter::WriteParam(std::string_view key, const std::optional<std::string>& value) {
  auto guard = lock();
  if (!db_.isOpen() || !value) return false;
  // A key already stored makes the insert fail on the unique name (that failure is logged), and
  // the update then replaces its value.
  if (runLogged("insert into tb_param (str_name,str_data) values(?,?)", {std::string(key), *value})) return true;
  return db_.run("update tb_param set str_data=? where str_name=?", {*value, std::string(key)});
}

bool DBCenter::WriteParamInt(std::string_view key, std::int32_t value) {
  return WriteParam(key, std::to_string(value));
}

bool DBCenter::WriteParamFloat(std::string_view key, float value) {
  return WriteParam(key, fmt::format("{:f}", value));
}

bool DBCenter::isPushOpened() {
  auto guard = lock();
  const auto value = ReadParam("DBKEY_PUSH_STATUS");
  if (!value) {
    WriteParam("DBKEY_PUSH_STATUS", std::string("1"));
    return true;
  }
  return Utils::intValue(*value) == 1;
}

bool DBCenter::setPushOpened(bool opened) { return WriteParam("DBKEY_PUSH_STATUS", std::string(opened ? "1" : "0")); }

}  // namespace zorva
