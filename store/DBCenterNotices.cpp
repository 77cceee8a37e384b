// Buddy invitations, community notices and friend history.
#include "store/DBCenter.h"

namespace zorva {
namespace {

DBInviteInfo readInviteInfo(const Statement& s, bool full) {
  DBInviteInfo i;
  i.uid = s.getInt(0);
  i.inviteMsg = s.getText(1);
  i.time = s.getInt(2);
  if (full) {
    i.read_status = s.getInt(3);
    i.deal_status = s.getInt(4);
  }
  return i;
}

DBCommunityMessage readCommunityMessage(const Statement& s) {
  DBCommunityMessage m;
  m.messageid = s.getInt(0);
  m.title = s.getText(1);
  m.content = s.getText(2);
  m.time = s.getInt(3);
  m.read_status = s.getInt(4);
  m.deal_status = s.getInt(5);
  m.reserve1 = s.getInt(6);
  m.reserve2 = s.getInt(7);
  m.reserve3 = s.getText(8);
  m.message_type = s.getInt(9);
  m.message_flag = s.getInt(10);
  return m;
}

std::vector<SqlValue> communityFields(const DBCommunityMessage& m) {
  return {m.title, m.content, m.time, m.read_status, m.deal_status, m.reserve1, m.reserve2, m.reserve3,
          m.message_type, m.message_flag};
}

}  // namespace

bool DBCenter::AddInvite(std::int32_t uid, const std::string& inviteMsg, std::int32_t time) {
  if (uid == 0) return false;
  return runLogged("INSERT OR REPLACE INTO zorva_invites(uid, inviteMsg, time) VALUES(?,?, ?)", {uid, inviteMsg, time});
}

bool DBCenter::DelInvite(std::int32_t uid) { return runLogged("DELETE FROM zorva_invites WHERE uid = ?", {uid}); }

std::optional<std::vector<DBInviteInfo>> DBCenter::GetInvitesList() {
  auto guard = lock();
  auto stmt = db_.prepare("SELECT * FROM zorva_invites WHERE uid != 0 order by time desc");
  if (!stmt) return std::nullopt;
  std::vector<DBInviteInfo> invites;
  while (stmt.step() == SQLITE_ROW) invites.push_back(readInviteInfo(stmt, true));
  return invites;
}

std::optional<DBInviteInfo> DBCenter::GetInviteInfoForUser(std::int32_t uid) {
  auto guard = lock();
  auto stmt = db_.prepare("SELECT * FROM zorva_invites WHERE uid = ?");
  if (!stmt) return std::nullopt;
  stmt.bind(1, uid);
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  return readInviteInfo(stmt, false);
}

std::int32_t DBCenter::GetInvitesCount() {
  return countOf("SELECT count(*) FROM zorva_invites WHERE uid != 0 and uid in (select uid from t_stranger)");
}

std::int32_t DBCenter::GetUnReadInvitesCount() {
  return countOf(
      "SELECT count(*) FROM zorva_invites WHERE uid != 0 and read_status = 0 and uid in (select uid from t_stranger)");
}

bool DBCenter::addCommunityMessage(const DBCommunityMessage& m) {
  auto guard = lock();
  return db_.run(
      "insert into t_community_message (title,content,time,read_status,deal_status,reserve1,reserve2,reserve3,"
      "message_type,message_flag)  values (?,?,?,?,?,?,?,?,?,?)",
      communityFields(m));
}

bool DBCenter::updateCommunityMessage(const DBCommunityMessage& m) {
  auto values = communityFields(m);
  values.emplace_back(m.messageid);
  auto guard = lock();
  return db_.run(
      "update t_community_message  set title=?,content=?,time=?,read_status=?,deal_status=?,reserve1=?,reserve2=?,"
      "reserve3=?,message_type=?,message_flag=? where id=?",
      values);
}

std::vector<DBCommunityMessage> DBCenter::GetCommunityMessageList() {
  auto guard = lock();
  std::vector<DBCommunityMessage> messages;
  auto stmt = db_.prepare("select * from t_community_message order by time desc");
  while (stmt && stmt.step() == SQLITE_ROW) messages.push_back(readCommunityMessage(stmt));
  return messages;
}

std::optional<std::vector<DBCommunityMessage>> DBCenter::GetCommunityMessageByTitle(const std::string& title) {
  auto guard = lock();
  auto stmt = db_.prepare("select * from t_community_message where title = ?");
  if (!stmt) return std::nullopt;
  stmt.bind(1, title);
  std::vector<DBCommunityMessage> messages;
  while (stmt.step() == SQLITE_ROW) messages.push_back(readCommunityMessage(stmt));
  return messages;
}

std::int32_t DBCenter::getUnReadCommunityMessageCount() {
  return countOf("SELECT count(*) FROM t_community_message WHERE read_status = 0");
}

bool DBCenter::markAllCommunityMessage2Readed() { return exeSql("update t_community_message set read_status=1"); }

bool DBCenter::delCommunityMessage(const DBCommunityMessage& m) {
  return runLogged("delete from t_community_message where id = ?", {m.messageid});
}

bool DBCenter::AddFriendHistory(std::int32_t uid, const std::string& inviteText, std::int32_t inviteTime,
                                std::int32_t byMe) {
  if (uid == 0) return false;
  return runLogged("INSERT OR REPLACE INTO t_friend_history(uid, invite_text, invite_time,invite_by_me) VALUES(?,?, ?, ?)",
                   {uid, inviteText, inviteTime, byMe});
}

bool DBCenter::DelFriendHistory(std::int32_t uid) {
  if (uid == 0) return false;
  return runLogged("delete from t_friend_history where uid=?", {uid});
}

std::optional<std::vector<DBFriendHistory>> DBCenter::GetFriendHistory(std::int32_t byMe) {
  auto guard = lock();
  auto stmt = db_.prepare("SELECT * FROM t_friend_history WHERE invite_by_me=?");
  if (!stmt) return std::nullopt;
  stmt.bind(1, byMe);
  std::vector<DBFriendHistory> history;
  while (stmt.step() == SQLITE_ROW) history.push_back({stmt.getInt(0), stmt.getText(1), stmt.getInt(2), byMe});
  return history;
}

std::vector<DBTUser> DBCenter::GetUserInFriendHistoryByMeAndNotApproved() {
  std::vector<DBTUser> users;
  GetFriendListUsingSql(
      "SELECT * FROM t_user where uid in (select uid from t_friend_history WHERE invite_by_me=1) and uid not in (select "
      "uid from t_friend)",
      {}, users);
  return users;
}

}  // namespace zorva
