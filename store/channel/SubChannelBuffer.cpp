#include "store/channel/SubChannelBuffer.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <fmt/format.h>

#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "store/DBCenter.h"
#include "store/channel/MemberRoleBuffer.h"
#include "store/channel/SubchannelCoding.h"

namespace zorva {
namespace {

std::optional<std::int32_t> keyNumber(const std::string& key) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
  if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return value;
}

// Each decoder answers none for anything that is not the expected shape, so a bad file reads as missing.
std::optional<std::map<std::int32_t, std::shared_ptr<DBTSubchannel>>> decodeRecords(const Value& root) {
  if (!root.is_object()) return std::nullopt;
  std::map<std::int32_t, std::shared_ptr<DBTSubchannel>> records;
  for (const auto& [key, item] : root.items()) {
    const auto sid = keyNumber(key);
    if (!sid || !item.is_object()) return std::nullopt;
    auto record = DBTSubchannel::initWithCoder(item);
    if (!record) return std::nullopt;
    records[*sid] = std::make_shared<DBTSubchannel>(std::move(*record));
  }
  return records;
}

std::optional<std::map<std::int32_t, SubChannelBuffer::Relation>> decodeRelation(const Value& root) {
  if (!root.is_object()) return std::nullopt;
  std::map<std::int32_t, SubChannelBuffer::Relation> relation;
  for (const auto& [key, item] : root.items()) {
    const auto pid = keyNumber(key);
    if (!pid || !item.is_object()) return std::nullopt;
    SubChannelBuffer::Relation entry;
    const Value sorts = item.value("sid", Value::object());
    const Value order = item.value("order", Value::array());
    if (!sorts.is_object() || !order.is_array()) return std::nullopt;
    for (const auto& [child, sort] : sorts.items()) {
      const auto sid = keyNumber(child);
      const auto number = int32OfValue(sort);
      if (!sid || !number) return std::nullopt;
      entry.sortOf[*sid] = *number;
    }
    for (const auto& sid : order) {
      const auto number = int32OfValue(sid);
      if (!number) return std::nullopt;
      entry.order.push_back(*number);
    }
    relation[*pid] = std::move(entry);
  }
  return relation;
}

std::optional<std::set<std::int32_t>> decodeSids(const Value& root) {
  if (!root.is_object()) return std::nullopt;
  std::set<std::int32_t> sids;
  for (const auto& [key, item] : root.items()) {
    const auto sid = keyNumber(key);
    if (!sid) return std::nullopt;
    sids.insert(*sid);
  }
  return sids;
}

}  // namespace

SubChannelBuffer::SubChannelBuffer(DBCenter& store, std::filesystem::path documents)
    : store_(store), documents_(std::move(documents)) {
  initAllBufferWhenNil();
}

void SubChannelBuffer::initBuffer() {
  removeBuffer();
  store_.members().initMemberAndRoleBuffer();
  initAllBufferWhenNil();
}

void SubChannelBuffer::removeBuffer() {
  std::lock_guard guard(mutex_);
  saveLocked();
  state_ = AllSubChannelsGetState_noValue;
  currTopSid_ = 0;
  store_.members().removeMemberAndRoleBuffer();
  subChDic_.reset();
  subChTempSet_.clear();
  currSubChannelSidDic_.reset();
  channelRelationDic_.reset();
  initAllBufferWhenNil();
}

void SubChannelBuffer::initAllBufferWhenNil() {
  std::lock_guard guard(mutex_);
  if (!subChDic_) subChDic_.emplace();
  if (!currSubChannelSidDic_) currSubChannelSidDic_.emplace();
  if (!channelRelationDic_) channelRelationDic_.emplace();
}

std::shared_ptr<DBTSubchannel> SubChannelBuffer::newSubchannel() {
  std::lock_guard guard(mutex_);
  auto record = std::make_shared<DBTSubchannel>();
  if (!subChDic_) subChTempSet_.insert(record);
  return record;
}

std::shared_ptr<DBTSubchannel> SubChannelBuffer::GetSubchannel(std::int32_t sid) const {
  std::lock_guard guard(mutex_);
  if (!subChDic_) return nullptr;
  const auto found = subChDic_->find(sid);
  return found == subChDic_->end() ? nullptr : found->second;
}

