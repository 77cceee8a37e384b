#include "im/buddy/BuddyListModel.h"

#include <algorithm>
#include <iterator>
#include <set>

#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBCenter.h"

namespace zorva::im {

BuddyListModel::BuddyListModel(ImBiz& biz, std::shared_ptr<DBCenter> store, BuddyListHost& host)
    : biz_(biz), store_(std::move(store)), host_(host) {}

bool BuddyListModel::isGuest() const { return biz_.state.is_guest; }

bool BuddyListModel::inPhoneBook(std::int32_t uid) const { return biz_.phoneBook().isUidInPhoneBook(uid); }

std::shared_ptr<SectionInfo> BuddyListModel::makeSection(std::string title, std::int32_t groupId, bool open) {
  auto section = std::make_shared<SectionInfo>();
  section->sectionTitle = std::move(title);
  section->groupId = groupId;
  section->open = open;
  return section;
}

// The recent contacts' own section, not whatever comes second: a guest has none, and his second
// section is the groups', where a recent chat's row would show the group a second time.
SectionInfo* BuddyListModel::recentSection() const { return recentSection_; }

// ---- the full build

void BuddyListModel::refreshFriendListFromDB() {
  auto records = getDisplayFriendList();
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, "Friend Count Read From DB:{}", records.size());
  copyFriendArray(std::move(records));
  redrawTable();
}

std::vector<DBTUser> BuddyListModel::getDisplayFriendList() {
  auto records = store_->GetDisplayFriendList();
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "Friend count read from db FriendsViewController {}", records.size());
  additionalFriendArray_.clear();
  for (auto& pending : store_->GetUserInFriendHistoryByMeAndNotApproved())
    additionalFriendArray_.push_back(DBTUser_UI::getDBTUser_UI(std::move(pending), std::nullopt, biz_));
  loadGroupDataModel();
  return records;
}

void BuddyListModel::copyFriendArray(std::vector<DBTUser> records) {
  // An entry already cached keeps its status, channel, portrait and sorting key; it only takes the
  // new record (and drops its picture when the record names another portrait).
  std::vector<std::shared_ptr<DBTUser_UI>> fresh;
  fresh.reserve(records.size());
  for (auto& record : records) {
    const auto uid = record.uid;
    auto user = host_.getUserByUID(uid);
    if (user) {
      if (user->userInfo.remark != record.remark || user->userInfo.nickname != record.nickname) user->pinyin.reset();
      const bool newPortrait = user->userInfo.portraitUrl != record.portraitUrl;
      user->userInfo = std::move(record);
      if (newPortrait) user->portraitAddressChanged();
    } else {
      user = DBTUser_UI::getDBTUser_UI(std::move(record), std::nullopt, biz_);
    }
    if (const auto early = early_.find(uid); early != early_.end()) {
      if (early->second.status && !user->status) user->status = early->second.status;
      if (early->second.channel) {
        user->curChannelId = early->second.channel->first;
        user->curChannelName = std::move(early->second.channel->second);
      }
      early_.erase(early);
    }
    fresh.push_back(std::move(user));
  }
  host_.replaceUsers(fresh);
}

void BuddyListModel::forgetEarlyChannels() {
  for (auto it = early_.begin(); it != early_.end();) {
    it->second.channel.reset();
    it = it->second.status ? std::next(it) : early_.erase(it);
  }
}

void BuddyListModel::resetGroup() {
  Utils::log(LogModule::kUserList, LogLevel::kInfo, "resetGroup being called");
  commonSection_ = nullptr;
  colonySection_ = nullptr;
  recentSection_ = nullptr;
  groupInfo_.clear();
  openedGroups_.clear();
  haveGroups_ = true;
}

