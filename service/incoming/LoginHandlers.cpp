// Login answers, kick events and the fetches after login.
#include <fmt/format.h>

#include <cstdio>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/requests/LinkRequests.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "service/incoming/IncomingResult.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva {

using incoming::kDrop;
using incoming::resultOf;

namespace {

constexpr std::int32_t kAbsoluteEpochOffset = 978307200;  // 1970 to 2001, in seconds
constexpr const char* kTooOldTitle = "手机Zorva";
constexpr const char* kTooOldMessage = "你的版本过低，请从App Store上更新最新版本";
constexpr const char* kTooOldButton = "确定";

std::vector<std::string> listOf(const google::protobuf::RepeatedPtrField<std::string>& items) {
  return {items.begin(), items.end()};
}

// Takes the next batch of at most `batch` ids; the list becomes none once it is used up.
std::vector<std::int32_t> takeBatch(std::optional<std::vector<std::int32_t>>& left, std::size_t batch) {
  if (!left) return {};
  std::vector<std::int32_t> out;
  if (left->size() <= batch) {
    out = std::move(*left);
    left.reset();
  } else {
    out.assign(left->begin(), left->begin() + static_cast<std::ptrdiff_t>(batch));
    left->erase(left->begin(), left->begin() + static_cast<std::ptrdiff_t>(batch));
  }
  return out;
}

}  // namespace

void ImReceivedPakHandler::measureLoginTime(bool proxyHalf) {
  onMain([this, proxyHalf] {
    auto& state = biz_.state;
    const auto elapsed = (static_cast<std::int64_t>(nowUnix()) - state.loginBeginTime) * 1000 - state.exchange_key_time;
    if (proxyHalf) {
      state.proxy_login_over = true;
      biz_.proxy_login_time = static_cast<std::int32_t>(elapsed);
    } else {
      state.im_login_over = true;
      biz_.im_login_time = static_cast<std::int32_t>(elapsed);
    }
  });
}

template <class Ack>
void ImReceivedPakHandler::storeLoginFacts(const Ack& ack) {
  auto info = DBMyInfo::ShareDBCenter();
  info->setUid(static_cast<std::int32_t>(ack.uid()));
  info->setCookie(ack.cookie());
  info->setCookieKeyver(ack.cookiekeyver());
  info->setClientIsp(static_cast<std::int32_t>(ack.clientisp()));
  info->setUrlList("imageDownloadUrlList", listOf(ack.imagedownloadurllist()));
  info->setUrlList("imageUploadUrlList", listOf(ack.imageuploadurllist()));
  info->setUrlList("voiceDownloadUrlList", listOf(ack.voicedownloadurllist()));
  info->setUrlList("voiceUploadUrlList", listOf(ack.voiceuploadurllist()));
  info->setUrlList("pictureDownloadUrlList", listOf(ack.picturedownloadurllist()));
  info->setUrlList("pictureUploadUrlList", listOf(ack.pictureuploadurllist()));
  info->setServerTime(static_cast<std::int32_t>(ack.servertime()));
  DBCenter::ShareDBCenter()->setOwnUid(static_cast<std::int32_t>(ack.uid()));
}

void ImReceivedPakHandler::openAccountStore() {
  std::string account;
  {
    std::lock_guard lock(fetchMutex_);
    account = loginAccount_;
  }
  if (account.empty()) return;  // a login this handler was not told of: the screens opened the store
  const auto file = DBCenter::AccountFileNameFor(account);
  if (!file || !DBCenter::ShareDBCenter()->InitAndCopyDBFile(DBCenter::kTemplateName, *file, true))
    Utils::log(LogModule::kLogin, LogLevel::kError, "cannot open the account database after login");
}

