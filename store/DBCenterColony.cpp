// Group chats, their messages and join requests.
#include "foundation/logging/Log.h"
#include "store/DBCenter.h"

namespace zorva {
namespace {

DBColony readColony(const Statement& s) {
  DBColony c;
  c.colony_id = s.getInt(0);
  c.colony_name = s.getText(1);
  c.colony_icon_url = s.getText(2);
  c.colony_announcement = s.getText(3);
  c.colony_member_total = s.getInt(4);
  c.colony_member_online = s.getInt(5);
  c.colony_parent_id = s.getInt(6);
  c.receive_msg_flag = s.getInt(7);
  c.unread_msg_count = s.getInt(8);
  c.timestamp = s.getInt(9);
  c.sendtimestamp = s.getInt(10);
  return c;
}

DBColonyMsg readColonyMsg(const Statement& s) {
  DBColonyMsg m;
  m.nid = s.getInt(0);
  m.colonyId = s.getInt(1);
  m.toUid = m.colonyId;
  m.msgId = s.getInt(2);
  m.text = s.getText(3);
  m.timeStamp = s.getInt(4);
  m.fromUid = s.getInt(5);
  m.senderNickname = s.getText(6);
  m.state = s.getInt(7);
  m.retryCount = s.getInt(8);
  return m;
}

DBColonyInvite readInvite(const Statement& s) {
  DBColonyInvite i;
  i.inviteid = s.getInt(0);
  i.uid = s.getInt(1);
  i.colony_id = s.getInt(2);
  i.inviteMsg = s.getText(3);
  i.time = s.getInt(4);
  i.read_status = s.getInt(5);
  i.deal_status = s.getInt(6);
  return i;
}

}  // namespace

bool DBCenter::addColonyName(std::int32_t colonyId, const std::string& name) {
  auto guard = lock();
  if (db_.run("insert into t_colony_list (colony_id, colony_name) values (?, ?)", {colonyId, name})) return true;
  return db_.run("update t_colony_list set colony_name=? where colony_id=? and colony_name<>?", {name, colonyId, name});
}

bool DBCenter::addColony(const DBColony& c) {
  auto guard = lock();
  return db_.run(
      "insert into t_colony_list (colony_id,colony_name,colony_icon_url,colony_announcement,colony_member_total,"
      "colony_member_online,colony_parent_id,receive_msg_flag,unread_msg_count,timestamp,sendtimestamp)  values "
      "(?,?,?,?,?,?,?,?,?,?,?)",
      {c.colony_id, c.colony_name, c.colony_icon_url, c.colony_announcement, c.colony_member_total,
       c.colony_member_online, c.colony_parent_id, c.receive_msg_flag, c.unread_msg_count, c.timestamp,
       c.sendtimestamp});
}

bool DBCenter::updateColony(const DBColony& c) {
  auto guard = lock();
  return db_.run(
      "update t_colony_list  set colony_name=?,colony_icon_url=?,colony_announcement=? ,colony_member_total=?,"
      "colony_member_online=?,colony_parent_id=?,receive_msg_flag=?,unread_msg_count=?,timestamp=?,sendtimestamp=? "
      "where colony_id=?",
      {c.colony_name, c.colony_icon_url, c.colony_announcement, c.colony_member_total, c.colony_member_online,
       c.colony_parent_id, c.receive_msg_flag, c.unread_msg_count, c.timestamp, c.sendtimestamp, c.colony_id});
}

void DBCenter::updateTimestamp(std::int32_t timestamp, std::int32_t colonyId) {
  runLogged("update t_colony_list set timestamp=? where colony_id=?", {timestamp, colonyId});
}

void DBCenter::updateSendTimestamp(std::int32_t timestamp, std::int32_t colonyId) {
  runLogged("update t_colony_list set sendtimestamp=? where colony_id=?", {timestamp, colonyId});
}

void DBCenter::updateIconUrl(const std::string& url, std::int32_t colonyId) {
  runLogged("update t_colony_list set colony_icon_url=? where colony_id=?", {url, colonyId});
}

void DBCenter::updateFlag(std::int32_t flag, std::int32_t colonyId) {
  runLogged("update t_colony_list set receive_msg_flag=? where colony_id=?", {flag, colonyId});
}

void DBCenter::updateUnreadMsgCount(std::int32_t count, std::int32_t colonyId) {
  runLogged("update t_colony_list set unread_msg_count=? where colony_id=?", {count, colonyId});
}

bool DBCenter::delColony(std::int32_t colonyId) {
  return runLogged("delete from t_colony_list where colony_id = ?", {colonyId});
}

void DBCenter::deleteAllColonyNotIn(const std::vector<std::int32_t>& colonyIds) {
  std::string sql = "delete from t_colony_list where colony_id not in (";
  std::vector<SqlValue> values;
  for (std::size_t i = 0; i < colonyIds.size(); ++i) {
    sql += i ? ",?" : "?";
    values.emplace_back(colonyIds[i]);
  }
  sql += ")";
  runLogged(sql, values);
}

std::int32_t DBCenter::getCountForColonyHasUnreadMessages() {
  return countOf("SELECT count(*) FROM t_colony_list WHERE unread_msg_count>0");
}

std::vector<DBColony> DBCenter::GetColonyList() {
  auto guard = lock();
  std::vector<DBColony> colonies;
  auto stmt = db_.prepare("select * from t_colony_list");
  while (stmt && stmt.step() == SQLITE_ROW) colonies.push_back(readColony(stmt));
  return colonies;
}

std::optional<DBColony> DBCenter::GetColonyByName(const std::string& name) {
  auto guard = lock();
  auto stmt = db_.prepare("select * from t_colony_list where colony_name = ?");
  if (!stmt) return std::nullopt;
  stmt.bind(1, name);
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  return readColony(stmt);
}

std::optional<DBColony> DBCenter::GetColonyById(std::int32_t colonyId) {
  auto guard = lock();
  auto stmt = db_.prepare("select * from t_colony_list where colony_id = ?");
  if (!stmt) return std::nullopt;
  stmt.bind(1, colonyId);
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  return readColony(stmt);
}

bool DBCenter::isColonyMessageExisted(std::int32_t colonyId, std::int32_t senderUid, std::int64_t uniqueId) {
  auto guard = lock();
  auto stmt = db_.prepare("SELECT count(colony_id) FROM t_colony_msg where colony_id=? and sender_uid=? and unique_id=?");
  if (!stmt) {
    Utils::logf(LogModule::kDatabase, LogLevel::kError,
                "prepare db failed when check if colony message existed, colonyid={}, sendUid={}, unique_id={}",
                colonyId, senderUid, static_cast<std::uint64_t>(uniqueId));
    return false;
  }
  stmt.bindAll({colonyId, senderUid, uniqueId});
  const auto count = stmt.step() == SQLITE_ROW ? stmt.getInt(0) : 0;
  Utils::logf(LogModule::kDatabase, LogLevel::kDebug,
              "check colony message existed count={}, colonyid={}, sendUid={}, unique_id={}", count, colonyId,
              senderUid, static_cast<std::uint64_t>(uniqueId));
  return count > 0;
}

bool DBCenter::saveColonyMessage(const DBColonyMsg& m) {
  Utils::logf(LogModule::kDatabase, LogLevel::kInfo, "Save colony message, colony id={}, seq_id={}, unique_id={}",
              m.colonyId, m.msgId, static_cast<std::uint64_t>(m.uniqueId));
  auto guard = lock();
  const bool stored = db_.run(
      "insert into t_colony_msg (colony_id,seq_id,text,timestamp,sender_uid,sender_nickname,state,retry_count,"
      "unique_id) values(?,?,?,?,?,?,?,?,?)",
      {m.colonyId, m.msgId, m.text, m.timeStamp, m.fromUid, m.senderNickname, m.state, m.retryCount, m.uniqueId});
  if (!stored) {
    Utils::logf(LogModule::kDatabase, LogLevel::kError, "add colony msg to db failed, msgid={}, text={}", m.msgId, m.text);
    return false;
  }
  // The group's time is that of its newest stored message. Set to each message's own time, an older
  // message stored late (an unread answer arriving after a newer push) would set it back and drop the
  // group below groups with older news in the recent contacts: it only moves forward.
  runLogged("update t_colony_list set timestamp=? where colony_id=? and (timestamp is null or timestamp<?)",
            {m.timeStamp, m.colonyId, m.timeStamp});
  return true;
}

void DBCenter::updateColonyMessgeFromUser(std::int32_t msgId, std::int32_t fromUid, std::int32_t state) {
  // A message the client had given up starts its count of attempts afresh when it comes back.
  runLogged(
      "update t_colony_msg set retry_count=case when state=?1 and ?2<>?1 then 0 else retry_count end, state=?2 "
      "where seq_id=?3 and sender_uid=?4",
      {MessageState::kFailed, state, msgId, fromUid});
}

void DBCenter::updateColonyMessgeWithRetryCount(std::int32_t msgId, std::int32_t retryCount) {
  runLogged("update t_colony_msg set retry_count=? where seq_id=? and sender_uid=?", {retryCount, msgId, ownUid()});
}

bool DBCenter::delColonyMsg(std::int32_t colonyId, std::int32_t seqId, std::int32_t senderUid) {
  return runLogged("delete from t_colony_msg where colony_id = ? and seq_id=? and sender_uid=?", {colonyId, seqId, senderUid});
}

void DBCenter::localReadAllMessageInColony(std::int32_t colonyId) {
  runLogged("update t_colony_msg set state=1 where state = 0 and colony_id=? and sender_uid<>?", {colonyId, ownUid()});
}

std::int32_t DBCenter::getUnreadMsgCountForColony(std::int32_t colonyId) {
  return countOf("SELECT count(*) FROM t_colony_msg where (state=? or state=?) and colony_id=? and sender_uid <> ?",
                 {0, 2, colonyId, ownUid()});
}

std::optional<std::vector<DBColonyMsg>> DBCenter::getColonyMsgFromSql(std::string_view sql,
                                                                      const std::vector<SqlValue>& values) {
  auto guard = lock();
  auto stmt = db_.prepare(sql);
  if (!stmt) return std::nullopt;
  stmt.bindAll(values);
  std::vector<DBColonyMsg> messages;
  while (stmt.step() == SQLITE_ROW) messages.push_back(readColonyMsg(stmt));
  return messages;
}

std::optional<std::vector<DBColonyMsg>> DBCenter::GetUnsentColonyMessagesForUser(std::int32_t uid) {
  return getColonyMsgFromSql("SELECT * FROM t_colony_msg where (state=? or state=?) and sender_uid=? order by id",
                             {MessageState::kWaitingUpload, MessageState::kWaitingSend, uid});
}

std::optional<std::vector<DBColonyMsg>> DBCenter::getMessagesForColony(std::int32_t colonyId, std::int32_t segNo,
                                                                       std::int32_t segLength) {
  return getColonyMsgFromSql(
      "select * from (SELECT * FROM t_colony_msg where colony_id = ? ORDER BY id desc limit ?,?) order by id asc",
      {colonyId, static_cast<std::int64_t>(segNo) * segLength, segLength});
}

std::optional<std::vector<DBColonyMsg>> DBCenter::getColonyUnreadMsg(std::int32_t colonyId) {
  return getColonyMsgFromSql("select * from t_colony_msg where colony_id=? and state=?", {colonyId, 0});
}

std::optional<DBColonyMsg> DBCenter::GetLastMessageForColony(std::int32_t colonyId) {
  auto messages = getColonyMsgFromSql(
      "select * from t_colony_msg where id=(select max(id) from t_colony_msg where colony_id=?)", {colonyId});
  if (!messages || messages->empty()) return std::nullopt;
  return messages->front();
}

bool DBCenter::addColonyInvite(const DBColonyInvite& i) {
  auto guard = lock();
  return db_.run(
      "insert into t_colony_invites (colony_id,inviteMsg,time,read_status,deal_status,uid)  values (?,?,?,?,?,?)",
      {i.colony_id, i.inviteMsg, i.time, i.read_status, i.deal_status, i.uid});
}

bool DBCenter::updateColonyInvite(const DBColonyInvite& i) {
  auto guard = lock();
  return db_.run("update t_colony_invites set inviteMsg=?,time=?,read_status=?,deal_status=? where colony_id=? and uid=?",
                 {i.inviteMsg, i.time, i.read_status, i.deal_status, i.colony_id, i.uid});
}

bool DBCenter::delColonyInviteUid(std::int32_t colonyId, std::int32_t uid) {
  return runLogged("delete from t_colony_invites where colony_id = ? and uid= ?", {colonyId, uid});
}

bool DBCenter::delColonyInvite(std::int32_t colonyId) {
  return runLogged("delete from t_colony_invites where colony_id = ?", {colonyId});
}

std::vector<DBColonyInvite> DBCenter::GetColonyInviteList() {
  auto guard = lock();
  std::vector<DBColonyInvite> invites;
  auto stmt = db_.prepare("select * from t_colony_invites order by time desc");
  while (stmt && stmt.step() == SQLITE_ROW) invites.push_back(readInvite(stmt));
  return invites;
}

std::optional<DBColonyInvite> DBCenter::GetColonyInviteByUid(std::int32_t uid, std::int32_t colonyId) {
  auto guard = lock();
  auto stmt = db_.prepare("select * from t_colony_invites where colony_id = ? and uid= ?");
  if (!stmt) return std::nullopt;
  stmt.bindAll({colonyId, uid});
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  return readInvite(stmt);
}

std::int32_t DBCenter::getUnReadColonyInviteCount() {
  return countOf("SELECT count(*) FROM t_colony_invites WHERE read_status = 0");
}

bool DBCenter::markAllColonyInvite2Readed() { return exeSql("update t_colony_invites set read_status=1"); }

}  // namespace zorva