void BuddyListModel::loadGroupDataModel() {
  const auto groups = store_->getGroupInfo();
  if (!groups) {
    Utils::log(LogModule::kUserList, LogLevel::kWarning, "empty group information");
    return;
  }
  // The groups the person opened stay open when the list is built again. Full builds also run on
  // events the person does not cause: the buddy list that the automatic re-login after a dropped
  // link brings (uri 52, 229), a buddy's record the service pushes unasked (98). Closing the group
  // the person is reading at such a moment would be a plainly wrong result: the rows vanish and the
  // tap about to land hits the group below. A group this build does not find (a login's update
  // clears the stored groups before it writes them again) keeps its state for the next.
  for (const auto& section : groupInfo_) {
    if (section->groupId == 0) continue;
    if (section->open) {
      openedGroups_.insert(section->groupId);
    } else {
      openedGroups_.erase(section->groupId);
    }
  }
  const auto opened = openedGroups_;
  resetGroup();
  openedGroups_ = opened;
  auto search = makeSection(kSearchSection, 0, true);
  search->userList.emplace_back(0);
  groupInfo_.push_back(search);
  if (isGuest()) {
    search->userList.emplace_back(static_cast<std::int32_t>(10));
    return;
  }

  auto recent = makeSection(kRecentGroup, 0, false);
  for (const auto& entry : store_->getRecentContacts().value_or(std::vector<DBRecent>{})) recent->userList.emplace_back(entry);
  recent->open = !recent->userList.empty();
  groupInfo_.push_back(recent);
  recentSection_ = recent.get();
  recent->resetTitle(host_);

  std::shared_ptr<SectionInfo> common;
  // Every group's members from one read of the list.
  auto members = store_->getFriendListsByGroup().value_or(std::map<std::int32_t, std::vector<std::int32_t>>{});
  for (const auto& [title, id] : *groups) {
    auto section = makeSection(title, id, false);
    if (const auto found = members.find(id); found != members.end())
      section->userList.assign(found->second.begin(), found->second.end());
    if (title == kCommonGroupStored) {
      section->sectionTitle = kCommonGroupShown;
      common = section;
      commonSection_ = section.get();
    } else if (id == kPhoneBookGroupId) {
      section->sectionTitle = kPhoneBookGroup;
      groupInfo_.insert(groupInfo_.begin() + 2, section);
    } else {
      groupInfo_.push_back(section);
    }
    section->resetTitle(host_);
  }

  if (common) {
    groupInfo_.push_back(common);
    for (const auto& pending : additionalFriendArray_) {
      const auto uid = pending->userInfo.uid;
      if (inPhoneBook(uid)) {
        addFriendToContactGroup(uid, false);
      } else {
        common->userList.emplace_back(uid);
      }
    }
    common->resetTitle(host_);
  }
  // Every caller of the group build redraws the table after it.
  loadColonyRows();
  for (const auto& section : groupInfo_)
    if (opened.count(section->groupId) != 0) section->open = true;
}

void BuddyListModel::loadColonyData() {
  if (loadColonyRows()) redrawTable();
}

bool BuddyListModel::loadColonyRows() {
  if (!haveGroups_) {
    // A colony notice before the first build of the groups; the build loads the colonies itself.
    Utils::log(LogModule::kColony, LogLevel::kError, "groupInfo is nil when loading colony data");
    return false;
  }
  std::vector<SectionEntry> ids;
  for (const auto& colony : store_->GetColonyList()) ids.emplace_back(colony.colony_id);
  if (ids.empty()) return false;
  if (!colonySection_) {
    const auto found = std::find_if(groupInfo_.begin(), groupInfo_.end(),
                                    [](const auto& section) { return section->groupId == kColonySectionId; });
    if (found != groupInfo_.end()) {
      colonySection_ = found->get();
    } else {
      groupInfo_.push_back(makeSection(kColonyGroup, kColonySectionId, false));
      colonySection_ = groupInfo_.back().get();
    }
  }
  colonySection_->userList = std::move(ids);
  colonySection_->resetTitle(host_);
  return true;
}

// ---- single operations

void BuddyListModel::reloadRecentGroup() {
  auto* recent = recentSection();
  if (!recent) return;
  recent->userList.clear();
  for (const auto& entry : store_->getRecentContacts().value_or(std::vector<DBRecent>{})) recent->userList.emplace_back(entry);
  recent->resetTitle(host_);
}

void BuddyListModel::updateRecentGroupTitle() {
  if (auto* recent = recentSection()) recent->resetTitle(host_);
}

void BuddyListModel::addUserToRecentGroup(std::int32_t id, std::int32_t timestamp, std::int32_t type) {
  auto* recent = recentSection();
  if (!recent) return;
  auto& list = recent->userList;
  const auto same = [id, type](const SectionEntry& entry) {
    const auto* record = std::get_if<DBRecent>(&entry);
    return record && record->uid == id && record->type == type;
  };
  if (!list.empty() && same(list.front())) return;
  if (const auto later = std::find_if(list.begin(), list.end(), same); later != list.end()) list.erase(later);
  list.insert(list.begin(), DBRecent{id, timestamp, type});
  if (list.size() > kMaxRecent) list.pop_back();
  recent->resetTitle(host_);
}