std::int32_t ImReceivedPakHandler::LoginAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.loginack();
  measureLoginTime(true);
  const std::int32_t result = resultOf(ack);
  onMain([this, result] { biz_.state.last_login_error = result; });
  data.emplace_back(ack);
  switch (result) {
    case 0:
      break;
    case 3: case 4: case 5: case 6: case 7: case 11: case 12:
      Utils::log(LogModule::kLogin, LogLevel::kInfo, "PasswdError or kick or ban or freeze, auto login set to false");
      onMain([this] { biz_.setAutoRelogin(false); });
      return result;
    case 10:
      onMain([this] { services_.app->showVersionTooOldAlert(kTooOldTitle, kTooOldMessage, kTooOldButton); });
      return result;
    default:
      Utils::logf(LogModule::kLogin, LogLevel::kInfo, "logined failed, result={}", result);
      return result;
  }
  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "logined success passport:{}", ack.passport());
  // The buddy list and the rest of what follows the answer are handled on this thread before the
  // login screen hears of the success: they go to the account's own store, not the one it leaves
  // (a guest's, or another account's).
  openAccountStore();
  storeLoginFacts(ack);
  const auto uid = static_cast<std::int32_t>(ack.uid());
  DBTUser own;
  own.uid = uid;
  if (!DBCenter::ShareDBCenter()->IsUserInDB(uid)) DBCenter::ShareDBCenter()->AddUser(own);
  onMain([this, passport = ack.passport()] {
    biz_.passportValue = passport;
    biz_.state.loginedSuccess = true;
    if (biz_.state.im_login_over && biz_.state.proxy_login_over)
      services_.app->loginInfo(biz_.state.exchange_key_time, biz_.proxy_login_time, biz_.im_login_time, 0,
                               biz_.getLoginType());
    biz_.colonyCard.clear();
    Utils::log(LogModule::kLogin, LogLevel::kInfo, "set activeAutoRelogin to true in LoginAck");
    biz_.setAutoRelogin(true);
  });
  biz_.QueryImUserByUid({uid});
  biz_.queryColonyProperty();
  biz_.queryClientConfig();
  biz_.queryUserChannel({});
  const bool push = DBCenter::ShareDBCenter()->isPushOpened();
  onMain([this, push] {
    if (push) services_.app->openPush(true);
    services_.app->stopBackgroundDaemon();
  });
  return result;
}

std::int32_t ImReceivedPakHandler::GuestLoginAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.guestloginack();
  measureLoginTime(true);
  Utils::log(LogModule::kService, LogLevel::kInfo, "Guest login ack received");
  data.emplace_back(ack);
  const std::int32_t result = resultOf(ack);
  if (result == 5) {
    onMain([this] { services_.app->showVersionTooOldAlert(kTooOldTitle, kTooOldMessage, kTooOldButton); });
  } else if (result == 0) {
    storeLoginFacts(ack);
    onMain([this, passport = ack.passport()] {
      biz_.passportValue = passport;
      biz_.state.loginedSuccess = true;
    });
    biz_.queryClientConfig();
    const auto uid = static_cast<std::int32_t>(ack.uid());
    if (!DBCenter::ShareDBCenter()->IsUserInDB(uid)) {
      DBTUser own;
      own.uid = uid;
      DBCenter::ShareDBCenter()->AddUser(own);
    }
    onMain([this] {
      biz_.setAutoRelogin(true);
      services_.app->stopBackgroundDaemon();
    });
  }
  return 0;
}

std::int32_t ImReceivedPakHandler::ImLoginAck(const pb::ZProto& envelope, BizDataArray&) {
  const auto& ack = envelope.imloginack();
  measureLoginTime(false);
  const std::int32_t result = resultOf(ack);
  if (result != 0) {
    Utils::logf(LogModule::kLogin, LogLevel::kInfo, "login IM server failed, result={}", result);
    onMain([this] { biz_.state.last_login_error = 15; });
    return result;
  }
  DBMyInfo::ShareDBCenter()->setImid(static_cast<std::int32_t>(ack.imid()));
  const auto uid = ownUid();
  onMain([this, uid] {
    if (!biz_.state.ignore_fetch_user_list) services_.app->uploadDeviceInfoWhenLogin(uid);
    if (biz_.state.im_login_over && biz_.state.proxy_login_over)
      services_.app->loginInfo(biz_.state.exchange_key_time, biz_.proxy_login_time, biz_.im_login_time, 0,
                               biz_.getLoginType());
    biz_.startHandleSendQueuTimer();
    if (services_.fetchMsgPicture) services_.fetchMsgPicture();
    NotificationCenter::defaultCenter().post("kLoginSuccessedNotification");
  });
  return 0;
}

std::int32_t ImReceivedPakHandler::MyInfoAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.myinfoack();
  const std::int32_t result = resultOf(ack);
  if (result != 0) return result;
  data.emplace_back(writeImUserDetailToDB(ack.mydetail()));
  return 0;
}

std::int32_t ImReceivedPakHandler::LoginEvent(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& event = envelope.loginevent();
  // Without a valid `event` the message reads its default, 1, and is handled as event 1.
  const std::int32_t code = static_cast<std::int32_t>(event.event());
  if (code == 3 || code == 4 || code == 5) {
    bool guest = false;
    onMain([this, &guest] { guest = biz_.state.is_guest; });
    if (guest) {
      Utils::log(LogModule::kLogin, LogLevel::kInfo, "kick/freeze/ban happened for guest, relogin now");
      // The kicked session is over although the network centre left the link up for the guest:
      // while it still counted as logged in, the relogin would refuse.
      onMain([this] {
        biz_.state.loginedSuccess = false;
        biz_.setAutoRelogin(true);
        biz_.relogin();
      });
      return kDrop;
    }
    onMain([this] { biz_.setAutoRelogin(false); });
    // Not acknowledged: the network centre's logout closed the link already, and an acknowledgement
    // handed on now would go nowhere.
    data.emplace_back(event);
    return code;
  }
  biz_.send(toProtobuf::toLoginEventAck());
  data.emplace_back(event);
  return code;
}

