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

std::shared_ptr<ChannelMember> MemberRoleBuffer::generateOneChannelMember(std::int32_t uid) {
  std::lock_guard guard(mutex_);
  auto& member = memberAllDic_[uid];
  if (!member) member = std::make_shared<ChannelMember>();
  return member;
}

std::shared_ptr<ChannelRole> MemberRoleBuffer::generateOneChannelRole(std::int32_t uid) {
  std::lock_guard guard(mutex_);
  auto& role = roleAllDic_[uid];
  if (!role) {
    role = std::make_shared<ChannelRole>();
    role->uid = uid;
  }
  return role;
}

namespace {

template <class Record>
void buildIndex(const std::optional<std::vector<std::shared_ptr<Record>>>& list,
                std::vector<std::pair<std::int32_t, std::size_t>>& index) {
  index.clear();
  if (!list) return;
  index.reserve(list->size());
  for (std::size_t at = 0; at < list->size(); ++at)
    if (const auto& listed = (*list)[at]) index.emplace_back(listed->uid, at);
  std::sort(index.begin(), index.end());
}

// Files a record's new version under its uid and in place of the old one in a list.
template <class Record>
void fileVersion(std::shared_ptr<Record> record, std::unordered_map<std::int32_t, std::shared_ptr<Record>>& all,
                 std::optional<std::vector<std::shared_ptr<Record>>>& list,
                 const std::vector<std::pair<std::int32_t, std::size_t>>& index) {
  if (list) {
    const auto uid = record->uid;
    auto at = std::lower_bound(index.begin(), index.end(), std::pair<std::int32_t, std::size_t>(uid, 0));
    for (; at != index.end() && at->first == uid; ++at) (*list)[at->second] = record;
  }
  all[record->uid] = std::move(record);
}

}  // namespace

void MemberRoleBuffer::indexMemberList() { buildIndex(memberAndRoleDic_.memberList, memberListIndex_); }

void MemberRoleBuffer::indexRoleList() { buildIndex(memberAndRoleDic_.roleList, roleListIndex_); }

void MemberRoleBuffer::putMember(std::shared_ptr<ChannelMember> member) {
  if (!member) return;
  std::lock_guard guard(mutex_);
  fileVersion(std::move(member), memberAllDic_, memberAndRoleDic_.memberList, memberListIndex_);
}

void MemberRoleBuffer::putRole(std::shared_ptr<ChannelRole> role) {
  if (!role) return;
  std::lock_guard guard(mutex_);
  fileVersion(std::move(role), roleAllDic_, memberAndRoleDic_.roleList, roleListIndex_);
}

void MemberRoleBuffer::putMembersAndRoles(const std::vector<std::shared_ptr<ChannelMember>>& members,
                                          const std::vector<std::shared_ptr<ChannelRole>>& roles) {
  std::lock_guard guard(mutex_);
  for (const auto& member : members)
    if (member) fileVersion(member, memberAllDic_, memberAndRoleDic_.memberList, memberListIndex_);
  for (const auto& role : roles)
    if (role) fileVersion(role, roleAllDic_, memberAndRoleDic_.roleList, roleListIndex_);
}

void MemberRoleBuffer::putMemberAndRoleLists(std::vector<std::shared_ptr<ChannelMember>> members,
                                             std::vector<std::shared_ptr<ChannelRole>> roles) {
  std::lock_guard guard(mutex_);
  for (const auto& member : members)
    if (member) memberAllDic_[member->uid] = member;
  for (const auto& role : roles)
    if (role) roleAllDic_[role->uid] = role;
  memberAndRoleDic_.memberList = std::move(members);
  memberAndRoleDic_.roleList = std::move(roles);
  indexMemberList();
  indexRoleList();
}

MemberRoleBuffer::Records MemberRoleBuffer::recordsOf(const std::vector<std::int32_t>& uids) const {
  Records records;
  records.members.reserve(uids.size());
  records.roles.reserve(uids.size());
  std::lock_guard guard(mutex_);
  for (const auto uid : uids) {
    const auto member = memberAllDic_.find(uid);
    records.members.push_back(member == memberAllDic_.end() ? nullptr : member->second);
    const auto role = roleAllDic_.find(uid);
    records.roles.push_back(role == roleAllDic_.end() ? nullptr : role->second);
  }
  return records;
}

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
        Utils::logf(LogModule::kDatabase, LogLevel::kInfo, "role list on:{}  rolename:{}", role->uid, role->roles.size());
      }
      for (const auto& [uid, role] : roleAllDic_) {
        Utils::logf(LogModule::kDatabase, LogLevel::kInfo, "role list on:{}  rolename:{}", uid, role->roles.size());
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
