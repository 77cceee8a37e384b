#include "im/buddy/MemoryBuddyListHost.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/Clock.h"
#include "service/contacts/DBTUser_UI.h"

namespace zorva::im {

std::shared_ptr<DBTUser_UI> MemoryBuddyListHost::getUserByUID(std::int32_t uid) const {
  const auto found = cache.find(uid);
  return found == cache.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<DBTUser_UI>> MemoryBuddyListHost::cachedUsers() const {
  std::vector<std::pair<std::int32_t, std::shared_ptr<DBTUser_UI>>> byUid(cache.begin(), cache.end());
  std::sort(byUid.begin(), byUid.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<DBTUser_UI>> all;
  all.reserve(byUid.size());
  for (auto& [uid, user] : byUid) all.push_back(std::move(user));
  return all;
}

void MemoryBuddyListHost::putUser(const std::shared_ptr<DBTUser_UI>& user) {
  if (user) cache[user->userInfo.uid] = user;
}

void MemoryBuddyListHost::replaceUsers(const std::vector<std::shared_ptr<DBTUser_UI>>& users) {
  cache.clear();
  cache.reserve(users.size());
  for (const auto& user : users) putUser(user);
}

void MemoryBuddyListHost::setLoginUserInfo(const DBTUser& user) {
  if (me) me->userInfo = user;
}

std::int32_t MemoryBuddyListHost::nowSeconds() const {
  const auto now = Clock::system()->wallNow().time_since_epoch();
  return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace zorva::im
