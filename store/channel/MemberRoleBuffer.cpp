#include "store/channel/MemberRoleBuffer.h"

#include <fmt/format.h>

#include <algorithm>

#include "foundation/logging/Log.h"
#include "store/DBCenter.h"

namespace zorva {

MemberRoleBuffer::MemberRoleBuffer(DBCenter& store) : store_(store) {}

void MemberRoleBuffer::initMemberAndRoleBuffer() { removeMemberAndRoleBuffer(); }

void MemberRoleBuffer::removeMemberAndRoleBuffer() {
  std::lock_guard guard(mutex_);
  state_ = 0;
  memberAllDic_.clear();
  roleAllDic_.clear();
  memberAndRoleDic_ = {};
  memberListIndex_.clear();
  roleListIndex_.clear();
}

namespace {

using ListIndex = std::vector<std::pair<std::int32_t, std::size_t>>;

template <class Record>
void buildIndex(const std::optional<std::vector<std::shared_ptr<Record>>>& list, ListIndex& index) {
  index.clear();
  if (!list) return;
  index.reserve(list->size());
  for (std::size_t at = 0; at < list->size(); ++at)
    if (const auto& listed = (*list)[at]) index.emplace_back(listed->uid, at);
  std::sort(index.begin(), index.end());
}

// The uid's record, filled: a new one (from `make`) is filled before anyone sees it; a held one is
// copied and filled, and only a copy that differs becomes the uid's version. A new version takes the
// uid's key and every place the uid holds in the list.
template <class Record, class Make>
std::shared_ptr<Record> generateOne(std::int32_t uid, const std::function<void(Record&)>& fill,
                                    std::unordered_map<std::int32_t, std::shared_ptr<Record>>& all,
                                    std::optional<std::vector<std::shared_ptr<Record>>>& list, const ListIndex& index,
                                    Make make) {
  auto& held = all[uid];
  std::shared_ptr<Record> version;
  if (!held) {
    version = make();
    if (fill) fill(*version);
  } else {
    if (!fill) return held;
    // Filled in a scratch record whose storage is reused: a list that comes again mostly leaves its
    // records as they were, and telling so then costs no allocation.
    thread_local Record filled;
    filled = *held;
    fill(filled);
    if (filled == *held) return held;
    version = std::make_shared<Record>(filled);
  }
  if (list) {
    auto at = std::lower_bound(index.begin(), index.end(), std::pair<std::int32_t, std::size_t>(uid, 0));
    for (; at != index.end() && at->first == uid; ++at) (*list)[at->second] = version;
  }
  held = version;
  return version;
}

}  // namespace

std::shared_ptr<ChannelMember> MemberRoleBuffer::generateOneChannelMember(std::int32_t uid) {
  return generateOneChannelMember(uid, {});
}

std::shared_ptr<ChannelRole> MemberRoleBuffer::generateOneChannelRole(std::int32_t uid) {
  return generateOneChannelRole(uid, {});
}

std::shared_ptr<ChannelMember> MemberRoleBuffer::generateOneChannelMember(
    std::int32_t uid, const std::function<void(ChannelMember&)>& fill) {
  std::lock_guard guard(mutex_);
  return generateOne(uid, fill, memberAllDic_, memberAndRoleDic_.memberList, memberListIndex_,
                     [] { return std::make_shared<ChannelMember>(); });
}

std::shared_ptr<ChannelRole> MemberRoleBuffer::generateOneChannelRole(std::int32_t uid,
                                                                      const std::function<void(ChannelRole&)>& fill) {
  std::lock_guard guard(mutex_);
  return generateOne(uid, fill, roleAllDic_, memberAndRoleDic_.roleList, roleListIndex_, [uid] {
    auto role = std::make_shared<ChannelRole>();
    role->uid = uid;
    return role;
  });
}

void MemberRoleBuffer::indexMemberList() { buildIndex(memberAndRoleDic_.memberList, memberListIndex_); }

void MemberRoleBuffer::indexRoleList() { buildIndex(memberAndRoleDic_.roleList, roleListIndex_); }

std::shared_ptr<ChannelMember> MemberRoleBuffer::GetMemberByUid(std::int32_t uid) const {
  std::lock_guard guard(mutex_);
  const auto found = memberAllDic_.find(uid);
  return found == memberAllDic_.end() ? nullptr : found->second;
}

std::shared_ptr<ChannelRole> MemberRoleBuffer::GetRoleByUid(std::int32_t uid) const {
  std::lock_guard guard(mutex_);
  const auto found = roleAllDic_.find(uid);
  return found == roleAllDic_.end() ? nullptr : found->second;
}

bool MemberRoleBuffer::SaveChannelMemberList(std::vector<std::shared_ptr<ChannelMember>> members) {
  std::lock_guard guard(mutex_);
  memberAndRoleDic_.memberList = std::move(members);
  indexMemberList();
  return true;
}

bool MemberRoleBuffer::SaveMemberRoleList(std::int32_t, std::vector<std::shared_ptr<ChannelRole>> roles) {
  std::lock_guard guard(mutex_);
  memberAndRoleDic_.roleList = std::move(roles);
  indexRoleList();
  return true;
}

bool MemberRoleBuffer::DeleteChannelRoles() {
  std::lock_guard guard(mutex_);
  memberAndRoleDic_.roleList.reset();
  roleListIndex_.clear();
  return true;
}

void MemberRoleBuffer::setStateOfGetUserList() {
  std::lock_guard guard(mutex_);
  state_ = 3;
}

std::int32_t MemberRoleBuffer::stateOfGetSubChannelMember() const {
  std::lock_guard guard(mutex_);
  return state_;
}

std::optional<MemberRoleBuffer::MemberAndRoleLists> MemberRoleBuffer::getMemberAndRoleWithSid(std::int32_t) const {
  std::lock_guard guard(mutex_);
  if (state_ == 0) return std::nullopt;
  return memberAndRoleDic_;
}

std::size_t MemberRoleBuffer::memberCount() const {
  std::lock_guard guard(mutex_);
  return memberAllDic_.size();
}

std::size_t MemberRoleBuffer::roleCount() const {
  std::lock_guard guard(mutex_);
  return roleAllDic_.size();
}

void MemberRoleBuffer::clearAllMemberAndRoleBufferForOverFlow() {
  std::lock_guard guard(mutex_);
  if (memberAllDic_.size() <= kLimit && roleAllDic_.size() <= kLimit) return;
  const auto ownUid = store_.ownUid();
  auto ownMember = GetMemberByUid(ownUid);
  auto ownRole = GetRoleByUid(ownUid);
  initMemberAndRoleBuffer();
  if (ownMember) memberAllDic_[ownUid] = ownMember;
  if (ownRole) roleAllDic_[ownUid] = ownRole;
}

void MemberRoleBuffer::clearMemberAndRoleNotInListForOverFlow() {
  std::size_t memberCount = 0, roleCount = 0;
  {
    std::lock_guard guard(mutex_);
    if (memberAllDic_.size() <= kLimit && roleAllDic_.size() <= kLimit) return;
    auto members = memberAndRoleDic_.memberList.value_or(std::vector<std::shared_ptr<ChannelMember>>{});
    Utils::logf(LogModule::kDatabase, LogLevel::kInfo, "clear role buffer with memberalldictsize:{}", members.size());
    if (auto own = GetMemberByUid(store_.ownUid())) members.push_back(own);
    std::vector<std::shared_ptr<ChannelRole>> roles;
    for (const auto& member : members) {
      if (auto role = GetRoleByUid(member->uid)) roles.push_back(role);
    }
    Utils::logf(LogModule::kDatabase, LogLevel::kInfo, "clear role buffer now memberalldictsize:{}  role list count:{}",
                members.size(), roles.size());
    memberAllDic_.clear();
    roleAllDic_.clear();
    for (const auto& member : members) memberAllDic_[member->uid] = member;
    for (const auto& role : roles) roleAllDic_[role->uid] = role;
    if (roleAllDic_.size() < roles.size()) {
      Utils::logf(LogModule::kDatabase, LogLevel::kInfo, "end clear role buffer now not equal on:{}  role list count:{}",
                  roles.size(), roleAllDic_.size());
      for (const auto& role : roles) {
        Utils::logf(LogModule::kDatabase, LogLevel::kInfo, "role list on:{}  rolename:{}", role->uid, role->roleAndSidDic.size());
      }
      for (const auto& [uid, role] : roleAllDic_) {
        Utils::logf(LogModule::kDatabase, LogLevel::kInfo, "role list on:{}  rolename:{}", uid, role->roleAndSidDic.size());
      }
    }
    Utils::logf(LogModule::kDatabase, LogLevel::kInfo, "end clear role buffer now memberalldictsize:{}  role list count: {}",
                memberAllDic_.size(), roleAllDic_.size());
    memberCount = memberAllDic_.size();
    roleCount = roleAllDic_.size();
  }
  Utils::logf(LogModule::kDatabase, LogLevel::kInfo, "end clear role buffer now memberalldictsize:{}  role list count:{}",
              memberCount, roleCount);
}

void MemberRoleBuffer::setMyRole(std::int32_t role, std::int32_t sid) {
  auto& port = store_.port();
  port.setAppAttr(fmt::format("uid_sid_role_{}_{}", store_.ownUid(), sid), Value(role));
  port.synchronize();
}

void MemberRoleBuffer::setUidMyRole(std::int32_t uid, const ChannelRole& role, std::int32_t sid) {
  if (uid != store_.ownUid()) return;
  auto& port = store_.port();
  setMyRole(port.getRealRoleNew(role, port.currentSid(), port.currentTopSid(), port.currentTopAsid()), sid);
}

void MemberRoleBuffer::addNewTextInPub(const TextInPubType& line) {
  store_.port().pubTextFromServer(line);
}

void MemberRoleBuffer::mediaServerCallback(bool, bool) {
  // Does nothing on purpose (see the header).
}

bool MemberRoleBuffer::UpdateChannelMemberRole(std::int32_t, const ChannelRole&) {
  // Does nothing on purpose: the buffer's records never change in place.
  return true;
}

}  // namespace zorva