void BuddyListModel::addFriendToContactGroup(std::int32_t uid, bool changeDB) {
  if (uid == 0) return;
  auto found = std::find_if(groupInfo_.begin(), groupInfo_.end(),
                            [](const auto& section) { return section->groupId == kPhoneBookGroupId; });
  SectionInfo* phoneBook = found != groupInfo_.end() ? found->get() : nullptr;
  if (!phoneBook && groupInfo_.size() > 2) {
    auto section = makeSection(kPhoneBookGroup, kPhoneBookGroupId, false);
    groupInfo_.insert(groupInfo_.begin() + 2, section);
    store_->addGroup(kPhoneBookGroupId, kPhoneBookGroup);
    for (std::size_t i = 3; i < groupInfo_.size(); ++i) {
      if (auto& header = groupInfo_[i]->headerView) header->setSection(header->section() + 1);
    }
    phoneBook = section.get();
  }
  if (phoneBook && !phoneBook->holdsNumber(uid)) {
    phoneBook->userList.emplace_back(uid);
    phoneBook->resetTitle(host_);
  }
  if (changeDB) store_->addUser(uid, kPhoneBookGroupId);
}

void BuddyListModel::addPendingFriend(std::int32_t uid) {
  auto record = store_->GetUserByUid(uid);
  for (auto& pending : additionalFriendArray_) {
    if (pending->userInfo.uid != uid) continue;
    if (record) pending->userInfo = *record;
    return;
  }
  if (record) {
    additionalFriendArray_.push_back(DBTUser_UI::getDBTUser_UI(*record, std::nullopt, biz_));
    if (inPhoneBook(uid)) {
      addFriendToContactGroup(uid, false);
    } else if (commonSection_) {
      commonSection_->userList.emplace_back(uid);
      commonSection_->resetTitle(host_);
    }
  }
  redrawTable();
}

void BuddyListModel::addBuddy(std::int32_t uid, std::int32_t groupId) {
  if (!host_.getUserByUID(uid)) {
    if (auto record = store_->GetUserByUid(uid)) host_.putUser(DBTUser_UI::getDBTUser_UI(*record, std::nullopt, biz_));
  }
  bool wasPending = false;
  const auto pending = std::find_if(additionalFriendArray_.begin(), additionalFriendArray_.end(),
                                    [uid](const auto& user) { return user->userInfo.uid == uid; });
  if (pending != additionalFriendArray_.end()) {
    additionalFriendArray_.erase(pending);
    wasPending = true;
    if (commonSection_) commonSection_->removeFirst(uid);
  }
  if (groupId == kPhoneBookGroupId) {
    addFriendToContactGroup(uid, true);
  } else if (inPhoneBook(uid)) {
    addFriendToContactGroup(uid, true);
    biz_.moveToGroup(uid, groupId, kPhoneBookGroupId);
  } else if (commonSection_) {
    commonSection_->userList.insert(commonSection_->userList.begin(), uid);
  }
  if (commonSection_) commonSection_->resetTitle(host_);
  if (wasPending) addUserToRecentGroup(uid, host_.nowSeconds(), 1);
  if (refreshPlaceHolder) refreshPlaceHolder();
  redrawTable();
}

std::vector<ui::IndexPath> BuddyListModel::removeUserFromGroup(std::int32_t uid) {
  std::vector<ui::IndexPath> paths;
  for (std::size_t i = 0; i < groupInfo_.size(); ++i) {
    auto& section = *groupInfo_[i];
    const auto found = std::find_if(section.userList.begin(), section.userList.end(),
                                    [uid](const SectionEntry& entry) { return SectionInfo::entryId(entry) == uid; });
    if (found == section.userList.end()) continue;
    const auto row = static_cast<int>(found - section.userList.begin());
    section.userList.erase(found);
    section.resetTitle(host_);
    if (section.open) paths.push_back({static_cast<int>(i), row});
  }
  return paths;
}

bool BuddyListModel::isInPendingList(std::int32_t uid) const { return pendingUser(uid) != nullptr; }

std::shared_ptr<DBTUser_UI> BuddyListModel::pendingUser(std::int32_t uid) const {
  for (const auto& pending : additionalFriendArray_) {
    if (pending->userInfo.uid == uid) return pending;
  }
  return nullptr;
}

void BuddyListModel::deleteFriendInPendingList(std::int32_t uid) {
  const auto found = std::find_if(additionalFriendArray_.begin(), additionalFriendArray_.end(),
                                  [uid](const auto& user) { return user->userInfo.uid == uid; });
  if (found == additionalFriendArray_.end()) return;
  additionalFriendArray_.erase(found);
  store_->DelFriendHistory(uid);
}

void BuddyListModel::sortFriendGroups() {
  for (std::size_t i = 2; i < groupInfo_.size(); ++i) groupInfo_[i]->sortAll(host_);
}

std::int32_t BuddyListModel::getDisplayFriendListCount() { return store_->GetDisplayFriendListCount(); }

}  // namespace zorva::im
