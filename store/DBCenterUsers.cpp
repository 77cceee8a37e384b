// Users, friends, strangers and changed users.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

#include <fmt/ranges.h>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "store/DBCenter.h"

namespace zorva {
namespace {

constexpr std::int32_t kSecyBlockerUid = 210371277;

// Columns callers may look users up by; anything else is refused rather than put into a statement.
constexpr std::array<std::string_view, 3> kUserLookupColumns = {"uid", "imid", "portraitPictureId"};
constexpr std::array<std::string_view, 2> kUserFieldColumns = {"remark", "portraitUrl"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view column) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
    return name.size() == column.size() &&
           std::equal(name.begin(), name.end(), column.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); });
  });
}

// Columns 0 to 19 always; the rest only for a full read.
DBTUser readUser(const Statement& s, bool full) {
  DBTUser u;
  u.uid = s.getInt(0);
  u.imid = s.getInt(1);
  u.nickname = s.getText(2);
  u.signature = s.getText(3);
  u.remark = s.getText(4);
  u.gender = s.getInt(5);
  u.portraitUrl = s.getText(6);
  u.portraitFile = s.getText(7);
  u.distance = s.getInt(8);
  u.state = s.getInt(9);
  u.birthday = s.getText(10);
  u.exp = s.getInt(11);
  u.area = s.getInt(12);
  u.province = s.getInt(13);
  u.city = s.getInt(14);
  u.version = s.getInt(15);
  u.intro = s.getText(16);
  u.timestamp = s.getInt(17);
  u.unreadMessageCount = s.getInt(18);
  u.latestMessage = s.getText(19);
  if (!full) return u;
  u.homet_nation = s.getInt(20);
  u.homet_province = s.getInt(21);
  u.homet_prefecture = s.getInt(22);
  u.homet_county = s.getInt(23);
  u.site_nation = s.getInt(24);
  u.site_province = s.getInt(25);
  u.site_prefecture = s.getInt(26);
  u.site_county = s.getInt(27);
  u.height = s.getInt(28);
  u.purpose = s.getText(29);
  u.portraitPictureId = s.getInt(30);
  return u;
}

}  // namespace

std::optional<DBTUser> DBCenter::GetUser(std::string_view column, std::int32_t value) {
  if (!listed(kUserLookupColumns, column)) return std::nullopt;
  auto guard = lock();
  auto stmt = db_.prepare("SELECT * FROM t_user where " + std::string(column) + " = ?");
  if (!stmt) return std::nullopt;
  stmt.bind(1, value);
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  return readUser(stmt, true);
}

std::optional<DBTUser> DBCenter::GetUserByUid(std::int32_t uid) { return GetUser("uid", uid); }

bool DBCenter::IsUserInDB(std::int32_t uid) {
  auto guard = lock();
  return db_.queryInt("SELECT uid FROM t_user where uid = ?", {uid}).has_value();
}

bool DBCenter::AddUser(const DBTUser& u) {
  if (u.uid == 0) return false;
  auto guard = lock();
  auto stmt = db_.prepare(
      "insert into t_user(uid, imid, nickname, signature, remark, gender, portraiturl,portraitfile, distance, state, "
      "birthday, exp, area, province, city, version, intro,timestamp, unreadmsgcount, latestmessage,homet_nation, "
      "homet_province, homet_prefecture, homet_county, site_nation, site_province, site_prefecture, site_county, "
      "height, purpose, portraitPictureId) values( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, ?, ?, ?, ?, ?, ? )");
  if (!stmt) return false;
  stmt.bindAll({u.uid, u.imid, u.nickname, u.signature, u.remark, u.gender, u.portraitUrl, u.portraitFile, u.distance,
                u.state, u.birthday, u.exp, u.area, u.province, u.city, u.version, u.intro, u.timestamp,
                u.unreadMessageCount, u.latestMessage, u.homet_nation, u.homet_province, u.homet_prefecture,
                u.homet_county, u.site_nation, u.site_province, u.site_prefecture, u.site_county, u.height, u.purpose,
                u.portraitPictureId});
  return stmt.run();
}

