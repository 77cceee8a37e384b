#include "app/delegate/UserInfoRegistry.h"

#include "foundation/logging/Log.h"
#include "platform/Text.h"
#include "platform/ui/Toaster.h"
#include "protocol/envelope/requests/AccountRequests.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"

namespace zorva::app {

UserInfoRegistry::UserInfoRegistry(ImBiz& biz) : biz_(biz) {}

std::shared_ptr<DBTUser_UI> UserInfoRegistry::getUserByUID(std::int32_t uid) const {
  auto found = userInfoDictionary_.find(uid);
  return found == userInfoDictionary_.end() ? nullptr : found->second;
}

void UserInfoRegistry::setUser(const std::shared_ptr<DBTUser_UI>& user) {
  if (user) userInfoDictionary_[user->userInfo.uid] = user;
}

void UserInfoRegistry::resetUserInfoDictionary() { userInfoDictionary_.clear(); }

std::vector<std::shared_ptr<DBTUser_UI>> UserInfoRegistry::users() const {
  std::vector<std::shared_ptr<DBTUser_UI>> all;
  all.reserve(userInfoDictionary_.size());
  for (const auto& [uid, user] : userInfoDictionary_) all.push_back(user);
  return all;
}

void UserInfoRegistry::addDelegate(const std::shared_ptr<DBTUser_UI_Delegate>& delegate, std::int32_t uid) {
  DBTUserUIRegistry::shared().addDelegate(delegate, uid);
}

void UserInfoRegistry::removeDelegate(const DBTUser_UI_Delegate* delegate) {
  auto& registry = DBTUserUIRegistry::shared();
  std::size_t before = 0;
  for (const auto& container : registry.copy()) {
    if (container.delegate.lock().get() == delegate) ++before;
  }
  if (before == 0) return;
  registry.removeDelegate(delegate);
  std::size_t remaining = registry.copy().size() + before;
  for (std::size_t i = 0; i < before; ++i) {
    Utils::logf(LogModule::kUserList, LogLevel::kDebug, "Remove Delegate from DBTUser_UI count:{}", --remaining);
  }
}

void UserInfoRegistry::setLoginProgressStatusText(const std::string& text) {
  // Only the stored text handed back changes nothing: an equal text of a new attempt is news.
  if (&text == &loginProgressStatusText_) return;
  loginProgressStatusText_ = text;
  signal_.emit();
}

bool UserInfoRegistry::uploadInfoToServer(const DBTUser_UI& user) {
  const DBTUser& record = user.userInfo;
  if (text::utf16Length(record.signature) > kMaxProfileText) {
    ui::Toaster::showWarning(kSignatureTooLong);
    return false;
  }
  if (text::utf16Length(record.nickname) > kMaxProfileText) {
    ui::Toaster::showWarning(kNicknameTooLong);
    return false;
  }
  if (!biz_.state.loginedSuccess) {
    ui::Toaster::showWarning(kNotLoggedIn);
    return false;
  }
  if (auto store = DBCenter::ShareDBCenter()) {
    // Kept until the answer: a refused edit must not stay in the store.
    ownBeforeUpload_ = store->GetUserByUid(record.uid);
    store->UpdateUser(record);
  }
  biz_.updateMyInfo(ownProfileOf(record));
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "Call Update My Info,nickname:{} signature:{} gender:{} birthday:{}",
              record.nickname, record.signature, record.gender, record.birthday);
  return true;
}

void UserInfoRegistry::ownProfileAnswered(std::int32_t result) {
  auto before = std::move(ownBeforeUpload_);
  ownBeforeUpload_.reset();
  if (result == 0 || !before) return;
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "own profile update refused ({}): the stored row is put back", result);
  if (auto store = DBCenter::installed()) store->UpdateUser(*before);
}

}  // namespace zorva::app