void SubChannelBuffer::setSubChannelToDic(const std::shared_ptr<DBTSubchannel>& record) {
  if (!record) return;
  std::lock_guard guard(mutex_);
  if (subChDic_) (*subChDic_)[record->sid] = record;
  subChTempSet_.erase(record);
}

void SubChannelBuffer::setSid(const std::shared_ptr<DBTSubchannel>& record, std::int32_t sid,
                              const std::function<void(DBTSubchannel&)>& fill) {
  if (!record) return;
  record->sid = sid;
  // The record is filled before it is filed, not after: once filed, the main thread may read it,
  // and a record still being filled under its eyes would show it half a record.
  if (fill) fill(*record);
  setSubChannelToDic(record);
}

bool SubChannelBuffer::updateSubchannel(std::int32_t sid, const std::function<void(DBTSubchannel&)>& change) {
  std::lock_guard guard(mutex_);
  auto record = GetSubchannel(sid);
  if (!record) return false;
  change(*record);
  return true;
}

std::shared_ptr<DBTSubchannel> SubChannelBuffer::replaceSubchannel(std::int32_t sid,
                                                                  const std::function<void(DBTSubchannel&)>& change) {
  std::lock_guard guard(mutex_);
  if (!subChDic_) return nullptr;
  const auto found = subChDic_->find(sid);
  if (found == subChDic_->end() || !found->second) return nullptr;
  auto copy = std::make_shared<DBTSubchannel>(*found->second);
  change(*copy);
  found->second = copy;
  return copy;
}

bool SubChannelBuffer::SaveSubchannel(const std::vector<std::shared_ptr<DBTSubchannel>>& records, std::int32_t) {
  std::lock_guard guard(mutex_);
  initAllBufferWhenNil();
  state_ = AllSubChannelsGetState_alreadyGetListFromServer;
  currSubChannelSidDic_->clear();
  for (const auto& record : records) {
    if (record) currSubChannelSidDic_->insert(record->sid);
  }
  std::erase_if(*subChDic_, [&](const auto& entry) { return !currSubChannelSidDic_->contains(entry.first); });
  return true;
}

bool SubChannelBuffer::UpdateSubchannel(const std::shared_ptr<DBTSubchannel>&) { return true; }

bool SubChannelBuffer::SaveSubchannel(const std::shared_ptr<DBTSubchannel>&) { return true; }

bool SubChannelBuffer::SaveSubchannel(const std::vector<std::shared_ptr<DBTSubchannel>>&) { return true; }

std::vector<std::int32_t> SubChannelBuffer::listedSids(bool onlyWithoutName) const {
  std::vector<std::int32_t> sids;
  if (!currSubChannelSidDic_) return sids;
  for (auto sid : *currSubChannelSidDic_) {
    const auto record = subChDic_ ? subChDic_->find(sid) : decltype(subChDic_->end()){};
    const bool buffered = subChDic_ && record != subChDic_->end();
    if (onlyWithoutName && buffered && record->second->title) continue;
    sids.push_back(buffered ? record->second->sid : 0);
  }
  return sids;
}

std::vector<std::int32_t> SubChannelBuffer::getNoNameSubChannel() const {
  std::lock_guard guard(mutex_);
  return listedSids(true);
}

std::vector<std::int32_t> SubChannelBuffer::getAllSubChannelNum() const {
  std::lock_guard guard(mutex_);
  return listedSids(false);
}

bool SubChannelBuffer::SaveSubchannelNames(const std::vector<std::int32_t>& answeredSids) {
  std::lock_guard guard(mutex_);
  // A sub-channel the answer named without a name is filed with an empty one: left without, the
  // relation would never be built and the screens would ask the service for names again and again.
  for (auto sid : answeredSids) {
    if (auto record = GetSubchannel(sid); record && !record->title) {
      replaceSubchannel(sid, [](DBTSubchannel& row) { row.title = std::string(); });
    }
  }
  if (state_ != AllSubChannelsGetState_alreadyGetListFromServer) return true;
  if (!listedSids(true).empty()) return true;
  addRelationOfChannel();
  state_ = AllSubChannelsGetState_alreadyGetAllNameFromServer;
  return true;
}