bool DBCenter::UpdateUser(const DBTUser& u) {
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "Update User uid:{} remark:{} signature:{}", u.uid, u.remark,
              u.signature);
  return runLogged(
      "UPDATE t_user SET imid=?, nickname=?, signature=?, remark=?, gender=?, portraitUrl=?, portraitFile=?, "
      "distance=?, state=?, birthday=?, exp=?, area=?, province=?, city=?, version=?, intro=?, homet_nation=?, "
      "homet_province=?, homet_prefecture=?, homet_county=?, site_nation=?, site_province=?, site_prefecture=?, "
      "site_county=?, height=?, purpose=?, portraitPictureId=? where uid=?",
      {u.imid, u.nickname, u.signature, u.remark, u.gender, u.portraitUrl, u.portraitFile, u.distance, u.state,
       u.birthday, u.exp, u.area, u.province, u.city, u.version, u.intro, u.homet_nation, u.homet_province,
       u.homet_prefecture, u.homet_county, u.site_nation, u.site_province, u.site_prefecture, u.site_county, u.height,
       u.purpose, u.portraitPictureId, u.uid});
}

bool DBCenter::UpdateUserField(std::string_view column, const std::string& value, std::int32_t uid) {
  if (!listed(kUserFieldColumns, column)) return false;
  return runLogged("UPDATE t_user SET " + std::string(column) + "=? where uid=?", {value, uid});
}

void DBCenter::AddUserToDBIfNeeded(std::int32_t uid) {
  if (uid == 0) return;
  auto guard = lock();
  if (IsUserInDB(uid)) return;
  DBTUser user;
  user.uid = uid;
  AddUser(user);
}

void DBCenter::GetFriendListUsingSql(std::string_view sql, const std::vector<SqlValue>& values,
                                     std::vector<DBTUser>& out) {
  auto guard = lock();
  auto stmt = db_.prepare(sql);
  if (!stmt) return;
  stmt.bindAll(values);
  while (stmt.step() == SQLITE_ROW) out.push_back(readUser(stmt, false));
}

// Only the columns a display record holds: the sort then moves 20 columns a row instead of 31.
constexpr std::string_view kDisplayFriendsSql =
    "select uid,imid,nickname,signature,remark,gender,portraiturl,portraitfile,distance,state,birthday,exp,area,"
    "province,city,version,intro,timestamp,unreadmsgcount,latestmessage from t_user where uid>9 and uid IN (SELECT "
    "uid FROM t_friend) ORDER BY unreadmsgcount>0 desc, timestamp desc";

std::vector<DBTUser> DBCenter::GetDisplayFriendList() {
  std::vector<DBTUser> users;
  GetFriendListUsingSql(kDisplayFriendsSql, {}, users);
  return users;
}

std::int32_t DBCenter::GetDisplayFriendListCount() {
  auto guard = lock();
  auto stmt = db_.prepare("select count(uid) from t_user where uid>10 and uid IN (SELECT uid FROM t_friend)");
  if (!stmt) {
    Utils::logf(LogModule::kUserList, LogLevel::kInfo, "GetDisplayFriendListCount Prepare Exec DB error:{}",
                db_.isOpen() ? sqlite3_errcode(db_.handle()) : SQLITE_MISUSE);
    return 0;
  }
  const int rc = stmt.step();
  if (rc != SQLITE_ROW) {
    Utils::logf(LogModule::kUserList, LogLevel::kInfo, "GetDisplayFriendListCount sqlite3_step DB error:{}", rc);
    return 0;
  }
  const auto count = stmt.getInt(0);
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "GetDisplayFriendListCount OK count:{}", count);
  return count;
}

std::vector<DBTUser> DBCenter::GetAllFriends() {
  std::vector<DBTUser> users;
  GetFriendListUsingSql("SELECT * FROM t_user where uid IN (SELECT uid FROM t_friend)", {}, users);
  return users;
}

bool DBCenter::AddFriend(const DBTUser& user) {
  if (user.uid == 0 || user.uid == ownUid()) return false;
  auto guard = lock();
  if (IsUserInDB(user.uid)) {
    UpdateUser(user);
  } else {
    AddUser(user);
  }
  // A buddy already in the list (the fixed contacts, written at every open) stays as it is.
  return runLogged("INSERT OR IGNORE INTO t_friend(uid) VALUES (?)", {user.uid});
}

bool DBCenter::DelFriend(std::int32_t uid) { return runLogged("delete from t_friend where uid = ?", {uid}); }

bool DBCenter::IsFriend(std::int32_t uid) {
  if (uid == kSecyUid) return true;
  auto guard = lock();
  return db_.queryInt("SELECT uid FROM t_friend where uid = ?", {uid}).has_value();
}

