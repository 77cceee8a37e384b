#include "store/accounts/DBMyInfo.h"

#include <sys/stat.h>

#include "foundation/logging/Log.h"
#include "platform/Files.h"
#include "store/DBCenter.h"
#include "store/generateID.h"

namespace zorva {
namespace {

std::mutex& infoMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<DBMyInfo>& infoSlot() {
  static std::shared_ptr<DBMyInfo> instance;
  return instance;
}

}  // namespace

DBMyInfo::DBMyInfo(std::filesystem::path documents, std::filesystem::path resources, std::shared_ptr<StorePort> port)
    : documents_(std::move(documents)),
      resources_(std::move(resources)),
      port_(requiredStorePort(std::move(port), "the accounts file")) {}

std::shared_ptr<DBMyInfo> DBMyInfo::ShareDBCenter() {
  std::lock_guard guard(infoMutex());
  auto& slot = infoSlot();
  if (!slot) {
    const auto& folders = AppFolders::shared();
    // Until the application's start-up installs its port (AppDelegate::installStartupPorts).
    slot = std::make_shared<DBMyInfo>(folders.documents(), folders.resources(), std::make_shared<DetachedStorePort>());
  }
  return slot;
}

std::int32_t DBMyInfo::sharedUid() {
  auto info = ShareDBCenter();
  return info ? info->uid() : 0;
}

void DBMyInfo::setShared(std::shared_ptr<DBMyInfo> info) {
  std::lock_guard guard(infoMutex());
  infoSlot() = std::move(info);
}

bool DBMyInfo::InitAndCopy() {
  std::lock_guard guard(mutex_);
  if (!DBCenter::CopyTemplate(documents_, resources_, kTemplateName, kFileName)) return false;
  ::chmod((documents_ / kFileName).c_str(), S_IRUSR | S_IWUSR);
  if (!OpenDB(kFileName)) return false;
  UpdateDBPhone_010905();
  return true;
}

bool DBMyInfo::OpenDB(std::string_view name) {
  std::lock_guard guard(mutex_);
  if (name != kFileName && !DBCenter::isSafeFileName(name)) return false;
  if (!db_.open(documents_ / std::string(name), false)) {
    Utils::logf(LogModule::kDatabase, LogLevel::kError, "open accounts database failed");
    return false;
  }
  return true;
}

void DBMyInfo::CloseDB() {
  std::lock_guard guard(mutex_);
  db_.close();
}

bool DBMyInfo::isOpen() const {
  std::lock_guard guard(mutex_);
  return db_.isOpen();
}

bool DBMyInfo::exeSql(std::string_view sql) {
  std::lock_guard guard(mutex_);
  return db_.isOpen() && db_.exec(sql) == SQLITE_OK;
}

bool DBMyInfo::exeSqlWith(std::string_view sql, const std::vector<SqlValue>& values) {
  std::lock_guard guard(mutex_);
  return db_.run(sql, values);
}

void DBMyInfo::setPort(std::shared_ptr<StorePort> port) {
  std::lock_guard guard(mutex_);
  port_ = requiredStorePort(std::move(port), "the accounts file");
}

const StorePort& DBMyInfo::port() const {
  std::lock_guard guard(mutex_);
  return *port_;
}

bool DBMyInfo::SaveMyInfo() {
  std::lock_guard guard(mutex_);
  if (port_->isGuest()) return false;
  if (!db_.isOpen() || !name_ || !password_) return false;
  const auto now = generateID::secondsSince1970();
  Transaction transaction(db_);
  if (!db_.run("INSERT OR IGNORE INTO t_myinfo(uid,name,password,last_login_time,count) values(?,?,?,?,1)",
               {uid_, *name_, *password_, now})) {
    return false;
  }
  if (db_.changes() == 0 &&
      !db_.run("update t_myinfo set name=?, password=?, count=1,last_login_time=? where uid=?",
               {*name_, *password_, now, uid_})) {
    return false;
  }
  Utils::log(LogModule::kUserList, LogLevel::kDebug, "SaveMyInfo finished");
  return db_.run("update t_myinfo set count=0 where uid != ?", {uid_}) && transaction.commit();
}

std::optional<LoginInfo> DBMyInfo::readInfo(const Statement& stmt) const {
  std::optional<std::string> password;
  if (!stmt.isNull(3)) password = stmt.getText(3);
  return LoginInfo{stmt.getInt(0), stmt.getInt(1), stmt.getText(2), std::move(password)};
}

std::optional<LoginInfo> DBMyInfo::GetLastLoginInfo() {
  std::lock_guard guard(mutex_);
  auto stmt = db_.prepare("select * from t_myinfo where uid > 10 order by count desc ");
  if (!stmt || stmt.step() != SQLITE_ROW) return std::nullopt;
  return readInfo(stmt);
}

std::optional<std::vector<LoginInfo>> DBMyInfo::GetAllLoginInfo() {
  std::lock_guard guard(mutex_);
  auto stmt = db_.prepare("select * from t_myinfo where uid > 10 order by last_login_time desc");
  if (!stmt) return std::nullopt;
  std::vector<LoginInfo> infos;
  while (stmt.step() == SQLITE_ROW) infos.push_back(*readInfo(stmt));
  return infos;
}

std::int32_t DBMyInfo::GetUidForUser(const std::string& name) {
  std::lock_guard guard(mutex_);
  return static_cast<std::int32_t>(db_.queryInt("select uid from t_myinfo where name=?", {name}).value_or(0));
}

bool DBMyInfo::DelLastLoginInfo(std::int32_t uid) { return exeSqlWith("delete from t_myinfo where uid = ?", {uid}); }

bool DBMyInfo::UpdateDBPhone_010905() {
  std::lock_guard guard(mutex_);
  auto stmt = db_.prepare("select sql from sqlite_master where tbl_name='t_myinfo' ");
  if (!stmt) return false;
  while (stmt.step() == SQLITE_ROW) {
    if (stmt.getText(0).find("phone") != std::string::npos) return true;
  }
  db_.exec("alter table t_myinfo add phone text default '0'");
  db_.exec("alter table t_myinfo add phone_name text default '0'");
  return false;
}

bool DBMyInfo::SavePhone(const std::optional<std::string>& phone, const std::optional<std::string>& name) {
  std::lock_guard guard(mutex_);
  if (!db_.isOpen() || !phone || !name) return false;
  if (db_.run("INSERT OR IGNORE INTO t_myinfo(uid,phone,phone_name) values(0,?,?)", {*phone, *name}) &&
      db_.changes() > 0) {
    return true;
  }
  return db_.run("update t_myinfo set phone=?, phone_name=? where uid=0", {*phone, *name});
}

std::optional<std::string> DBMyInfo::ReadPhone() {
  std::lock_guard guard(mutex_);
  auto stmt = db_.prepare("select phone from t_myinfo where uid=0 ");
  if (!stmt || stmt.step() != SQLITE_ROW) return std::nullopt;
  return stmt.getStr(0);
}

std::optional<std::string> DBMyInfo::ReadPhoneName(const std::optional<std::string>& phone) {
  if (!phone) return std::nullopt;
  std::lock_guard guard(mutex_);
  auto stmt = db_.prepare("select phone_name from t_myinfo where phone=? ");
  if (!stmt) return std::nullopt;
  stmt.bind(1, *phone);
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  return stmt.getStr(0);
}

bool DBMyInfo::IsPhoneUser(const std::string& text) {
  if (text.size() <= 10) return false;
  std::lock_guard guard(mutex_);
  return db_.queryInt("select count(*) from t_myinfo where phone=? ", {text.substr(0, 11)}).value_or(0) > 0;
}

#define ZORVA_FIELD(Type, getter, setter, member)    \
  Type DBMyInfo::getter() const {                   \
    std::lock_guard guard(mutex_);                  \
    return member;                                  \
  }                                                 \
  void DBMyInfo::setter(Type value) {               \
    std::lock_guard guard(mutex_);                  \
    member = std::move(value);                      \
  }
ZORVA_FIELD(std::optional<std::string>, name, setName, name_)
ZORVA_FIELD(std::optional<std::string>, password, setPassword, password_)
ZORVA_FIELD(std::string, cookie, setCookie, cookie_)
ZORVA_FIELD(std::int32_t, uid, setUid, uid_)
ZORVA_FIELD(std::int32_t, imid, setImid, imid_)
ZORVA_FIELD(std::int32_t, cookieKeyver, setCookieKeyver, cookieKeyver_)
ZORVA_FIELD(std::int32_t, clientIsp, setClientIsp, clientIsp_)
ZORVA_FIELD(std::int32_t, serverTime, setServerTime, serverTime_)
#undef ZORVA_FIELD

DBMyInfo::ChannelCards DBMyInfo::currentChannelCardUrl() const {
  std::lock_guard guard(mutex_);
  return currentChannelCardUrl_;
}

void DBMyInfo::setCurrentChannelCardUrl(ChannelCards cards) {
  std::lock_guard guard(mutex_);
  currentChannelCardUrl_ = std::move(cards);
}

void DBMyInfo::setChannelCard(std::uint32_t singer, std::vector<std::string> pictures) {
  std::lock_guard guard(mutex_);
  currentChannelCardUrl_[singer] = std::move(pictures);
}

std::vector<std::string> DBMyInfo::urlList(const std::string& listName) const {
  std::lock_guard guard(mutex_);
  const auto found = urlLists_.find(listName);
  return found == urlLists_.end() ? std::vector<std::string>{} : found->second;
}

void DBMyInfo::setUrlList(const std::string& listName, std::vector<std::string> urls) {
  std::lock_guard guard(mutex_);
  if (urls.size() > kMaxUrlListLength) urls.resize(kMaxUrlListLength);
  urlLists_[listName] = std::move(urls);
}

}  // namespace zorva