void SubChannelBuffer::addRelationOfChannel() {
  std::lock_guard guard(mutex_);
  currTopSid_ = store_.port().currentTopSid();
  initAllBufferWhenNil();
  channelRelationDic_->clear();
  for (const auto& [sid, record] : *subChDic_) {
    auto& entry = (*channelRelationDic_)[record->pid];
    entry.sortOf.try_emplace(record->sid, record->sort);
  }
  for (auto& relation : *channelRelationDic_) {
    auto& entry = relation.second;
    entry.order.clear();
    for (const auto& [sid, sort] : entry.sortOf) entry.order.push_back(sid);
    std::stable_sort(entry.order.begin(), entry.order.end(), [&entry](std::int32_t a, std::int32_t b) {
      const auto sa = entry.sortOf.at(a), sb = entry.sortOf.at(b);
      return sa != sb ? sa > sb : a < b;
    });
  }
}

std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> SubChannelBuffer::getSubChannelArray(std::int32_t parentSid) {
  std::lock_guard guard(mutex_);
  const Relation* entry = nullptr;
  if (channelRelationDic_) {
    const auto found = channelRelationDic_->find(parentSid);
    if (found != channelRelationDic_->end()) entry = &found->second;
  }
  const bool hasOrder = entry && !entry->order.empty();
  if (state_ == AllSubChannelsGetState_readFromDisk && !hasOrder) {
    state_ = AllSubChannelsGetState_noValue;
    deleteDiskLocked();
    store_.port().queryAllSubChannels();
    return std::nullopt;
  }
  std::vector<std::int32_t> sids;
  if (hasOrder) {
    sids = entry->order;
  } else if (entry) {
    for (const auto& [sid, sort] : entry->sortOf) sids.push_back(sid);
  }
  if (sids.empty()) return std::nullopt;
  std::vector<std::shared_ptr<DBTSubchannel>> records;
  for (auto sid : sids) {
    if (auto record = GetSubchannel(sid)) records.push_back(std::move(record));
  }
  return records;
}

bool SubChannelBuffer::isParentSubChannel(std::int32_t sid) const {
  std::lock_guard guard(mutex_);
  return channelRelationDic_ && channelRelationDic_->contains(sid);
}

std::int32_t SubChannelBuffer::getSubChannelGetState() const {
  std::lock_guard guard(mutex_);
  return state_;
}

void SubChannelBuffer::setNewStateToNoValue() {
  std::lock_guard guard(mutex_);
  state_ = AllSubChannelsGetState_noValue;
}

std::int32_t SubChannelBuffer::currTopSid() const {
  std::lock_guard guard(mutex_);
  return currTopSid_;
}

std::size_t SubChannelBuffer::pendingCount() const {
  std::lock_guard guard(mutex_);
  return subChTempSet_.size();
}

void SubChannelBuffer::saveSubChannelToDisk() {
  std::lock_guard guard(mutex_);
  saveLocked();
}

void SubChannelBuffer::saveLocked() {
  if (currTopSid_ == 0 || state_ != AllSubChannelsGetState_alreadyGetAllNameFromServer) return;
  if (!subChDic_ || !channelRelationDic_ || !currSubChannelSidDic_) return;
  files::createDirectories(folder());
  Value records = Value::object();
  for (const auto& [sid, record] : *subChDic_) records[std::to_string(sid)] = record->encodeWithCoder();
  Value relation = Value::object();
  for (const auto& [pid, entry] : *channelRelationDic_) {
    Value sorts = Value::object();
    for (const auto& [sid, sort] : entry.sortOf) sorts[std::to_string(sid)] = sort;
    relation[std::to_string(pid)] = Value{{"sid", sorts}, {"order", entry.order}};
  }
  Value sids = Value::object();
  for (auto sid : *currSubChannelSidDic_) sids[std::to_string(sid)] = nullptr;
  KeyedArchive::archiveRootObject(records, folder() / fmt::format("subChDic_{}.plist", currTopSid_));
  KeyedArchive::archiveRootObject(relation, folder() / fmt::format("channelRelationDic_{}.plist", currTopSid_));
  KeyedArchive::archiveRootObject(sids, folder() / fmt::format("currSubChannelSidDic_{}.plist", currTopSid_));
}