// The whole replacement is one transaction: a failure leaves the former buddy list as it was.
bool DBCenter::UpdateFriendList(const std::vector<std::int32_t>& uids) {
  auto guard = lock();
  if (!db_.isOpen()) return false;
  Transaction transaction(db_);
  if (!transaction.began() || !db_.run("delete from t_friend", {})) return false;
  bool blocksSecy = false;
  bool ok = true;
  for (auto uid : uids) {
    ok = ok && db_.run("INSERT OR IGNORE INTO t_friend(uid) VALUES (?)", {uid}) &&
         db_.run("INSERT OR IGNORE INTO t_user(uid) VALUES (?)", {uid});
    blocksSecy = blocksSecy || uid == kSecyBlockerUid;
  }
  if (!blocksSecy) ok = ok && db_.run("INSERT OR IGNORE INTO t_friend(uid) VALUES (?)", {kSecyUid});
  ok = ok && db_.run("delete from t_stranger where uid in (select uid from t_friend)", {});
  if (!ok) {
    Utils::logf(LogModule::kDatabase, LogLevel::kError, "replacing the buddy list failed: {}", db_.lastError());
    return false;
  }
  return transaction.commit();
}

bool DBCenter::IsInStrangerTable(std::int32_t uid) {
  auto guard = lock();
  return db_.queryInt("SELECT uid FROM t_stranger where uid = ?", {uid}).has_value();
}

bool DBCenter::RemoveFromStranger(std::int32_t uid) { return runLogged("delete from t_stranger where uid = ?", {uid}); }

void DBCenter::AddStrangerIfNeeded(std::int32_t uid) {
  if (uid == 0 || uid == ownUid() || IsFriend(uid) || IsInStrangerTable(uid)) return;
  port_->queryUserPortrait({uid});
  auto guard = lock();
  if (!runLogged("INSERT OR IGNORE INTO t_stranger(UID) VALUES (?)", {uid})) Utils::consoleLog(fmt::format("Add stranger:{} to db failed", uid));
  // "OR IGNORE": a stranger who already has a user row (every user met before) is no failure; a plain
  // insert would fail for each of them and log a false "failed at 2" line for every known user.
  if (!db_.run("INSERT OR IGNORE INTO t_user(uid) VALUES (?)", {uid})) Utils::consoleLog(fmt::format("Add stranger:{} to db failed at 2", uid));
}

bool DBCenter::IsAddedFriend(std::int32_t uid) {
  if (uid == kSecyUid) return true;
  auto guard = lock();
  return db_.queryInt("SELECT uid FROM t_friend_history where uid = ?", {uid}).has_value();
}

std::vector<DBTUser> DBCenter::GetDisplayInviteUserList() {
  std::vector<DBTUser> users;
  GetFriendListUsingSql(
      "select t_user.uid,imid,nickname,signature,remark,gender,portraiturl,portraitfile,distance,state,birthday,exp,"
      "area,province,city,version,intro,timestamp,unreadmsgcount,latestmessage,homet_nation,homet_province,"
      "homet_prefecture,homet_county,site_nation,site_province,site_prefecture,site_county,height,purpose,"
      "portraitPictureId from t_user,zorva_invites where t_user.uid=zorva_invites.uid order by "
      "zorva_invites.read_status,zorva_invites.time desc",
      {}, users);
  return users;
}

bool DBCenter::markAllInvite2Readed() { return exeSql("update zorva_invites set read_status=1 where read_status=0"); }

bool DBCenter::markOneInvite2Dealed(std::int32_t uid) {
  return runLogged("update zorva_invites set deal_status=1 where uid=?", {uid});
}

bool DBCenter::addDetailChangedUid(std::int32_t uid) {
  return runLogged("insert into t_change_user(uid) values( ? )", {uid});
}

std::optional<std::vector<std::int32_t>> DBCenter::GetDetailChangedUidArray() {
  auto uids = getIntArrayFromSql("SELECT * FROM t_change_user");
  if (uids) Utils::consoleLog(fmt::format("uids=({})", fmt::join(*uids, ",")));
  return uids;
}

bool DBCenter::clearChangedUidArray() { return exeSql("delete from t_change_user"); }

bool DBCenter::clearChangedUserByUid(std::int32_t uid) {
  return runLogged("delete FROM t_change_user where uid = ?", {uid});
}

}  // namespace zorva
