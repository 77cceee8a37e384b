// Basketball teams, photo album, buddy groups and the recent list.
#include <algorithm>

#include "foundation/logging/Log.h"
#include "store/DBCenter.h"

namespace zorva {

void DBCenter::ReadBasketballInfoArray() {
  auto guard = lock();
  basketball_.clear();
  auto stmt = db_.prepare("SELECT * FROM t_basketball_info");
  while (stmt && stmt.step() == SQLITE_ROW) {
    basketball_[stmt.getInt(0)] = {stmt.getInt(0), stmt.getText(1), stmt.getText(2), stmt.getInt(3)};
  }
}

void DBCenter::WriteBasketballInfo(const BasketballTeamInfo& team) {
  auto guard = lock();
  db_.run("insert or ignore into t_basketball_info(id,name,url,type) values( ?,?,?,? )",
          {team.tid, team.name, team.iconUrl, team.type});
  runLogged("update t_basketball_info set name=?,url=?,type=? where id=?", {team.name, team.iconUrl, team.type, team.tid});
  ReadBasketballInfoArray();
}

std::map<std::int32_t, BasketballTeamInfo> DBCenter::mDicBasketballInfo() const {
  auto guard = lock();
  return basketball_;
}

std::vector<PhotoAlbumOnePicture> DBCenter::GetPhotoAlbumByUid(std::int32_t uid) {
  auto guard = lock();
  std::vector<PhotoAlbumOnePicture> pictures;
  auto stmt = db_.prepare(
      "select picid,verification_status from t_photo_album where uid=? and deleted_flag=0 and picid!=1");
  if (!stmt) return pictures;
  stmt.bind(1, uid);
  while (stmt.step() == SQLITE_ROW) pictures.push_back({stmt.getInt(0), stmt.getInt(1)});
  return pictures;
}

void DBCenter::SaveOrUpdatePhotoAlbum(std::int32_t uid, std::int32_t picid, std::int32_t verificationStatus) {
  auto guard = lock();
  if (db_.run("INSERT OR IGNORE INTO t_photo_album(uid,picid,deleted_flag,verification_status) VALUES (?,?,0,?)",
              {uid, picid, verificationStatus}) &&
      db_.changes() > 0) {
    return;
  }
  runLogged("update t_photo_album set deleted_flag=0,verification_status=? where picid=?", {verificationStatus, picid});
}

bool DBCenter::deleteOnePhotoAlbum(std::int32_t picid) {
  return runLogged("delete from t_photo_album where picid=?", {picid});
}

bool DBCenter::markOnePhotoAlbumDeleted(std::int32_t picid) {
  return runLogged("update t_photo_album set deleted_flag=1 where picid=?", {picid});
}

bool DBCenter::UpdatePhotoAlbumByUid(std::int32_t uid, const std::vector<PhotoAlbumOnePicture>& pictures) {
  auto guard = lock();
  if (!BeginTransaction()) return false;
  runLogged("update t_photo_album set deleted_flag=1 where uid=?", {uid});
  for (const auto& picture : pictures) {
    if (picture.pictureId == 1) continue;
    Utils::logf(LogModule::kUserList, LogLevel::kDebug, "Read One Photo From Server {}", picture.pictureId);
    SaveOrUpdatePhotoAlbum(uid, picture.pictureId, picture.verificationStatus);
  }
  return EndTransaction();
}

void DBCenter::addGroup(std::int32_t gid, const std::string& remark) {
  runLogged("insert into t_group_info(gid,desc) values (?,?)", {gid, remark});
}

void DBCenter::addUser(std::int32_t uid, std::int32_t gid) {
  runLogged("insert into t_group_list(gid,uid) values (?,?)", {gid, uid});
}

bool DBCenter::addGroupInfo(std::int32_t gid, const std::string& remark, const std::vector<std::int32_t>& members) {
  auto guard = lock();
  if (!BeginTransaction()) return false;
  runLogged("insert into t_group_info(gid,desc) values (?,?)", {gid, remark});
  Utils::logf(LogModule::kDatabase, LogLevel::kDebug, "addGroupInfo=insert into t_group_info(gid,desc) values ({},?)", gid);
  for (auto uid : members) runLogged("insert into t_group_list(gid,uid) values (?,?)", {gid, uid});
  return EndTransaction();
}

void DBCenter::clearGroupInfo() {
  auto guard = lock();
  exeSql("delete from t_group_info");
  exeSql("delete from t_group_list");
}

std::optional<std::map<std::string, std::int32_t>> DBCenter::getGroupInfo() {
  auto guard = lock();
  auto stmt = db_.prepare("select gid,desc from t_group_info");
  if (!stmt) return std::nullopt;
  std::map<std::string, std::int32_t> groups;
  while (stmt.step() == SQLITE_ROW) groups[stmt.getText(1)] = stmt.getInt(0);
  return groups;
}

std::optional<std::vector<std::int32_t>> DBCenter::getFriendListByGroupId(std::int32_t gid) {
  return getIntArrayFromSql("select uid from t_group_list where gid=?", {gid});
}

std::optional<std::map<std::int32_t, std::vector<std::int32_t>>> DBCenter::getFriendListsByGroup() {
  auto guard = lock();
  auto stmt = db_.prepare("select gid,uid from t_group_list order by uid");
  if (!stmt) return std::nullopt;
  std::map<std::int32_t, std::vector<std::int32_t>> members;
  std::int32_t lastGid = 0;
  std::vector<std::int32_t>* last = nullptr;
  while (stmt.step() == SQLITE_ROW) {
    const auto gid = stmt.getInt(0);
    if (!last || gid != lastGid) {
      last = &members[gid];
      lastGid = gid;
    }
    last->push_back(stmt.getInt(1));
  }
  return members;
}

// Groups whose flag word has the receive bit are listed; other bits of the word do not hide a group.
std::optional<std::vector<DBRecent>> DBCenter::getRecentContacts() {
  auto guard = lock();
  auto buddies = db_.prepare(
      // "+uid": walk the timestamp index from the latest and stop at 20 buddies, rather than look up
      // every buddy by uid and sort them all.
      "select uid,timestamp from t_user where timestamp>0 and +uid IN (SELECT uid FROM t_friend) ORDER BY "
      "timestamp desc limit 20");
  if (!buddies) return std::nullopt;
  std::vector<DBRecent> recent;
  while (buddies.step() == SQLITE_ROW) recent.push_back({buddies.getInt(0), buddies.getInt(1), 1});
  // The receive bit, as every other reader of the flag word tests it: a word compared with 1 as a
  // whole would drop a receiving group that has another bit set from the recent list.
  auto groups = db_.prepare(
      "select colony_id,timestamp from t_colony_list where timestamp>0 and (receive_msg_flag & 1)=1 order by timestamp "
      "desc limit 20");
  if (!groups) return recent;
  while (groups.step() == SQLITE_ROW) recent.push_back({groups.getInt(0), groups.getInt(1), 2});
  std::stable_sort(recent.begin(), recent.end(), [](const DBRecent& a, const DBRecent& b) { return a.timestamp > b.timestamp; });
  return recent;
}

std::optional<std::vector<DBRecent>> DBCenter::getRecentColonys() {
  auto guard = lock();
  auto stmt = db_.prepare("select colony_id,timestamp from t_colony_list where timestamp>0 order by timestamp desc limit 20");
  if (!stmt) return std::nullopt;
  std::vector<DBRecent> recent;
  while (stmt.step() == SQLITE_ROW) recent.push_back({stmt.getInt(0), stmt.getInt(1), 2});
  return recent;
}

}  // namespace zorva
