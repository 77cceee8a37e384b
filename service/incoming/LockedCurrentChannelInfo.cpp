#include "service/incoming/LockedCurrentChannelInfo.h"

#include <algorithm>
#include <unordered_set>

namespace zorva {

std::int32_t LockedCurrentChannelInfo::topSid() const {
  std::lock_guard lock(mutex_);
  return topSid_;
}
void LockedCurrentChannelInfo::setTopSid(std::int32_t sid) {
  std::lock_guard lock(mutex_);
  topSid_ = sid;
}
std::int32_t LockedCurrentChannelInfo::topAsid() const {
  std::lock_guard lock(mutex_);
  return topAsid_;
}
void LockedCurrentChannelInfo::setTopAsid(std::int32_t asid) {
  std::lock_guard lock(mutex_);
  topAsid_ = asid;
}
std::int32_t LockedCurrentChannelInfo::currentSid() const {
  std::lock_guard lock(mutex_);
  return currentSid_;
}
void LockedCurrentChannelInfo::setCurrentSid(std::int32_t sid) {
  std::lock_guard lock(mutex_);
  currentSid_ = sid;
  ++currentSidChanges_;
}
std::int32_t LockedCurrentChannelInfo::asid() const {
  std::lock_guard lock(mutex_);
  return asid_;
}
void LockedCurrentChannelInfo::setAsid(std::int32_t asid) {
  std::lock_guard lock(mutex_);
  asid_ = asid;
}
std::uint32_t LockedCurrentChannelInfo::timestamp() const {
  std::lock_guard lock(mutex_);
  return timestamp_;
}
void LockedCurrentChannelInfo::setTimestamp(std::uint32_t stamp) {
  std::lock_guard lock(mutex_);
  timestamp_ = stamp;
}
void LockedCurrentChannelInfo::setMediaServer(const std::vector<pb::ServerInfo>& servers) {
  std::lock_guard lock(mutex_);
  servers_.assign(servers.begin(), servers.begin() + static_cast<std::ptrdiff_t>(std::min(servers.size(), kMaxMediaServers)));
}
void LockedCurrentChannelInfo::AddMediaServer(const std::vector<pb::ServerInfo>& servers) {
  std::lock_guard lock(mutex_);
  const auto room = kMaxMediaServers - std::min(servers_.size(), kMaxMediaServers);
  servers_.insert(servers_.end(), servers.begin(),
                  servers.begin() + static_cast<std::ptrdiff_t>(std::min(servers.size(), room)));
}
void LockedCurrentChannelInfo::RemoveMediaServer(const std::vector<pb::ServerInfo>& servers) {
  std::unordered_set<std::uint32_t> gone;
  gone.reserve(servers.size());
  for (const auto& server : servers) gone.insert(server.ipv4());
  std::lock_guard lock(mutex_);
  std::erase_if(servers_, [&](const pb::ServerInfo& kept) { return gone.contains(kept.ipv4()); });
}
void LockedCurrentChannelInfo::RenewMediaServer(const std::vector<pb::ServerInfo>& servers) { setMediaServer(servers); }
void LockedCurrentChannelInfo::addFlags(std::int32_t flags) {
  std::lock_guard lock(mutex_);
  flags_ |= flags;
}
std::vector<pb::ServerInfo> LockedCurrentChannelInfo::mediaServer() const {
  std::lock_guard lock(mutex_);
  return servers_;
}
std::int32_t LockedCurrentChannelInfo::flags() const {
  std::lock_guard lock(mutex_);
  return flags_;
}
int LockedCurrentChannelInfo::currentSidChanges() const {
  std::lock_guard lock(mutex_);
  return currentSidChanges_;
}
void LockedCurrentChannelInfo::Reset() {
  std::lock_guard lock(mutex_);
  topSid_ = topAsid_ = currentSid_ = asid_ = 0;
  timestamp_ = 0;
  flags_ = 0;
  servers_.clear();
}

}  // namespace zorva
