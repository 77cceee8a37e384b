#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/ColonyRecords.h"
#include "store/DBBaseMessage.h"
#include "store/DBTUser.h"
#include "store/Database.h"
#include "store/StorePorts.h"

namespace zorva {

class ChannelDirectory;
class SubChannelBuffer;
class MemberRoleBuffer;

// The per-account database and the current channel's buffers. One shared instance; every call may come
// from any thread: one re-entrant lock serialises them all.
class DBCenter {
 public:
  static constexpr const char* kTemplateName = "db.db";
  static constexpr const char* kGuestName = "__guest__";
  static constexpr std::int32_t kSecyUid = 10;
  static constexpr std::int32_t kOnTopSearchUid = 9;

  // Throws std::invalid_argument without a port.
  DBCenter(std::filesystem::path documents, std::filesystem::path resources, std::shared_ptr<StorePort> port);
  ~DBCenter();
  DBCenter(const DBCenter&) = delete;
  DBCenter& operator=(const DBCenter&) = delete;

  // Created from AppFolders::shared() on first use; tests install their own.
  static std::shared_ptr<DBCenter> ShareDBCenter();
  static void setShared(std::shared_ptr<DBCenter> store);
  // The shared instance when one exists; never creates one.
  static std::shared_ptr<DBCenter> installed();
  // Installs the store as the foundation's DBCenterPort (documents folder and badge counts).
  static void installFoundationPort(const std::shared_ptr<DBCenter>& store);

  StorePort& port() const { return *port_; }
  // Throws std::invalid_argument when null.
  void setPort(std::shared_ptr<StorePort> port);
  // The own uid, for the operations that leave out the user's own rows.
  void setOwnUid(std::int32_t uid);
  std::int32_t ownUid() const;

  // ---- files and folders
  const std::filesystem::path& GetDBDocumentDir() const { return documents_; }
  // documents/<name> with its missing parents; a name that would leave the documents is refused.
  bool CreateFolder(std::string_view name) const;
  // Creates documents/<newName or templateName> from the template's DDL when it does not exist.
  bool CopyDBToDocument(std::string_view templateName, std::optional<std::string_view> newName) const;
  // The same for any documents folder: the file is built beside the target, readable by its owner only.
  static bool CopyTemplate(const std::filesystem::path& documents, const std::filesystem::path& resources,
                           std::string_view templateName, std::optional<std::string_view> newName);
  bool DelDBFromDocument(std::string_view name) const;
  // Pictures and portraits, named by the last component of their name or address, in the "image" folder;
  // a name that cannot stand as one file is refused.
  std::optional<std::filesystem::path> MD5IconName(std::string_view address) const;
  bool SaveUserIcon(std::string_view name, std::string_view bytes) const { return SaveDBImage(name, bytes); }
  bool SaveDBImage(std::string_view name, std::string_view bytes) const;
  std::optional<std::string> ReadUserIcon(std::string_view name) const { return ReadDBImage(name); }
  std::optional<std::string> ReadDBImage(std::string_view name) const;
  bool DelDBImage(std::string_view name) const;
  // documents/usericon/<fileName>.
  bool DelUserIcon(std::string_view fileName) const;
  // "<uid>_<yyyy_MM_dd_HH_mm_ss>_<SSS>_<n><fileExt>", n counting up for the process.
  static std::string GetRandNameByUid(std::int32_t uid, const std::optional<std::string>& fileExt);
  // A file name made from outside input: no separators, no "..", no leading ".", no NUL, no reserved name.
  static bool isSafeFileName(std::string_view name);
  // The account database name for a login name; none for a name that cannot name a file or is reserved.
  static std::optional<std::string> AccountFileNameFor(std::string_view loginName);

  // ---- opening
  // Opens an account's database (creating it from the template) and runs the table upgrades.
  // False when the name is refused or the file cannot be created, opened or upgraded: nothing is open then.
  bool InitAndCopyDBFile(std::string_view templateName, std::string_view name, bool bIfOpen = true);
  bool OpenDB(std::string_view name);
  void CloseDB();
  void Init() { CloseDB(); }
  bool isOpen() const;
  std::string mDBFileDocName() const;
  // A file older than version 1012 is replaced by a fresh copy of the template: its data goes.
  void UpdateDB();

