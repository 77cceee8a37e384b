#include "service/contacts/DBTUser_UI.h"

#include <algorithm>
#include <mutex>

#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "protocol/messages/buddy/Buddy.pb.h"
#include "protocol/messages/profile/Profile.pb.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva {
namespace {

constexpr std::int32_t kMyInfoAck = pb::ZProto_TypeMyInfoAck;
constexpr std::int32_t kImUserInfoAck = pb::ZProto_TypeImUserInfoAck;
constexpr std::int32_t kImUserDetailAck = pb::ZProto_TypeImUserDetailAck;
constexpr std::int32_t kImUserImidAck = pb::ZProto_TypeImUserImidAck;
constexpr std::int32_t kPortraitAck = pb::ZProto_TypeImUserPortrait1X1Ack;
constexpr std::int32_t kPicturesAck = pb::ZProto_TypeFriendUserPicturesAck;
constexpr std::int32_t kFriendUserInfoAck = pb::ZProto_TypeFriendUserInfoAck;

// Whether the bytes are a picture this client shows (PNG, JPEG or GIF).
bool decodesAsPicture(const std::string& bytes) {
  return bytes.starts_with("\x89PNG") || bytes.starts_with("\xFF\xD8\xFF") || bytes.starts_with("GIF8");
}

std::mutex& askersMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<std::weak_ptr<DBTUser_UI>>& askers() {
  static std::vector<std::weak_ptr<DBTUser_UI>> list;
  return list;
}

const DBTUser* userIn(const std::any& element) { return std::any_cast<DBTUser>(&element); }

}  // namespace

std::shared_ptr<DBTUser_UI> DBTUser_UI::getDBTUser_UI(DBTUser user, std::optional<std::string> iconImage, ImBiz& biz) {
  return std::make_shared<DBTUser_UI>(std::move(user), std::move(iconImage), biz);
}

DBTUser_UI::DBTUser_UI(DBTUser user, std::optional<std::string> icon, ImBiz& biz)
    : userInfo(std::move(user)), iconImage(std::move(icon)), biz_(biz), bizAlive_(biz.weak_from_this()),
      bizShared_(!bizAlive_.expired()) {}

DBTUser_UI::~DBTUser_UI() {
  // A core that was shared and has expired is being destroyed: its listeners go with it.
  if (!bizShared_ || !bizAlive_.expired()) biz_.removeListener(this);
  if (observingPortrait_) NotificationCenter::defaultCenter().removeObserver(this);
}

bool DBTUser_UI::loggedIn() const { return biz_.state.loginedSuccess; }

std::string DBTUser_UI::getDispName() const { return userInfo.remark.empty() ? userInfo.nickname : userInfo.remark; }

void DBTUser_UI::listen(std::initializer_list<std::int32_t> uris) { biz_.addProtocolListener(shared_from_this(), uris); }
void DBTUser_UI::stopListening(std::int32_t uri) { biz_.removeSomeListenProtocol(this, {uri}); }

void DBTUser_UI::reloadUser() {
  if (auto stored = DBCenter::ShareDBCenter()->GetUserByUid(uid())) userInfo = *stored;
}

