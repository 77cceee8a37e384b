#include "service/incoming/LockedCurrentChannelInfo.h"

#include <algorithm>

#include "foundation/logging/Log.h"

namespace zorva {
namespace {

void keepJoinAnswerServers(const char* change, const std::vector<pb::ServerInfo>& servers) {
  Utils::logf(LogModule::kChannel, LogLevel::kDebug, "media info notice: {} {} media servers, the join answer's stay", change,
              servers.size());
}

}  // namespace

std::int32_t LockedCurrentChannelInfo::topSid() const {
  std::lock_guard lock(mutex_);
  return topSid_;
}
void LockedCurrentChannelInfo::setTopSid(std::int32_t sid) {
  std::lock_guard lock(mutex_);
  topSid_ = sid;
}
// The top channel's short id as a field of its own; no answer sets it (the join answer's short number is asid).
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
// A media-info notice names proxies added, removed or renewed; the media opens only right after a
// join answer, with that answer's proxies, so the list stays the join answer's until the next one.
void LockedCurrentChannelInfo::AddMediaServer(const std::vector<pb::ServerInfo>& servers) {
  keepJoinAnswerServers("added", servers);
}
void LockedCurrentChannelInfo::RemoveMediaServer(const std::vector<pb::ServerInfo>& servers) {
  keepJoinAnswerServers("removed", servers);
}
void LockedCurrentChannelInfo::RenewMediaServer(const std::vector<pb::ServerInfo>& servers) {
  keepJoinAnswerServers("renewed", servers);
}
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
void LockedCurrentChannelInfo::Reset() {
  std::lock_guard lock(mutex_);
  topSid_ = topAsid_ = currentSid_ = asid_ = 0;
  timestamp_ = 0;
  flags_ = 0;
  servers_.clear();
}

}  // namespace zorva