std::int32_t ImReceivedPakHandler::ImBuddyList(const pb::ZProto& envelope, BizDataArray&) {
  const auto& list = envelope.imbuddylist();
  bool guest = false;
  onMain([this, &guest] { guest = biz_.state.is_guest; });
  if (guest) {
    Utils::log(LogModule::kService, LogLevel::kInfo, "Buddy list received for guest, return");
    return 0;
  }
  const std::vector<std::int32_t> uids(list.uidlist().begin(), list.uidlist().end());
  onMain([this, uids] { biz_.buddyUIDs = uids; });
  auto store = DBCenter::ShareDBCenter();
  store->UpdateFriendList(uids);

  const auto me = ownUid();
  const std::string key = fmt::format("{}_loginSuccesed", me);
  std::int32_t last = 0;
  if (!store->ReadParamToInt(key, last)) last = 0;
  const std::int32_t now = nowUnix() - kAbsoluteEpochOffset;
  const bool planned = now - last > 86399;
  if (planned) {
    store->WriteParamInt(key, now);
  } else {
    Utils::log(LogModule::kLogin, LogLevel::kInfo, "Ignore get detail information since already get within 24 hours");
  }

  std::vector<std::int32_t> changed;
  // An unreadable table of changed users is not an empty one: only then is no remark asked for.
  bool changedReadable = true;
  const auto state = fetchState();
  if (planned && last != 0) {
    const auto read = store->GetDetailChangedUidArray();
    changedReadable = read.has_value();
    if (read) changed = *read;
    store->clearChangedUidArray();
  }
  if (planned && !state.fetchRemarkInfoOver) {
    if (last == 0) {
      biz_.QueryBuddyRemark();
    } else if (changedReadable) {
      // With no changed user noted the empty list goes out, which asks for every remark. Asking
      // for nothing would lose for good a remark the account changed on another device: the
      // service notes no user as changed for it, so the list would keep the old name.
      biz_.QuerySomeBuddyRemark(changed);
    } else {
      Utils::log(LogModule::kService, LogLevel::kError, "changed users unreadable, no remarks asked for");
    }
  }
  // Once this login's records and portraits have all arrived, a later buddy list asks for none of
  // them again; its friend groups and the buddies' presence are taken all the same. Stopping here
  // left the groups of the earlier list beside the friend table just rewritten from this one: the
  // buddy list shows buddies by group, so a buddy added since was shown nowhere and a removed one
  // stayed, and without a status request the new buddies read as offline.
  const bool fetchesOver = state.fetchAllBuddyUserInfoOver && state.fetchAllPortraitsInfoOver;

  if (planned && !fetchesOver) {
    std::vector<std::int32_t> ids = last != 0 ? changed : uids;
    if (last == 0) ids.push_back(me);
    {
      std::lock_guard lock(fetchMutex_);
      fetch_.leftUserinfo.reset();
      fetch_.leftPortraits.reset();
      if (!ids.empty()) {
        fetch_.leftUserinfo = ids;
        fetch_.leftPortraits = ids;
      }
    }
    if (!ids.empty()) {
      FetchLeftUserinfosAfterLogined();
      FetchLeftPortraitsAfterLogined();
    }
  }

  Utils::log(LogModule::kService, LogLevel::kInfo, "update group info");
  store->clearGroupInfo();
  for (const auto& group : list.grouplist())
    store->addGroupInfo(static_cast<std::int32_t>(group.fid()), group.remark(),
                        std::vector<std::int32_t>(group.uidlist().begin(), group.uidlist().end()));
  biz_.QueryImUserStatus({});
  return 0;
}

void ImReceivedPakHandler::FetchLeftUserinfosAfterLogined() {
  std::vector<std::int32_t> batch;
  {
    std::lock_guard lock(fetchMutex_);
    batch = takeBatch(fetch_.leftUserinfo, kFetchBatch);
  }
  if (batch.empty()) return;
  biz_.QueryImUserByUid(batch);
  Utils::consoleLog(fmt::format("QueryImUserByUid: uids num:{}", batch.size()));
}

void ImReceivedPakHandler::FetchLeftPortraitsAfterLogined() {
  Utils::log(LogModule::kService, LogLevel::kDebug, "FetchLeftPortraitsAfterLogined executed");
  std::vector<std::int32_t> batch;
  {
    std::lock_guard lock(fetchMutex_);
    batch = takeBatch(fetch_.leftPortraits, kFetchBatch);
  }
  if (batch.empty()) return;
  biz_.queryUserPortrait(batch);
  Utils::logf(LogModule::kService, LogLevel::kDebug, "queryUserPortrait: uids num:{}", batch.size());
}

}  // namespace zorva