void DBTUser_UI::startFetchUserInfo(const std::shared_ptr<DBTUser_UI_Delegate>& delegate, bool info, bool detail,
                                    bool portrait, bool refreshPortraitFile, bool photoAlbum, bool micStatusToo) {
  DBTUserUIRegistry::shared().addDelegate(delegate, uid());
  auto store = DBCenter::ShareDBCenter();
  store->clearChangedUserByUid(uid());
  if (micStatusToo && !micStatusFetched && !micStatusFetching && loggedIn()) {
    micStatusFetching = true;
    {
      std::lock_guard lock(askersMutex());
      askers().push_back(weak_from_this());
    }
    Utils::logf(LogModule::kService, LogLevel::kInfo, "Query Mic Status:{}", userInfo.nickname);
    biz_.getSocBiz()->queryMicStatus({uid()});
  }
  if (info && !infoFetched && !infoFetching && loggedIn()) {
    infoFetching = true;
    const auto myInfo = DBMyInfo::ShareDBCenter();
    if (myInfo && myInfo->uid() == uid()) {
      listen({kMyInfoAck});
      biz_.getMyInfo();
    } else {
      listen({kImUserInfoAck});
      Utils::logf(LogModule::kUserList, LogLevel::kDebug, "Start QueryImUserByUid uid:{}", uid());
      biz_.QueryImUserByUid({uid()});
    }
  }
  if (detail && !detailFetched && !detailFetching && loggedIn()) {
    listen({kImUserDetailAck, kImUserImidAck});
    detailFetching = true;
    biz_.QueryUserDetail(uid());
    biz_.queryUserImid({uid()});
    biz_.QuerySomeBuddyRemark({uid()});
  }
  if (portrait && !portraitFetched && !portraitFetching) {
    readDBTUser_UIIcon(false);
    if (!refreshPortraitFile) {
      readDBTUser_UIIcon(true);
    } else if (loggedIn()) {
      listen({kPortraitAck});
      portraitFetching = true;
      Utils::logf(LogModule::kUserList, LogLevel::kDebug, "Start queryUserPortrait uid:{} url:{}", uid(),
                  userInfo.portraitUrl);
      biz_.queryUserPortrait({uid()});
    }
  }
  if (photoAlbum && !photoAlbumFetched) {
    auto stored = store->GetPhotoAlbumByUid(uid());
    if (!stored.empty()) {
      photoAlbumArray = std::make_shared<std::vector<PhotoAlbumOnePicture>>(std::move(stored));
      Utils::logf(LogModule::kUserList, LogLevel::kDebug, "user photo album Read from DB uid:{} count:{}", uid(),
                  photoAlbumArray->size());
      callPhotoAlbumFetchedDelegate();
    }
    if (loggedIn()) {
      listen({kPicturesAck});
      Utils::logf(LogModule::kUserList, LogLevel::kDebug, "Trying to fetch user photo album uid:{}", uid());
      biz_.FriendUserPicturesReq({uid()});
    }
  }
}

void DBTUser_UI::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  if (uri == kPicturesAck) {
    onPhotoAlbum(result, data);
    return;
  }
  if (result == -1) {
    if (uri == kPortraitAck)
      Utils::log(LogModule::kUserList, LogLevel::kDebug, "ZProto_TypeImUserPortrait1X1Ack result=-1");
    return;
  }
  auto firstUser = [&]() -> const DBTUser* {
    for (const auto& element : data)
      if (const auto* user = userIn(element); user && user->uid == uid()) return user;
    return nullptr;
  };
  switch (uri) {
    case kMyInfoAck:
      reloadUser();
      stopListening(kMyInfoAck);
      infoFetched = true;
      checkIfAllDone();
      logReceived("ZProto_TypeMyInfoAck");
      callInfoFetchedDelegate();
      break;
    case kImUserInfoAck:
    case kImUserDetailAck: {
      const DBTUser* user = firstUser();
      if (!user) return;
      userInfo = *user;
      stopListening(uri);
      (uri == kImUserInfoAck ? infoFetched : detailFetched) = true;
      checkIfAllDone();
      logReceived(uri == kImUserInfoAck ? "ZProto_TypeImUserInfoAck" : "ZProto_TypeImUserDetailAck");
      if (uri == kImUserInfoAck) {
        callInfoFetchedDelegate();
      } else {
        callDetailFetchedDelegate();
      }
      break;
    }
    case kImUserImidAck:
      for (const auto& element : data) {
        const auto* pair = std::any_cast<pb::ImUserImidAck_UidImidPair>(&element);
        if (!pair || !pair->has_uid() || static_cast<std::int32_t>(pair->uid()) != uid() || !pair->has_imid()) continue;
        stopListening(kImUserImidAck);
        Utils::logf(LogModule::kUserList, LogLevel::kInfo, "ZProto_TypeImUserImidAck received uid:{} imid:{}", uid(),
                    pair->imid());
        reloadUser();
        callDetailFetchedDelegate();
        break;
      }
      break;
    case kPortraitAck:
      if (!firstUser()) return;
      Utils::logf(LogModule::kUserList, LogLevel::kDebug, "ZProto_TypeImUserPortrait1X1Ack received in DBTUser_UI: {}",
                  uid());
      reloadUser();
      readDBTUser_UIIcon(true);
      portraitFetched = true;
      checkIfAllDone();
      stopListening(kPortraitAck);
      break;
    default:
      break;
  }
}

void DBTUser_UI::logReceived(std::string_view answer) const {
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, "{} received uid:{} imid:{} birthday:{} nickname:{} signature:{}",
              answer, uid(), userInfo.imid, userInfo.birthday, userInfo.nickname, userInfo.signature);
}

