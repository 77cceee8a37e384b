#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/signals/Signal.h"
#include "service/contacts/DBTUser_UI.h"

namespace zorva {
class ImBiz;
}

namespace zorva::app {

// Emitted on every change of the login progress text; listeners read the new text on a later turn
// of the main loop.
class SignalLoginStatusTextChanged : public SignalKind<SignalLoginStatusTextChanged> {
  using SignalKind::SignalKind;
};

// The state the application delegate shares with every screen: the users shown in the interface
// by uid, the screens waiting for a user's information (the process-wide DBTUserUIRegistry), the
// login progress text with its signal, and the own profile's save. Main thread, except the
// delegate registration, which any thread may call.
class UserInfoRegistry {
 public:
  static constexpr const char* kSignatureTooLong = "签名超过20个汉字，请重新编辑再提交。";
  static constexpr const char* kNicknameTooLong = "昵称超过20个汉字，请重新编辑再提交。";
  static constexpr const char* kNotLoggedIn = "你未登录，请登录后再试";
  static constexpr std::size_t kMaxProfileText = 20;

  explicit UserInfoRegistry(ImBiz& biz);

  // ---- the users shown in the interface (emptied on every switch to the login screen)
  // The cache by uid, and the previous cache while the buddy list rebuilds it (none otherwise).
  using UserInfoDictionary = std::map<std::int32_t, std::shared_ptr<DBTUser_UI>>;
  const UserInfoDictionary& getUserInfoDictionary() const { return userInfoDictionary_; }
  void setUserInfoDictionary(UserInfoDictionary dictionary) { userInfoDictionary_ = std::move(dictionary); }
  const std::optional<UserInfoDictionary>& getOldUserInfoDictionary() const { return oldUserInfoDictionary_; }
  void setOldUserInfoDictionary(std::optional<UserInfoDictionary> dictionary) {
    oldUserInfoDictionary_ = std::move(dictionary);
  }
  std::shared_ptr<DBTUser_UI> getUserByUID(std::int32_t uid) const;
  void setUser(const std::shared_ptr<DBTUser_UI>& user);
  void resetUserInfoDictionary();
  void removeUser(std::int32_t uid) { userInfoDictionary_.erase(uid); }
  std::vector<std::shared_ptr<DBTUser_UI>> users() const;
  std::size_t userCount() const { return userInfoDictionary_.size(); }

  // ---- the screens waiting for users: one record per (screen, uid)
  void addDelegate(const std::shared_ptr<DBTUser_UI_Delegate>& delegate, std::int32_t uid);
  // Removes every record of the screen, logging the remaining count after each.
  void removeDelegate(const DBTUser_UI_Delegate* delegate);

  // ---- the login progress text
  const std::string& loginProgressStatusText() const { return loginProgressStatusText_; }
  // Stores the text and emits the signal, unless the text given is the stored one itself (an equal
  // text from elsewhere emits again).
  void setLoginProgressStatusText(const std::string& text);
  SignalLoginStatusTextChanged& signalLoginStatusTextChanged() { return signal_; }

  // ---- the own profile: refuses over-long texts and an offline client with a warning toast;
  // otherwise stores the record in the account database and sends it to the service. Returns
  // whether it was sent.
  bool uploadInfoToServer(const DBTUser_UI& user);
  // The service's answer to the last upload: a refusal puts the own row back as it was stored
  // before the upload (the core asks for the own information again after any answer); either way
  // the kept copy is dropped.
  void ownProfileAnswered(std::int32_t result);

 private:
  ImBiz& biz_;
  UserInfoDictionary userInfoDictionary_;
  std::optional<UserInfoDictionary> oldUserInfoDictionary_;
  std::string loginProgressStatusText_;
  std::optional<DBTUser> ownBeforeUpload_;
  SignalLoginStatusTextChanged signal_{"signalLoginStatusTextChanged"};
};

}  // namespace zorva::app