  // ---- statements
  bool exeSql(std::string_view sql);
  bool unsafeExeSql(std::string_view sql);
  bool exeSqlWith(std::string_view sql, const std::vector<SqlValue>& values);
  std::optional<std::vector<std::int32_t>> getIntArrayFromSql(std::string_view sql,
                                                              const std::vector<SqlValue>& values = {});
  // One column of a statement's current row, by index: UTF-8 text (none for NULL), a 32-bit integer,
  // a single-precision float.
  static std::optional<std::string> GetDataStr(const Statement& statement, int column) { return statement.getStr(column); }
  static std::int32_t GetDataInt(const Statement& statement, int column) { return statement.getInt(column); }
  static float GetDataFloat(const Statement& statement, int column) { return statement.getFloat(column); }
  // Rows of a table of the database; 0 for a name that is no table.
  std::uint32_t GetCountFromTable(std::string_view table);
  bool FindTableColumn(std::string_view table, std::string_view word);
  // The text with every single quote doubled; empty for none.
  static std::string GetLegalStringValue(const std::optional<std::string>& text);
  // Transactions nest: only the outermost pair begins and commits, so an operation that groups its
  // own statements joins a batch already under way.
  bool BeginTransaction();
  // Commits; a failed commit rolls back and answers false.
  bool EndTransaction();
  // One unit inside the open transaction (a savepoint): EndUnit keeps its writes or undoes them.
  bool BeginUnit();
  void EndUnit(bool keep);
  // Ends the outermost transaction, with any inner pair left open (by an operation that failed
  // half-way) counted as ended: commits, or rolls back and answers false.
  bool EndAllTransactions();
  // Commits from here on are visible, and survive the process, as soon as they return, and are put
  // beyond a power cut all at once by SyncDeferred: a run of commits costs one sync. Outside a
  // transaction only; false (each commit still synced) inside one or on a store without its
  // write-ahead log.
  bool DeferSyncs();
  // Syncs what was committed since DeferSyncs and syncs every commit again; false when the sync
  // failed. A closed store has nothing left to sync: closing checkpoints the log to disk.
  bool SyncDeferred();

  // ---- parameters
  std::optional<std::string> ReadParam(std::string_view key);
  bool ReadParamToInt(std::string_view key, std::int32_t& value);
  bool ReadParamToFloat(std::string_view key, float& value);
  bool WriteParam(std::string_view key, const std::optional<std::string>& value);
  bool WriteParamInt(std::string_view key, std::int32_t value);
  bool WriteParamFloat(std::string_view key, float value);
  bool isPushOpened();
  bool setPushOpened(bool opened);

  // ---- users, friends, strangers
  std::optional<DBTUser> GetUser(std::string_view column, std::int32_t value);
  std::optional<DBTUser> GetUserByUid(std::int32_t uid);
  std::optional<DBTUser> GetFriend(std::int32_t uid) { return GetUserByUid(uid); }
  bool IsUserInDB(std::int32_t uid);
  bool AddUser(const DBTUser& user);
  bool UpdateUser(const DBTUser& user);
  bool UpdateFriend(const DBTUser& user) { return UpdateUser(user); }
  bool UpdateUserField(std::string_view column, const std::string& value, std::int32_t uid);
  void AddUserToDBIfNeeded(std::int32_t uid);
  void GetFriendListUsingSql(std::string_view sql, const std::vector<SqlValue>& values, std::vector<DBTUser>& out);
  // The shown buddies (uid above 9): unread conversations first, then the latest conversation first.
  std::vector<DBTUser> GetDisplayFriendList();
  std::int32_t GetDisplayFriendListCount();
  std::vector<DBTUser> GetAllFriends();
  bool AddFriend(const DBTUser& user);
  bool DelFriend(std::int32_t uid);
  bool IsFriend(std::int32_t uid);
  bool UpdateFriendList(const std::vector<std::int32_t>& uids);
  bool IsInStrangerTable(std::int32_t uid);
  bool RemoveFromStranger(std::int32_t uid);
  void AddStrangerIfNeeded(std::int32_t uid);
  bool IsAddedFriend(std::int32_t uid);
  std::vector<DBTUser> GetDisplayInviteUserList();
  bool markAllInvite2Readed();
  bool markOneInvite2Dealed(std::int32_t uid);
  bool addDetailChangedUid(std::int32_t uid);
  std::optional<std::vector<std::int32_t>> GetDetailChangedUidArray();
  bool clearChangedUidArray();
  bool clearChangedUserByUid(std::int32_t uid);

