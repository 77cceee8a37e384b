#pragma once

// What the buddy list needs of the application around it: the buddy cache every screen reads (the
// shown buddies by uid), the login state and its progress text, and the few screens it opens. The
// application implements it over its delegate; tests fake it. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "im/buddy/SectionInfo.h"

namespace zorva {

class DBTUser_UI;
class SwitchViewPort;

namespace im {

class BuddyListHost : public BuddyLookup {
 public:
  // ---- the buddy cache
  // Every cached buddy, in no particular order.
  virtual std::vector<std::shared_ptr<DBTUser_UI>> cachedUsers() const = 0;
  virtual void putUser(const std::shared_ptr<DBTUser_UI>& user) = 0;
  virtual void removeUser(std::int32_t uid) = 0;
  // Replaces the whole cache.
  virtual void replaceUsers(const std::vector<std::shared_ptr<DBTUser_UI>>& users) = 0;

  // ---- the login
  virtual std::string loginProgressStatusText() const = 0;
  virtual void setLoginProgressStatusText(const std::string& text) = 0;
  virtual std::string loginUserName() const = 0;
  virtual std::shared_ptr<DBTUser_UI> loginUser() const = 0;
  virtual void setLoginUserInfo(const DBTUser& user) = 0;
  // Starts the login of the account the application holds (or of the guest): automatic relogin
  // on, the progress text "正在登录...." on the list, then the core logs in.
  virtual void startLogin() = 0;
  // After a successful login: the account store keeps the name and password, the logged-in user
  // is read again from the account database.
  virtual void saveLoggedInAccount() = 0;
  // Whether the tab bar's view is the main window's top view (the list is on screen).
  virtual bool isTabViewOnTop() const = 0;
  // The navigation facade (null while none is published).
  virtual SwitchViewPort* navigator() const = 0;
  // A short warning toast.
  virtual void showWarning(const std::string& text) = 0;
  // "now" for the list: whole seconds since 1970.
  virtual std::int32_t nowSeconds() const = 0;
};

}  // namespace im
}  // namespace zorva
