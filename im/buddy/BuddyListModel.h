#pragma once

// The data behind the buddy list: the groups in display order (find-friends, recent conversations,
// phone-book friends, the friend groups, the common friends group, the group chats), the pending
// friend requests, and the buddy cache it rebuilds from the account store. Single operations (a
// new recent conversation, an accepted request, a removed buddy...) edit the groups in place;
// sorting is SectionInfo::sortAll, run by the screen's refresh and by status events. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "im/buddy/BuddyListHost.h"
#include "im/buddy/SectionInfo.h"
#include "platform/ui/TableView.h"
#include "protocol/messages/profile/Profile.pb.h"

namespace zorva {

class DBCenter;
class DBTUser_UI;
class ImBiz;

namespace im {

class BuddyListModel {
 public:
  static constexpr std::size_t kMaxRecent = 20;
  static constexpr const char* kCommonGroupStored = "我的好友";
  static constexpr const char* kCommonGroupShown = "我的Z友";
  static constexpr const char* kPhoneBookGroup = "通讯录好友";
  static constexpr const char* kColonyGroup = "我的群";
  static constexpr const char* kRecentGroup = "最近联系人";
  static constexpr const char* kSearchSection = "seachfriend";

  BuddyListModel(ImBiz& biz, std::shared_ptr<DBCenter> store, BuddyListHost& host);

  // Called when the table must be redrawn, and when the search placeholder must be refreshed.
  std::function<void()> redraw;
  std::function<void()> refreshPlaceHolder;

  // ---- the full build
  void refreshFriendListFromDB();
  // The shown buddies' records in no particular order (the groups give the order); also reloads
  // the pending requests and the groups.
  std::vector<DBTUser> getDisplayFriendList();
  // The records become the buddy cache (taken, not copied).
  void copyFriendArray(std::vector<DBTUser> records);
  void loadGroupDataModel();
  void resetGroup();
  void loadColonyData();

  // ---- single operations
  void reloadRecentGroup();
  void updateRecentGroupTitle();
  void addUserToRecentGroup(std::int32_t id, std::int32_t timestamp, std::int32_t type);
  void addFriendToContactGroup(std::int32_t uid, bool changeDB);
  void addPendingFriend(std::int32_t uid);
  void addBuddy(std::int32_t uid, std::int32_t groupId);
  std::vector<ui::IndexPath> removeUserFromGroup(std::int32_t uid);
  bool isInPendingList(std::int32_t uid) const;
  void deleteFriendInPendingList(std::int32_t uid);
  std::shared_ptr<DBTUser_UI> pendingUser(std::int32_t uid) const;
  // Every group from index 2 on sorted.
  void sortFriendGroups();

  // What arrives for a buddy not in the cache yet (before the list was built: its presence, the
  // channel it is in): kept and given to the buddy when the next build caches it.
  void keepStatus(const pb::UserStatus& status) { early_[static_cast<std::int32_t>(status.uid())].status = status; }
  void keepChannel(std::int32_t uid, std::int32_t sid, std::string name) {
    early_[uid].channel = std::pair{sid, std::move(name)};
  }
  // A new channel answer replaces every channel, the kept ones too.
  void forgetEarlyChannels();

  std::vector<std::shared_ptr<DBTUser_UI>>& getAdditionalFriendArray() { return additionalFriendArray_; }
  std::int32_t getDisplayFriendListCount();
  static std::int32_t getOnTopUserCount() { return 1; }

  // The groups; empty until the first build.
  std::vector<std::shared_ptr<SectionInfo>>& groupInfo() { return groupInfo_; }
  bool hasGroups() const { return haveGroups_; }
  SectionInfo* commonSection() const { return commonSection_; }
  SectionInfo* colonySection() const { return colonySection_; }
  SectionInfo* recentSection() const;
  BuddyListHost& host() { return host_; }
  DBCenter& store() { return *store_; }
  ImBiz& biz() { return biz_; }

 private:
  std::shared_ptr<SectionInfo> makeSection(std::string title, std::int32_t groupId, bool open);
  // The group-chat section from the store; false when there is none to show (nothing changed).
  bool loadColonyRows();
  void redrawTable() {
    if (redraw) redraw();
  }
  bool isGuest() const;
  bool inPhoneBook(std::int32_t uid) const;

  ImBiz& biz_;
  std::shared_ptr<DBCenter> store_;
  BuddyListHost& host_;
  std::vector<std::shared_ptr<SectionInfo>> groupInfo_;
  // The friend groups the person opened, by id: also those a build did not find (the stored groups
  // are written again while a login's list comes in), so that they open again once they are back.
  std::set<std::int32_t> openedGroups_;
  bool haveGroups_ = false;
  SectionInfo* commonSection_ = nullptr;
  SectionInfo* colonySection_ = nullptr;
  SectionInfo* recentSection_ = nullptr;  // none for a guest
  std::vector<std::shared_ptr<DBTUser_UI>> additionalFriendArray_;
  struct EarlyRecord {
    std::optional<pb::UserStatus> status;
    std::optional<std::pair<std::int32_t, std::string>> channel;
  };
  std::map<std::int32_t, EarlyRecord> early_;
};

}  // namespace im
}  // namespace zorva