void SubChannelBuffer::deleteDiskBuffer() {
  std::lock_guard guard(mutex_);
  deleteDiskLocked();
}

void SubChannelBuffer::deleteDiskLocked() {
  if (currTopSid_ == 0) return;
  for (const char* name : {"subChDic_{}.plist", "channelRelationDic_{}.plist", "currSubChannelSidDic_{}.plist"}) {
    files::remove(folder() / fmt::format(fmt::runtime(name), currTopSid_));
  }
}

void SubChannelBuffer::readBufferFromDisk() {
  std::lock_guard guard(mutex_);
  const auto topSid = store_.port().currentTopSid();
  const auto recordsFile = folder() / fmt::format("subChDic_{}.plist", topSid);
  const auto relationFile = folder() / fmt::format("channelRelationDic_{}.plist", topSid);
  const auto sidsFile = folder() / fmt::format("currSubChannelSidDic_{}.plist", topSid);
  if (topSid > 0 && files::exists(recordsFile) && files::exists(relationFile) && files::exists(sidsFile)) {
    const auto recordsValue = KeyedArchive::unarchiveObjectWithFile(recordsFile);
    const auto relationValue = KeyedArchive::unarchiveObjectWithFile(relationFile);
    const auto sidsValue = KeyedArchive::unarchiveObjectWithFile(sidsFile);
    auto records = recordsValue ? decodeRecords(*recordsValue) : std::nullopt;
    auto relation = relationValue ? decodeRelation(*relationValue) : std::nullopt;
    auto sids = sidsValue ? decodeSids(*sidsValue) : std::nullopt;
    if (records && relation && sids) {
      subChDic_ = std::move(records);
      channelRelationDic_ = std::move(relation);
      currSubChannelSidDic_ = std::move(sids);
      state_ = AllSubChannelsGetState_readFromDisk;
    } else {
      subChDic_.reset();
      channelRelationDic_.reset();
      currSubChannelSidDic_.reset();
    }
  }
  initAllBufferWhenNil();
}

void SubChannelBuffer::queryChannelOnlineCount(std::int32_t sid) { store_.port().queryChannelOnlineCount(sid); }

std::int32_t SubChannelBuffer::onlineCount(std::int32_t sid) const {
  const auto value = store_.port().getAttr(onlineCountKey(sid));
  return value && value->is_number() ? value->get<std::int32_t>() : 0;
}

void SubChannelBuffer::cleanOnLineCountOfSid(std::int32_t sid) {
  std::lock_guard guard(mutex_);
  if (!channelRelationDic_) return;
  const auto entry = channelRelationDic_->find(sid);
  if (entry == channelRelationDic_->end()) return;
  for (const auto& [child, sort] : entry->second.sortOf) {
    store_.port().setAttr(onlineCountKey(child), Value(0));
    const auto grand = channelRelationDic_->find(child);
    if (grand == channelRelationDic_->end()) continue;
    for (const auto& [grandChild, grandSort] : grand->second.sortOf) store_.port().setAttr(onlineCountKey(grandChild), Value(0));
  }
}

std::int32_t SubChannelBuffer::getMySubChannelOnLineCount(std::int32_t sid) const {
  std::lock_guard guard(mutex_);
  if (sid == store_.port().currentTopSid()) return onlineCount(sid);
  const auto entry = channelRelationDic_ ? channelRelationDic_->find(sid) : decltype(channelRelationDic_->end()){};
  if (!channelRelationDic_ || entry == channelRelationDic_->end() || entry->second.sortOf.empty()) return onlineCount(sid);
  std::int32_t total = onlineCount(sid);
  for (const auto& [child, sort] : entry->second.sortOf) total += onlineCount(child);
  return total;
}

}  // namespace zorva