  // ---- buddy messages
  bool AddMsg(const DBTMessage& message);
  bool UpdateMsg(const DBTMessage& message);
  // A receipt or a finished upload: moves the state of an own message forward only, or out of the
  // failed state (MessageState::kFailed) the client gave it.
  bool UpdateOutgoingMsgState(std::int32_t msgId, std::int32_t state, std::int32_t fromUid, std::int32_t toUid);
  bool UpdateIncomingMsgState(std::int32_t msgId, const std::string& uuid, std::int32_t state, std::int32_t fromUid,
                              std::int32_t toUid);
  bool DelFriendMsgWithMsgId(std::int32_t conversationId, std::int32_t msgId, std::int32_t timeStamp);
  bool DelFriendMsg(std::int32_t conversationId);
  // Whether a stored message, one-to-one or group, still holds the media address in its text.
  bool IsMediaAddressInUse(const std::string& address);
  std::vector<DBTMessage> GetMsgByConversationId(std::int32_t conversationId, std::int32_t segNo,
                                                 std::int32_t segLength);
  std::int32_t GetMsgCountByConversationId(std::int32_t conversationId);
  std::optional<DBTMessage> GetLastMessageForUser(std::int32_t conversationId);
  std::optional<DBTMessage> GetMsgById(std::int32_t msgId);
  // The first message / every message (ascending id) whose column holds the value; the column is one of
  // t_message's, any other name finds nothing.
  std::optional<DBTMessage> GetMsg(std::string_view column, const SqlValue& value);
  std::vector<DBTMessage> GetMsgArray(std::string_view column, const SqlValue& value);
  std::vector<DBTMessage> GetMsgByState(std::int32_t state);
  std::vector<DBTMessage> GetMsgByStateWithFromUid(std::int32_t state, std::int32_t fromUid);
  std::vector<DBTMessage> GetMsgByFriendUid(std::int32_t fromUid);
  std::vector<DBTMessage> GetMsgsNeedDownloadMedia();
  std::vector<DBTMessage> GetUnsentMessages(std::int32_t ownUid);
  std::optional<std::vector<DBTMessage>> GetMsgFromSql(std::string_view sql, const std::vector<SqlValue>& values);
  // The same reader under the name older callers use.
  std::optional<std::vector<DBTMessage>> GetMsgsBySQL(std::string_view sql, const std::vector<SqlValue>& values) {
    return GetMsgFromSql(sql, values);
  }
  std::optional<DBTMessage> getOneMessageFromSql(std::string_view sql, const std::vector<SqlValue>& values);
  bool IsMessageInDB(std::int32_t msgId, std::int32_t fromUid);
  bool IsOfflineMessageInDB(const std::string& uuid);
  std::int32_t GetMsgNumByState(std::int32_t state, std::int32_t fromUid);
  bool UpdateLastMsgTimestamp(std::int32_t timestamp, std::int32_t uid);
  bool UpdateLastMsg(const std::optional<std::string>& text, std::int32_t uid, std::int32_t msgId);
  bool UpdateUnreadMsgCount(std::int32_t count, std::int32_t uid);
  std::int32_t GetUnreadMsgCountForUser(std::int32_t uid);
  std::int32_t GetFriendUnreadMsgCount();
  std::int32_t GetStrangerUnreadMsgCount();

