// Buddy messages and the conversation summary.
#include <algorithm>
#include <array>
#include <cctype>
#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "store/DBCenter.h"

namespace zorva {
namespace {

constexpr std::array<std::string_view, 9> kMessageColumns = {"id",       "conversationId", "msgId", "fromUid", "toUid",
                                                             "timeStamp", "msgType",        "state", "uuid"};

std::optional<std::string> messageColumn(std::string_view column) {
  for (auto name : kMessageColumns) {
    if (name.size() == column.size() && std::equal(name.begin(), name.end(), column.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return std::string(name);
    }
  }
  if (column == "text") return std::string("text");
  return std::nullopt;
}

bool countsAsUnread(std::int32_t state) { return state == MessageState::kUnread || state == MessageState::kVoiceShown; }

DBTMessage readMessage(const Statement& s) {
  DBTMessage m;
  m.nid = s.getInt(0);
  m.conversationId = s.getInt(1);
  m.msgId = s.getInt(2);
  m.fromUid = s.getInt(3);
  m.toUid = s.getInt(4);
  m.timeStamp = s.getInt(5);
  m.text = s.getText(6);
  m.msgType = s.getInt(7);
  m.state = s.getInt(8);
  m.retryCount = s.getInt(9);
  m.uuid = s.getText(10);
  return m;
}

}  // namespace

void DBCenter::watchMessages() {
  forgetUnreadCounts();
  sqlite3* handle = db_.handle();
  if (handle == nullptr) return;
  // Both run on the connection, so under the store lock of the statement that caused them.
  sqlite3_update_hook(
      handle,
      [](void* context, int operation, const char*, const char* table, sqlite3_int64) {
        auto* self = static_cast<DBCenter*>(context);
        if (std::string_view(table) != "t_message") return;
        if (operation == SQLITE_INSERT && self->insertingCountedMessage_) return;
        self->forgetUnreadCounts();
      },
      this);
  sqlite3_rollback_hook(handle, [](void* context) { static_cast<DBCenter*>(context)->forgetUnreadCounts(); }, this);
}

// A missing uuid is stored as '' so that receipts, which match on uuid, find the row.
bool DBCenter::AddMsg(const DBTMessage& m) {
  auto guard = lock();
  auto stmt = db_.prepare(
      "insert into t_message(conversationId,msgid,fromUid,toUid,timeStamp,text,msgType,state,retryCount,uuid) values( "
      "?,?,?,?,?,?,?,?,?,? )");
  if (!stmt) return false;
  stmt.bindAll({m.conversationId, m.msgId, m.fromUid, m.toUid, m.timeStamp, m.text, m.msgType, m.state, m.retryCount,
                m.uuid});
  insertingCountedMessage_ = true;
  const bool added = stmt.run();
  insertingCountedMessage_ = false;
  if (added) {
    // The one row inserted: a sender whose count is known counts it.
    if (countsAsUnread(m.state)) {
      if (auto known = unreadCounts_.find(m.fromUid); known != unreadCounts_.end()) ++known->second;
    }
    return true;
  }
  forgetUnreadCounts();
  Utils::logf(LogModule::kDatabase, LogLevel::kError, "add msg to db failed, msgid={}, text={}", m.msgId, m.text);
  return false;
}

bool DBCenter::UpdateMsg(const DBTMessage& m) {
  std::string sql = "UPDATE t_message SET  conversationId= ? , msgId= ? , fromUid= ? , toUid= ? ,";
  std::vector<SqlValue> values = {m.conversationId, m.msgId, m.fromUid, m.toUid};
  if (!m.text.empty()) {
    sql += " text= ? ,";
    values.emplace_back(m.text);
  }
  sql += " msgType= ? , state= ? , timeStamp= ? , retryCount= ? ";
  values.insert(values.end(), {m.msgType, m.state, m.timeStamp, m.retryCount});
  if (!m.uuid.empty()) {
    sql += " ,uuid= ? ";
    values.emplace_back(m.uuid);
  }
  sql += " where id= ? ";
  values.emplace_back(m.nid);
  return runLogged(sql, values);
}

// Sent states only move forward (-10, -9, 1, 2, 3, 4): a late receipt never undoes a later one.
// Written whatever the stored state, a "reached the server" that arrives after "delivered" or
// "read" would show a delivered message as merely sent again, and a read one as unread. A
// failure the client decided (5) is no fact from the service: a receipt or a finished upload that
// comes later replaces it and starts the count of attempts afresh.
bool DBCenter::UpdateOutgoingMsgState(std::int32_t msgId, std::int32_t state, std::int32_t fromUid, std::int32_t) {
  return runLogged(
      "update t_message set retryCount=case when state=?1 then 0 else retryCount end, state=?2 "
      "where msgId=?3 and fromUid=?4 and (state<?2 or (state=?1 and ?2<>?1))",
      {MessageState::kFailed, state, msgId, fromUid});
}

bool DBCenter::UpdateIncomingMsgState(std::int32_t msgId, const std::string& uuid, std::int32_t state,
                                      std::int32_t fromUid, std::int32_t) {
  return runLogged("update t_message set state=? where msgId=? and uuid=? and fromUid=?", {state, msgId, uuid, fromUid});
}

bool DBCenter::DelFriendMsgWithMsgId(std::int32_t conversationId, std::int32_t msgId, std::int32_t timeStamp) {
  Utils::logf(LogModule::kDatabase, LogLevel::kInfo,
              "DelFriendMsg: delete from t_message where conversationId = {} and msgId={} and timeStamp={}",
              conversationId, msgId, timeStamp);
  return runLogged("delete from t_message where conversationId = ? and msgId=? and timeStamp=?",
                   {conversationId, msgId, timeStamp});
}

bool DBCenter::IsMediaAddressInUse(const std::string& address) {
  auto guard = lock();
  return db_.queryInt("SELECT 1 FROM t_message where instr(text, ?1) > 0 UNION ALL "
                      "SELECT 1 FROM t_colony_msg where instr(text, ?1) > 0 limit 1",
                      {address})
      .has_value();
}

bool DBCenter::DelFriendMsg(std::int32_t conversationId) {
  Utils::logf(LogModule::kDatabase, LogLevel::kInfo,
              "DelFriendMsg: SELECT * FROM t_message where conversationid = {}", conversationId);
  auto guard = lock();
  if (const auto messages = GetMsgFromSql("SELECT * FROM t_message where conversationid = ?", {conversationId})) {
    for (const auto& message : *messages) port_->removeRelatedMediaFileForMsg(message.text);
  }
  UpdateLastMsg(std::nullopt, conversationId, 0);
  return runLogged("delete from t_message where conversationId = ?", {conversationId});
}

std::optional<std::vector<DBTMessage>> DBCenter::GetMsgFromSql(std::string_view sql, const std::vector<SqlValue>& values) {
  auto guard = lock();
  auto stmt = db_.prepare(sql);
  if (!stmt) return std::nullopt;
  stmt.bindAll(values);
  std::vector<DBTMessage> messages;
  while (stmt.step() == SQLITE_ROW) messages.push_back(readMessage(stmt));
  return messages;
}

std::optional<DBTMessage> DBCenter::getOneMessageFromSql(std::string_view sql, const std::vector<SqlValue>& values) {
  auto guard = lock();
  auto stmt = db_.prepare(sql);
  if (!stmt) return std::nullopt;
  stmt.bindAll(values);
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  return readMessage(stmt);
}

std::vector<DBTMessage> DBCenter::GetMsgByConversationId(std::int32_t conversationId, std::int32_t segNo,
                                                         std::int32_t segLength) {
  return GetMsgFromSql(
             "select * from (SELECT * FROM t_message where conversationid = ? ORDER BY id desc limit ?,?) order by id asc",
             {conversationId, static_cast<std::int64_t>(segNo) * segLength, segLength})
      .value_or(std::vector<DBTMessage>{});
}

std::int32_t DBCenter::GetMsgCountByConversationId(std::int32_t conversationId) {
  return countOf("SELECT count(*) FROM t_message where conversationid = ?", {conversationId});
}

std::optional<DBTMessage> DBCenter::GetLastMessageForUser(std::int32_t conversationId) {
  return getOneMessageFromSql(
      "select * from t_message where conversationId=? and id=(select max(id) from t_message where conversationId=?)",
      {conversationId, conversationId});
}

std::optional<DBTMessage> DBCenter::GetMsgById(std::int32_t msgId) {
  return getOneMessageFromSql("SELECT * FROM t_message where msgId = ?", {msgId});
}

std::optional<DBTMessage> DBCenter::GetMsg(std::string_view column, const SqlValue& value) {
  const auto name = messageColumn(column);
  if (!name) return std::nullopt;
  return getOneMessageFromSql("SELECT * FROM t_message where " + *name + " = ?", {value});
}

std::vector<DBTMessage> DBCenter::GetMsgArray(std::string_view column, const SqlValue& value) {
  const auto name = messageColumn(column);
  if (!name) return {};
  return GetMsgFromSql("SELECT * FROM t_message where " + *name + " = ? ORDER BY id asc", {value})
      .value_or(std::vector<DBTMessage>{});
}

std::vector<DBTMessage> DBCenter::GetMsgByState(std::int32_t state) { return GetMsgArray("state", state); }

std::vector<DBTMessage> DBCenter::GetMsgByStateWithFromUid(std::int32_t state, std::int32_t fromUid) {
  return GetMsgFromSql(
             "SELECT * FROM t_message where state=? and fromUid=? and not (conversationId=fromUid and state=-1)  ORDER "
             "BY id asc",
             {state, fromUid})
      .value_or(std::vector<DBTMessage>{});
}

std::vector<DBTMessage> DBCenter::GetMsgByFriendUid(std::int32_t fromUid) {
  return GetMsgFromSql("SELECT * FROM t_message where fromUid = ? ORDER BY id asc", {fromUid})
      .value_or(std::vector<DBTMessage>{});
}

std::vector<DBTMessage> DBCenter::GetMsgsNeedDownloadMedia() {
  return GetMsgFromSql("SELECT * FROM t_message where state=? and fromUid!=? ", {MessageState::kMediaMissing, ownUid()})
      .value_or(std::vector<DBTMessage>{});
}

std::vector<DBTMessage> DBCenter::GetUnsentMessages(std::int32_t uid) {
  return GetMsgFromSql("SELECT * FROM t_message where (state=? or state=?) and fromUid=? order by timeStamp",
                       {MessageState::kWaitingUpload, MessageState::kWaitingSend, uid})
      .value_or(std::vector<DBTMessage>{});
}

bool DBCenter::IsMessageInDB(std::int32_t msgId, std::int32_t fromUid) {
  return countOf("SELECT count(msgId) FROM t_message where msgId=? and fromUid=?", {msgId, fromUid}) > 0;
}

bool DBCenter::IsOfflineMessageInDB(const std::string& uuid) {
  return countOf("SELECT count(uuid) FROM t_message where uuid=?", {uuid}) > 0;
}

std::int32_t DBCenter::GetMsgNumByState(std::int32_t state, std::int32_t fromUid) {
  return countOf("SELECT count(state) FROM t_message where state=? and fromUid=?", {state, fromUid});
}

bool DBCenter::UpdateLastMsgTimestamp(std::int32_t timestamp, std::int32_t uid) {
  port_->userSummaryChanged(uid, timestamp, std::nullopt, std::nullopt);
  return runLogged("UPDATE t_user SET timestamp=? where uid=?", {timestamp, uid});
}

bool DBCenter::UpdateLastMsg(const std::optional<std::string>& text, std::int32_t uid, std::int32_t msgId) {
  const std::string value = text ? fmt::format("{},{}", msgId, *text) : std::string();
  port_->userSummaryChanged(uid, std::nullopt, value, std::nullopt);
  return runLogged("UPDATE t_user SET latestMessage=? where uid=?", {value, uid});
}

bool DBCenter::UpdateUnreadMsgCount(std::int32_t count, std::int32_t uid) {
  port_->userSummaryChanged(uid, std::nullopt, std::nullopt, count);
  return runLogged("UPDATE t_user SET unreadmsgcount=? where uid=?", {count, uid});
}

std::int32_t DBCenter::GetUnreadMsgCountForUser(std::int32_t uid) {
  auto guard = lock();
  if (const auto known = unreadCounts_.find(uid); known != unreadCounts_.end()) return known->second;
  const auto count = db_.queryInt("SELECT count(*) FROM t_message where (state=? or state=?) and fromUid=?",
                                   {MessageState::kUnread, MessageState::kVoiceShown, uid});
  // A failed count (no store open) answers 0 and is not kept.
  if (!count) return 0;
  if (unreadCounts_.size() >= kUnreadCountsKept) forgetUnreadCounts();
  unreadCounts_.emplace(uid, static_cast<std::int32_t>(*count));
  return static_cast<std::int32_t>(*count);
}

std::int32_t DBCenter::GetFriendUnreadMsgCount() {
  return countOf("SELECT SUM(unreadmsgcount) FROM t_user WHERE uid IN (SELECT uid FROM t_friend)");
}

std::int32_t DBCenter::GetStrangerUnreadMsgCount() {
  return countOf("SELECT SUM(unreadmsgcount) FROM t_user WHERE uid IN (SELECT uid FROM t_stranger)");
}

}  // namespace zorva