void DBTUser_UI::onPhotoAlbum(std::int32_t result, const BizDataArray& data) {
  if (result != 0) {
    Utils::logf(LogModule::kUserList, LogLevel::kError, "ZProto_TypeFriendUserPicturesAck return not success {}", result);
    return;
  }
  const pb::FriendUserPicturesAck* ack = data.empty() ? nullptr : std::any_cast<pb::FriendUserPicturesAck>(&data[0]);
  if (!ack) {
    Utils::logf(LogModule::kUserList, LogLevel::kError,
                "ZProto_TypeFriendUserPicturesAck count ERROR:{} ignore this ack!!!!!!!!", data.size());
    return;
  }
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, "ZProto_TypeFriendUserPicturesAck count:{}", data.size());
  auto store = DBCenter::ShareDBCenter();
  const auto& invalid = ack->invaliduidlist();
  if (std::find(invalid.begin(), invalid.end(), static_cast<std::uint32_t>(uid())) != invalid.end()) {
    Utils::log(LogModule::kUserList, LogLevel::kDebug, "ZProto_TypeFriendUserPicturesAck User No Photo Album");
    photoAlbumArray = std::make_shared<std::vector<PhotoAlbumOnePicture>>();
    store->UpdatePhotoAlbumByUid(uid(), {});
    callPhotoAlbumFetchedDelegate();
    return;
  }
  const pb::FriendPictureInfo* info = nullptr;
  for (const auto& candidate : ack->infolist())
    if (static_cast<std::int32_t>(candidate.uid()) == uid()) {
      info = &candidate;
      break;
    }
  if (!info) return;
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "ZProto_TypeFriendUserPicturesAck User Photo Album Count {}",
              info->itemlist_size());
  if (!photoAlbumArray) photoAlbumArray = std::make_shared<std::vector<PhotoAlbumOnePicture>>();
  std::vector<PhotoAlbumOnePicture> items;
  for (const auto& item : info->itemlist()) items.push_back({item.pictureid(), item.verificationstatus()});
  store->UpdatePhotoAlbumByUid(uid(), items);
  photoAlbumArray->clear();
  for (const auto& item : items) {
    if (item.pictureId == 1) {
      Utils::log(LogModule::kUserList, LogLevel::kDebug, "ZProto_TypeFriendUserPicturesAck User Photo Album pictureid=1 bypass");
      continue;
    }
    const bool duplicate = std::any_of(photoAlbumArray->begin(), photoAlbumArray->end(),
                                       [&](const auto& kept) { return kept.pictureId == item.pictureId; });
    // A picture listed twice is shown once and the rest of the answer still read. Ending the whole
    // answer at the duplicate instead would drop the pictures after it, leave the album marked not
    // fetched with its listener kept, and never tell the screens that the album came: the profile's
    // album would stay half empty until the page is opened again.
    if (duplicate) {
      Utils::log(LogModule::kUserList, LogLevel::kError, "Duplicate picid in photo album array");
      continue;
    }
    photoAlbumArray->push_back(item);
  }
  reloadUser();
  stopListening(kPicturesAck);
  photoAlbumFetched = true;
  checkIfAllDone();
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, "ZProto_TypeFriendUserPicturesAck received uid:{} picture count:{}",
              uid(), photoAlbumArray->size());
  callPhotoAlbumFetchedDelegate();
}

void DBTUser_UI::portraitAddressChanged() {
  iconImage.reset();
  alreadyStartDownloadPortrait = false;
  portraitFetched = false;
}

void DBTUser_UI::readDBTUser_UIIcon(bool download) {
  if (userInfo.portraitUrl.empty()) return;
  auto path = Utils::getLocalImageFilePath(userInfo.portraitUrl);
  if (!path) return;
  if (files::exists(*path)) {
    auto bytes = files::read(*path);
    if (bytes && decodesAsPicture(*bytes)) {
      iconImage = std::move(*bytes);
      callPortraitFetchedDelegate();
    } else {
      iconImage.reset();
      Utils::logf(LogModule::kUserList, LogLevel::kError, "failed to decode image:{}", userInfo.portraitUrl);
      files::remove(*path);
    }
    return;
  }
  if (!download || alreadyStartDownloadPortrait) return;
  alreadyStartDownloadPortrait = true;
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, "Url Need to download uid:{} url:{}", uid(), userInfo.portraitUrl);
  std::weak_ptr<DBTUser_UI> weak = weak_from_this();
  observingPortrait_ = true;
  NotificationCenter::defaultCenter().addObserver(this, kPortraitAction, nullptr, [weak](const Notification& note) {
    if (auto self = weak.lock()) self->downloadPortraitFinished(note.userInfo);
  });
  NetworkTaskMgr2::shareNetworkTaskMgr().addDownloadImageTask(userInfo.portraitUrl, Value{{"key_user_id", uid()}},
                                                              kPortraitAction, false, nullptr);
}

