// The table steps run at every open of an account database; each is guarded so a second open changes nothing.
#include "foundation/logging/Log.h"
#include "store/DBCenter.h"
#include "store/generateID.h"

namespace zorva {
namespace {

constexpr const char* kWelcomeTitle = "社区消息";
constexpr const char* kWelcomeContent =
    "欢迎来到中国最大的语音社区，在这里你可以与百万Z友嗨歌、吼麦、游戏、互动狂欢。希望你玩的开心哦。";

}  // namespace

bool DBCenter::runUpgrades() {
  bool ok = createChangeUserTable();
  port_->initFixedContacts(*this);
  ok = createFriendHistoryTable() && ok;
  ok = createFriendGroupTable() && ok;
  ok = addStatusColumnToInvite() && ok;
  ok = createBasketballTable() && ok;
  ok = createColonyListTable() && ok;
  ok = createColonyMsgTable() && ok;
  ok = createColonyInvitesTable() && ok;
  ok = createCommunityMessageTable() && ok;
  ok = createQueryIndexes() && ok;
  reserveUsedMessageIds();
  return ok;
}

bool DBCenter::createChangeUserTable() {
  if (FindTableColumn("t_change_user", "uid")) return true;
  return exeSql("create table t_change_user(uid INTEGER primary key,state text)");
}

bool DBCenter::createFriendHistoryTable() {
  if (FindTableColumn("t_friend_history", "uid")) return true;
  return exeSql("CREATE TABLE t_friend_history(uid INTEGER PRIMARY KEY,invite_text text,invite_time int,invite_by_me int)");
}

bool DBCenter::createFriendGroupTable() {
  if (FindTableColumn("t_group_info", "gid")) return true;
  auto guard = lock();
  return exeSql("CREATE TABLE t_group_info(gid INTEGER PRIMARY KEY,desc text,int_info int,text_info text)") &&
         (FindTableColumn("t_group_list", "gid") || exeSql("CREATE TABLE t_group_list(uid INTEGER PRIMARY KEY,gid int)"));
}

bool DBCenter::addStatusColumnToInvite() {
  if (FindTableColumn("zorva_invites", "read_status")) return true;
  auto guard = lock();
  return exeSql("alter TABLE zorva_invites add read_status int default 0") &&
         exeSql("alter TABLE zorva_invites add deal_status int default 0");
}

bool DBCenter::createBasketballTable() {
  bool ok = true;
  if (!FindTableColumn("t_basketball_info", "id")) {
    ok = exeSql("create table t_basketball_info(id INTEGER primary key,name text,url text,type INTEGER)");
  }
  ReadBasketballInfoArray();
  return ok;
}

bool DBCenter::createColonyListTable() {
  if (FindTableColumn("t_colony_list", "sendtimestamp")) return true;
  auto guard = lock();
  if (FindTableColumn("t_colony_list", "colony_id")) exeSql("drop table t_colony_list");
  return exeSql(
      "CREATE TABLE t_colony_list (colony_id INTEGER PRIMARY KEY,colony_name TEXT,colony_icon_url TEXT,"
      "colony_announcement TEXT,colony_member_total NUMERIC,colony_member_online NUMERIC,colony_parent_id NUMERIC,"
      "receive_msg_flag NUMERIC,unread_msg_count INTEGER, timestamp INTEGER, sendtimestamp INTEGER)");
}

bool DBCenter::createColonyMsgTable() {
  if (FindTableColumn("t_colony_msg", "unique_id")) return true;
  if (FindTableColumn("t_colony_msg", "id")) return exeSql("alter table t_colony_msg add unique_id INTEGER");
  return exeSql(
      "CREATE TABLE t_colony_msg (id INTEGER PRIMARY KEY, colony_id INTEGER SECONDARY KEY not NULL,seq_id INTEGER,"
      "text TEXT,timestamp INTEGER, sender_uid INTEGER, sender_nickname TEXT, state INTEGER, retry_count INTEGER, "
      "unique_id INTEGER)");
}

bool DBCenter::createColonyInvitesTable() {
  if (FindTableColumn("t_colony_invites", "id")) return true;
  return exeSql(
      "CREATE TABLE t_colony_invites (id INTEGER PRIMARY KEY,uid NUMERIC,colony_id NUMERIC,inviteMsg TEXT,time NUMERIC,"
      "read_status NUMERIC,deal_status NUMERIC)");
}

bool DBCenter::createCommunityMessageTable() {
  if (FindTableColumn("t_community_message", "id")) return true;
  auto guard = lock();
  if (!exeSql("CREATE TABLE t_community_message (id INTEGER PRIMARY KEY,title TEXT,content TEXT,time NUMERIC,"
              "read_status NUMERIC,deal_status NUMERIC,reserve1 NUMERIC, reserve2 NUMERIC, reserve3 TEXT, "
              "message_type NUMERIC, message_flag NUMERIC)")) {
    return false;
  }
  DBCommunityMessage welcome;
  welcome.title = kWelcomeTitle;
  welcome.content = kWelcomeContent;
  welcome.time = generateID::secondsSince1970();
  return addCommunityMessage(welcome);
}

// Indexes for the duplicate tests, paging, unread counts and the recent contacts; they change no stored value. Created after
// the guarded steps, since the column tests read every creation text of a table, indexes included.
bool DBCenter::createQueryIndexes() {
  return exeSql(
      "CREATE INDEX IF NOT EXISTS t_colony_msg_page ON t_colony_msg(colony_id, id);"
      "CREATE INDEX IF NOT EXISTS t_colony_msg_sender ON t_colony_msg(colony_id, sender_uid, unique_id);"
      "CREATE INDEX IF NOT EXISTS t_colony_msg_state ON t_colony_msg(sender_uid, state);"
      "CREATE INDEX IF NOT EXISTS t_message_conversation ON t_message(conversationId, id);"
      "CREATE INDEX IF NOT EXISTS t_message_sender ON t_message(fromUid, msgId);"
      "CREATE INDEX IF NOT EXISTS t_message_sender_state ON t_message(fromUid, state);"
      "CREATE INDEX IF NOT EXISTS t_message_offline ON t_message(uuid);"
      "CREATE INDEX IF NOT EXISTS t_user_timestamp ON t_user(timestamp)");
}

// Own message ids already stored stay unique after a restart within the same seconds window.
void DBCenter::reserveUsedMessageIds() {
  auto guard = lock();
  if (const auto sent = db_.queryInt("select max(msgId) from t_message where conversationId=toUid")) {
    generateID::reserveAbove(static_cast<std::int32_t>(*sent));
  }
  if (ownUid_ != 0) {
    if (const auto sent = db_.queryInt("select max(seq_id) from t_colony_msg where sender_uid=?", {ownUid_})) {
      generateID::reserveAbove(static_cast<std::int32_t>(*sent));
    }
  }
}

}  // namespace zorva