  // ---- group chats
  bool addColonyName(std::int32_t colonyId, const std::string& name);
  bool addColony(const DBColony& colony);
  bool updateColony(const DBColony& colony);
  void updateTimestamp(std::int32_t timestamp, std::int32_t colonyId);
  void updateSendTimestamp(std::int32_t timestamp, std::int32_t colonyId);
  void updateIconUrl(const std::string& url, std::int32_t colonyId);
  void updateFlag(std::int32_t flag, std::int32_t colonyId);
  void updateUnreadMsgCount(std::int32_t count, std::int32_t colonyId);
  bool delColony(std::int32_t colonyId);
  // Deletes every group not listed; an empty list deletes them all.
  void deleteAllColonyNotIn(const std::vector<std::int32_t>& colonyIds);
  std::int32_t getCountForColonyHasUnreadMessages();
  std::vector<DBColony> GetColonyList();
  std::optional<DBColony> GetColonyByName(const std::string& name);
  std::optional<DBColony> GetColonyById(std::int32_t colonyId);
  bool isColonyMessageExisted(std::int32_t colonyId, std::int32_t senderUid, std::int64_t uniqueId);
  // Stores the message; the group moves up the recent list only when it was stored and is newer
  // (an older message never sets the group's time back).
  bool saveColonyMessage(const DBColonyMsg& message);
  void updateColonyMessgeFromUser(std::int32_t msgId, std::int32_t fromUid, std::int32_t state);
  void updateColonyMessgeWithRetryCount(std::int32_t msgId, std::int32_t retryCount);
  bool delColonyMsg(std::int32_t colonyId, std::int32_t seqId, std::int32_t senderUid);
  void localReadAllMessageInColony(std::int32_t colonyId);
  std::int32_t getUnreadMsgCountForColony(std::int32_t colonyId);
  std::optional<std::vector<DBColonyMsg>> getColonyMsgFromSql(std::string_view sql, const std::vector<SqlValue>& values);
  std::optional<std::vector<DBColonyMsg>> GetUnsentColonyMessagesForUser(std::int32_t uid);
  std::optional<std::vector<DBColonyMsg>> getMessagesForColony(std::int32_t colonyId, std::int32_t segNo,
                                                               std::int32_t segLength);
  std::optional<std::vector<DBColonyMsg>> getColonyUnreadMsg(std::int32_t colonyId);
  std::optional<DBColonyMsg> GetLastMessageForColony(std::int32_t colonyId);
  bool addColonyInvite(const DBColonyInvite& invite);
  bool updateColonyInvite(const DBColonyInvite& invite);
  bool delColonyInviteUid(std::int32_t colonyId, std::int32_t uid);
  bool delColonyInvite(std::int32_t colonyId);
  std::vector<DBColonyInvite> GetColonyInviteList();
  std::optional<DBColonyInvite> GetColonyInviteByUid(std::int32_t uid, std::int32_t colonyId);
  std::int32_t getUnReadColonyInviteCount();
  bool markAllColonyInvite2Readed();

  // ---- invitations, community notices, friend history
  bool AddInvite(std::int32_t uid, const std::string& inviteMsg, std::int32_t time);
  bool DelInvite(std::int32_t uid);
  std::optional<std::vector<DBInviteInfo>> GetInvitesList();
  std::optional<DBInviteInfo> GetInviteInfoForUser(std::int32_t uid);
  std::int32_t GetInvitesCount();
  std::int32_t GetUnReadInvitesCount();
  bool addCommunityMessage(const DBCommunityMessage& message);
  bool updateCommunityMessage(const DBCommunityMessage& message);
  std::vector<DBCommunityMessage> GetCommunityMessageList();
  std::optional<std::vector<DBCommunityMessage>> GetCommunityMessageByTitle(const std::string& title);
  std::int32_t getUnReadCommunityMessageCount();
  bool markAllCommunityMessage2Readed();
  bool delCommunityMessage(const DBCommunityMessage& message);
  bool AddFriendHistory(std::int32_t uid, const std::string& inviteText, std::int32_t inviteTime, std::int32_t byMe);
  bool DelFriendHistory(std::int32_t uid);
  std::optional<std::vector<DBFriendHistory>> GetFriendHistory(std::int32_t byMe);
  std::optional<std::vector<DBFriendHistory>> GetFriendHistoryByMe() { return GetFriendHistory(1); }
  std::optional<std::vector<DBFriendHistory>> GetFriendHistoryByOther() { return GetFriendHistory(0); }
  std::vector<DBTUser> GetUserInFriendHistoryByMeAndNotApproved();

