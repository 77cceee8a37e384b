#pragma once

// A buddy-list host that keeps everything itself: the cache in a hash map, the status text, a fixed
// login, no navigator unless given. For a list shown without an application delegate (pictures,
// benchmarks, tests) and as the application's fallback.

#include <unordered_map>

#include "im/buddy/BuddyListHost.h"

namespace zorva::im {

class MemoryBuddyListHost : public BuddyListHost {
 public:
  std::shared_ptr<DBTUser_UI> getUserByUID(std::int32_t uid) const override;
  // By uid.
  std::vector<std::shared_ptr<DBTUser_UI>> cachedUsers() const override;
  void putUser(const std::shared_ptr<DBTUser_UI>& user) override;
  void removeUser(std::int32_t uid) override { cache.erase(uid); }
  void replaceUsers(const std::vector<std::shared_ptr<DBTUser_UI>>& users) override;
  std::string loginProgressStatusText() const override { return status; }
  void setLoginProgressStatusText(const std::string& text) override { status = text; }
  std::string loginUserName() const override { return userName; }
  std::shared_ptr<DBTUser_UI> loginUser() const override { return me; }
  void setLoginUserInfo(const DBTUser& user) override;
  void saveLoggedInAccount() override {}
  // No core to log in: the request is counted.
  void startLogin() override { ++loginsStarted; }
  bool isTabViewOnTop() const override { return true; }
  SwitchViewPort* navigator() const override { return nav; }
  void showWarning(const std::string& /*text*/) override {}
  std::int32_t nowSeconds() const override;

  std::unordered_map<std::int32_t, std::shared_ptr<DBTUser_UI>> cache;
  std::string status;
  std::string userName;
  std::shared_ptr<DBTUser_UI> me;
  SwitchViewPort* nav = nullptr;
  int loginsStarted = 0;
};

}  // namespace zorva::im