void DBTUser_UI::downloadPortraitFinished(const Value& result) {
  if (!result.is_object() || !result.contains("key_user_id") || !result["key_user_id"].is_number_integer() ||
      result["key_user_id"].get<std::int64_t>() != uid())
    return;
  // The user's album pictures end under the same notification, with their index: a thumbnail that
  // arrives first is not the portrait, and the fetcher keeps waiting for the portrait's own end.
  if (result.contains("IMAGE_INDEX")) return;
  NotificationCenter::defaultCenter().removeObserver(this);
  observingPortrait_ = false;
  if (!result.contains("key_result") || result["key_result"] != "result_ok") return;
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, "Url downloaded in DBTUser_UI {}", userInfo.portraitUrl);
  auto path = Utils::getLocalImageFilePath(userInfo.portraitUrl);
  if (!path) return;
  auto bytes = files::read(*path);
  if (auto name = DBCenter::ShareDBCenter()->MD5IconName(userInfo.portraitUrl)) userInfo.portraitFile = name->string();
  if (bytes && decodesAsPicture(*bytes)) iconImage = std::move(*bytes);
  callPortraitFetchedDelegate();
}

void DBTUser_UI::micStatusAck(bool success, const std::vector<MicStatus>& list) {
  std::vector<std::shared_ptr<DBTUser_UI>> live;
  {
    std::lock_guard lock(askersMutex());
    std::erase_if(askers(), [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : askers())
      if (auto strong = weak.lock()) live.push_back(strong);
  }
  for (const auto& fetcher : live) fetcher->callMicStatusFetchedDelegate(success, list);
}

void DBTUser_UI::callMicStatusFetchedDelegate(bool success, const std::vector<MicStatus>& list) {
  if (!success || list.empty()) return;
  auto containers = DBTUserUIRegistry::shared().copy();
  Utils::logf(LogModule::kService, LogLevel::kInfo, "Query Mic Status callback array count:{} obj:{}", containers.size(),
              fmt::ptr(this));
  for (const auto& container : containers) {
    auto delegate = container.delegate.lock();
    if (!delegate || container.uid != uid()) continue;
    const MicStatus& first = list.front();
    if (first.peer != uid()) return;
    if (first.sid == 0) {
      Utils::logf(LogModule::kService, LogLevel::kInfo, "Query Mic Status ERROR:{} sid:{}", userInfo.nickname, first.sid);
      return;
    }
    Utils::logf(LogModule::kService, LogLevel::kInfo, "Query Mic Status fetched:{} sid:{} queue:{} obj:{}",
                userInfo.nickname, first.sid, first.micqueue, fmt::ptr(delegate.get()));
    micStatus = first;
    delegate->micStatusFetched(*this);
    micStatusFetched = true;
  }
}

void DBTUser_UI::callInfoFetchedDelegate() { callLater(Part::Info); }
void DBTUser_UI::callDetailFetchedDelegate() { callLater(Part::Detail); }
void DBTUser_UI::callPortraitFetchedDelegate() { callLater(Part::Portrait); }
void DBTUser_UI::callPhotoAlbumFetchedDelegate() { callLater(Part::PhotoAlbum); }

void DBTUser_UI::callLater(Part part) {
  std::weak_ptr<DBTUser_UI> weak = weak_from_this();
  biz_.mainLoop().post([weak, part] {
    if (auto self = weak.lock()) self->callDelegates(part);
  });
}

void DBTUser_UI::callDelegates(Part part) {
  for (const auto& container : DBTUserUIRegistry::shared().copy()) {
    auto delegate = container.delegate.lock();
    if (!delegate || container.uid != uid()) continue;
    switch (part) {
      case Part::Info: delegate->infoFetched(*this); break;
      case Part::Detail: delegate->detailFetched(*this); break;
      case Part::Portrait: delegate->portraitFetched(*this); break;
      case Part::PhotoAlbum: delegate->photoAlbumFetched(*this); break;
    }
  }
}

void DBTUser_UI::checkIfAllDone() {
  const bool done = (!infoFetching || infoFetched) && (!detailFetching || detailFetched) &&
                    (!portraitFetching || portraitFetched) && photoAlbumFetched;
  if (!done) return;
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, "All Job In DBTUser_UI done,removeListener uid:{}", uid());
  biz_.removeSomeListenProtocol(this, {kMyInfoAck, kImUserInfoAck, kImUserDetailAck, kPortraitAck, kPicturesAck,
                                       kFriendUserInfoAck});
}

}  // namespace zorva