  // ---- basketball, photo album, buddy groups, recent list
  void ReadBasketballInfoArray();
  void WriteBasketballInfo(const BasketballTeamInfo& team);
  std::map<std::int32_t, BasketballTeamInfo> mDicBasketballInfo() const;
  std::vector<PhotoAlbumOnePicture> GetPhotoAlbumByUid(std::int32_t uid);
  void SaveOrUpdatePhotoAlbum(std::int32_t uid, std::int32_t picid, std::int32_t verificationStatus);
  bool deleteOnePhotoAlbum(std::int32_t picid);
  // Keeps the row, marked deleted: the stored album no longer shows it.
  bool markOnePhotoAlbumDeleted(std::int32_t picid);
  bool UpdatePhotoAlbumByUid(std::int32_t uid, const std::vector<PhotoAlbumOnePicture>& pictures);
  void addGroup(std::int32_t gid, const std::string& remark);
  void addUser(std::int32_t uid, std::int32_t gid);
  bool addGroupInfo(std::int32_t gid, const std::string& remark, const std::vector<std::int32_t>& members);
  void clearGroupInfo();
  std::optional<std::map<std::string, std::int32_t>> getGroupInfo();
  std::optional<std::vector<std::int32_t>> getFriendListByGroupId(std::int32_t gid);
  // Every group's members in one pass over the list: gid -> uids, each group's in the order
  // getFriendListByGroupId gives them (ascending uid).
  std::optional<std::map<std::int32_t, std::vector<std::int32_t>>> getFriendListsByGroup();
  std::optional<std::vector<DBRecent>> getRecentContacts();
  // The 20 groups with the latest messages, newest first.
  std::optional<std::vector<DBRecent>> getRecentColonys();

  // ---- the current channel (channel directory, sub-channel tree, members and roles)
  ChannelDirectory& channelDirectory();
  SubChannelBuffer& subChannels();
  MemberRoleBuffer& members();
  // Hands the login progress text to the attribute store and the channel tab (through the port).
  void setNewLoginStatusText(const std::string& text);

  // The store lock, for callers that run several operations as one unit.
  std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(mutex_); }

 private:
  bool runUpgrades();
  bool commitOutermost();
  bool createChangeUserTable();
  bool createFriendHistoryTable();
  bool createFriendGroupTable();
  bool addStatusColumnToInvite();
  bool createBasketballTable();
  bool createColonyListTable();
  bool createColonyMsgTable();
  bool createColonyInvitesTable();
  bool createCommunityMessageTable();
  bool createQueryIndexes();
  void reserveUsedMessageIds();
  // A logged statement with bound values; the text holds no outside input.
  bool runLogged(std::string_view sql, const std::vector<SqlValue>& values);
  std::int32_t countOf(std::string_view sql, const std::vector<SqlValue>& values = {});
  // Watches the open connection for changes of the stored messages (below).
  void watchMessages();
  void forgetUnreadCounts() { unreadCounts_.clear(); }

  mutable std::recursive_mutex mutex_;
  std::filesystem::path documents_;
  std::filesystem::path resources_;
  std::shared_ptr<StorePort> port_;
  Database db_;
  std::string dbFileDocName_;
  std::int32_t ownUid_ = 0;
  int transactionDepth_ = 0;
  // Unread messages per sender, as counted from the store and kept in step with it: AddMsg counts
  // the message it inserts; any other change of a message row, and any rollback, forgets them all,
  // so the next question counts again. (The connection's update hook sees every row change this
  // store makes; it misses only a whole-table delete without a condition and rows replaced on a
  // conflict, which no statement of this store does to the messages.)
  static constexpr std::size_t kUnreadCountsKept = 4096;
  std::unordered_map<std::int32_t, std::int32_t> unreadCounts_;
  bool insertingCountedMessage_ = false;
  std::map<std::int32_t, BasketballTeamInfo> basketball_;
  std::unique_ptr<ChannelDirectory> channelDirectory_;
  std::unique_ptr<SubChannelBuffer> subChannels_;
  std::unique_ptr<MemberRoleBuffer> members_;
};

}  // namespace zorva
