#include "service/incoming/BizClient.h"

#include <mutex>

#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/net/Reachability.h"
#include "foundation/transfer/TaskInfo.h"
#include "platform/Text.h"
#include "protocol/envelope/requests/AccountRequests.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/IncomingServices.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva {

namespace {

constexpr const char* kPortraitAction = "kDownloadUserPortraitNotification";
constexpr const char* kGalleryAction = "kUploadGalleryNotification";
constexpr const char* kUploadRecordAction = "kUploadRecordNotification";
constexpr const char* kQueryAction = "kQueryNotification";
constexpr const char* kSignatureTooLong = "签名超过20个汉字，请重新编辑再提交。";
constexpr const char* kNicknameTooLong = "昵称超过20个汉字，请重新编辑再提交。";

std::mutex sharedMutex;
std::shared_ptr<BizClient> sharedClient;

// Hands the work to the upload delegate installed at the time of the call.
class InstalledUploads : public ForwardingUploads {
 protected:
  std::shared_ptr<UploadRecordDelegatePort> target() const override { return UploadRecordDelegatePort::installed(); }
};

template <class T>
const T* first(const BizDataArray& data) {
  return data.empty() ? nullptr : std::any_cast<T>(&data.front());
}

std::optional<std::int32_t> intOf(const Value& values, const char* key) {
  if (!values.is_object() || !values.contains(key)) return std::nullopt;
  const auto& value = values.at(key);
  if (value.is_number_integer()) return value.get<std::int32_t>();
  return std::nullopt;
}

std::string textOf(const Value& values, const char* key) {
  if (!values.is_object() || !values.contains(key) || !values.at(key).is_string()) return {};
  return values.at(key).get<std::string>();
}

// The entry and exit lines of an operation or a handler, for following the profile screens' traffic.
class Traced {
 public:
  explicit Traced(const char* name) : name_(name) {
    Utils::logf(LogModule::kBizClient, LogLevel::kDebug, "BizClient {} Enter:", name_);
  }
  ~Traced() { Utils::logf(LogModule::kBizClient, LogLevel::kDebug, "BizClient {} Exit:", name_); }
  Traced(const Traced&) = delete;
  Traced& operator=(const Traced&) = delete;

 private:
  const char* name_;
};

void traceUid(std::int32_t uid) { Utils::logf(LogModule::kBizClient, LogLevel::kDebug, "uid: {}", uid); }
void traceResult(std::int32_t result) { Utils::logf(LogModule::kBizClient, LogLevel::kDebug, "result: {}", result); }

}  // namespace

BizClientPorts::BizClientPorts()
    : transfer(std::make_shared<NetworkTaskTransferPort>()),
      audio(std::make_shared<NoAudioMgr>()),
      alert(std::make_shared<LoggedWarnings>()),
      app(std::make_shared<DetachedAppDelegate>()),
      uploads(std::make_shared<InstalledUploads>()) {}

BizClient::BizClient(ImBiz& biz, BizClientPorts ports) : biz_(biz), ports_(std::move(ports)) {
  addProtoHandler(39, &BizClient::onQuitSessionAck);
  addProtoHandler(18, &BizClient::onJoinSessionAck);
  addProtoHandler(10, &BizClient::onMyInfoAck);
  addProtoHandler(185, &BizClient::onPortrait1x1Ack);
  addProtoHandler(179, &BizClient::onFriendUserPicturesAck);
  addProtoHandler(90, &BizClient::onUpdateMyInfoAck);
  addProtoHandler(55, &BizClient::onImUserInfoAck);
  addProtoHandler(85, &BizClient::onImUserImidAck);
  addProtoHandler(94, &BizClient::onImUserDetailAck);
  addProtoHandler(8, &BizClient::onLoginAck);
  addProtoHandler(51, &BizClient::onImLoginAck);
  addProtoHandler(242, &BizClient::onConfigAck);
  addProtoHandler(181, &BizClient::onFriendRemoveMyPictureAck);
  addProtoHandler(88, &BizClient::onImUpdateRemarkAck);
  addProtoHandler(187, &BizClient::onImUpdateMyPortrait1X1Ack);
  addProtoHandler(138, &BizClient::onChangePasswordAck);
  addProtoHandler(140, &BizClient::onRegisterAck);
  addProtoHandler(196, &BizClient::onGetBindMobileAck);
}

BizClient::~BizClient() {
  NotificationCenter::defaultCenter().removeObserver(this);
  // Deliveries already queued still run: they hold their connections.
  QSigSlot::ReleaseSlots(&signalUpdateMyInfoAck);
  QSigSlot::ReleaseSlots(&signalImUserInfoAck);
  QSigSlot::ReleaseSlots(&signalImUserImidAck);
  QSigSlot::ReleaseSlots(&signalUploadGalleryImageFinished);
  QSigSlot::ReleaseSlots(&signalImUserDetailAck);
  QSigSlot::ReleaseSlots(&signalLoginAck);
  QSigSlot::ReleaseSlots(&signalImLoginAck);
  QSigSlot::ReleaseSlots(&signalRemoveMyPictureAck);
  QSigSlot::ReleaseSlots(&signalUpdateRemarkAck);
  QSigSlot::ReleaseSlots(&signalUpdatePortrait1X1Ack);
  QSigSlot::ReleaseSlots(&signalChangePwdAck);
  QSigSlot::ReleaseSlots(&signalRegisterAck);
  QSigSlot::ReleaseSlots(&signalGetBindMobileAck);
}

std::shared_ptr<BizClient> BizClient::sharedInstance() {
  std::lock_guard lock(sharedMutex);
  if (!sharedClient) {
    sharedClient = std::make_shared<BizClient>(*ImBiz::shareImBiz());
    sharedClient->start();
  }
  return sharedClient;
}

std::shared_ptr<BizClient> BizClient::sharedIfMade() {
  std::lock_guard lock(sharedMutex);
  return sharedClient;
}

void BizClient::setShared(std::shared_ptr<BizClient> client) {
  std::lock_guard lock(sharedMutex);
  sharedClient = std::move(client);
}

void BizClient::addProtoHandler(std::int32_t uri, Handler handler) { protoHandlers_[uri] = handler; }

void BizClient::start() {
  if (started_) return;
  started_ = true;
  biz_.addProtocolListener(shared_from_this(), {39, 18, 10, 185, 179, 90, 55, 85, 94, 8, 51, 242, 181, 88, 187,
                                                138, 140, 196});
  auto weak = weak_from_this();
  auto& center = NotificationCenter::defaultCenter();
  center.addObserver(this, kPortraitAction, nullptr, [weak](const Notification& note) {
    if (auto self = weak.lock()) self->downloadPortraitFinished(note.userInfo);
  });
  center.addObserver(this, kUploadRecordAction, nullptr, [weak](const Notification& note) {
    if (auto self = weak.lock()) self->uploadRecordChunkFinished(note);
  });
  center.addObserver(this, kGalleryAction, nullptr, [weak](const Notification& note) {
    if (auto self = weak.lock()) self->uploadGalleryImageFinished(note.userInfo);
  });
  center.addObserver(this, kQueryAction, nullptr, [weak](const Notification& note) {
    if (auto self = weak.lock()) self->queryFinished(note.userInfo);
  });
  center.addObserver(this, kNetworkReachabilityChangedNotification, nullptr, [weak](const Notification& note) {
    if (auto self = weak.lock()) self->reachabilityChanged(note);
  });
}

// ---- recording uploads, handed to the upload delegate unchanged

bool BizClient::uploadChannelRecord(const std::string& path) { return ports_.uploads->uploadChannelRecord(path); }
float BizClient::uploadRecordProgress(const std::string& path) const {
  return ports_.uploads->queryUPloadFileProgress(path);
}
std::int32_t BizClient::queryUploadStatus(const std::string& path) const {
  return ports_.uploads->queryUploadStatus(path);
}
std::uint32_t BizClient::queryUploadFailCount() const { return ports_.uploads->queryUploadFailCount(); }
std::uint32_t BizClient::queryUploadingCount() const { return ports_.uploads->queryUploadingCount(); }
void BizClient::continueUpload(const std::string& fileName) { ports_.uploads->continueUpload(fileName); }

void BizClient::queryFinished(const Value& task) {
  const std::string operation = textOf(task, "mOperation");
  if (operation == kQueryOperationProgress) {
    ports_.uploads->queryUploadFileProgressFinished(task);
  } else if (operation == kQueryOperationSave) {
    ports_.uploads->querySaveUploadFileFinished(task);
  }
}

void BizClient::uploadRecordChunkFinished(const Notification& note) { ports_.uploads->uploadRecordChunkFinished(note.userInfo); }

void BizClient::reachabilityChanged(const Notification& note) {
  // The status is read from the reachability that reports the change.
  const auto* reachability = static_cast<const Reachability*>(note.sender);
  if (reachability != nullptr) ports_.uploads->reachabilityChanged(reachability->currentReachabilityStatus());
}

void BizClient::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  const auto found = protoHandlers_.find(uri);
  if (found != protoHandlers_.end()) (this->*found->second)(result, data);
}

// ---- operations

void BizClient::queryPortraitUrl(std::int32_t uid) {
  Traced trace("queryPortraitUrl");
  traceUid(uid);
  if (uid != 0) biz_.queryUserPortrait({uid});
}
void BizClient::queryFriendUserPicturesWithUid(std::int32_t uid) {
  Traced trace("queryFriendUserPicturesWithUid");
  traceUid(uid);
  if (uid != 0) biz_.FriendUserPicturesReq({uid});
}
void BizClient::queryImUserInfo(std::int32_t uid) {
  Traced trace("queryImUserInfo");
  traceUid(uid);
  if (uid != 0) biz_.QueryImUserByUid({uid});
}
void BizClient::queryImid(std::int32_t uid) {
  Traced trace("queryImid");
  traceUid(uid);
  if (uid != 0) biz_.queryUserImid({uid});
}
void BizClient::queryImUserDetail(std::int32_t uid) {
  Traced trace("queryImUserDetail");
  traceUid(uid);
  if (uid != 0) biz_.QueryUserDetail(uid);
}

void BizClient::downloadPortraitWithUid(std::int32_t uid, const std::string& url) {
  Traced trace("downloadPortraitWithUid");
  traceUid(uid);
  if (url.empty()) return;
  ports_.transfer->addDownloadImageTask(url, Value{{"key_user_id", uid}, {"key_url", url}}, kPortraitAction, false);
}

void BizClient::downloadSmallPhotoWithUid(std::int32_t uid, std::int32_t pictureId, std::int32_t albumIndex) {
  Traced trace("downloadSmallPhotoWithUid");
  traceUid(uid);
  ports_.transfer->addDownloadAlbumTask(uid, pictureId, "small",
                                        Value{{"key_user_id", uid}, {"IMAGE_INDEX", albumIndex + kAlbumIndexOffset}},
                                        kPortraitAction);
}

void BizClient::uploadGalleryImage(const std::string& fullFilePath, const std::string& origFilePath,
                                   std::int32_t picId) {
  Traced trace("uploadGalleryImage");
  Utils::logf(LogModule::kBizClient, LogLevel::kDebug, "picId: {}", picId);
  ports_.transfer->addUploadGalleryImageTask(fullFilePath, origFilePath, picId);
}

void BizClient::updateMyInfo(const std::optional<DBTUser>& user) {
  Utils::log(LogModule::kBizClient, LogLevel::kDebug, "BizClient updateMyInfo Enter:");
  if (user) {
    if (const auto stored = DBCenter::ShareDBCenter()->GetUserByUid(user->uid)) {
      if (user->signature != stored->signature && text::utf16Length(user->signature) > kMaxNameUnits) {
        ports_.alert->showWarning(kSignatureTooLong);
        Utils::log(LogModule::kBizClient, LogLevel::kDebug, "BizClient updateMyInfo Exit 0:");
        return;
      }
      if (user->nickname != stored->nickname && text::utf16Length(user->nickname) > kMaxNameUnits) {
        ports_.alert->showWarning(kNicknameTooLong);
        Utils::log(LogModule::kBizClient, LogLevel::kDebug, "BizClient updateMyInfo Exit 1:");
        return;
      }
    }
  }
  myInfo_ = user;
  if (myInfo_) biz_.updateMyInfo(ownProfileOf(*myInfo_));
  Utils::log(LogModule::kBizClient, LogLevel::kDebug, "BizClient updateMyInfo Exit:");
}

void BizClient::updateRemark(std::int32_t uid, const std::string& remark) {
  biz_.updateRemark(uid, remark);
  auto store = DBCenter::ShareDBCenter();
  if (auto user = store->GetUserByUid(uid)) {
    user->remark = remark;
    store->UpdateUser(*user);
  }
}

// ---- finished transfers

void BizClient::downloadPortraitFinished(const Value& values) {
  const auto uid = intOf(values, "key_user_id");
  if (!uid) return;
  const bool ok = textOf(values, "key_result") == "result_ok";
  const std::string url = textOf(values, "key_url");
  if (values.is_object() && values.contains("key_url")) {
    const auto path = url.empty() ? std::nullopt : Utils::getLocalImageFilePath(url);
    // The row names the address's local copy whatever the outcome (its readers look for the file
    // before they draw it); only a picture that arrived becomes the own icon.
    if (path) {
      auto store = DBCenter::ShareDBCenter();
      if (auto user = store->GetUserByUid(*uid)) {
        user->portraitFile = path->string();
        store->UpdateUser(*user);
      }
      if (ok && *uid == loginUid_) ports_.app->setLoginUserIcon(path->string());
    }
    signalPortraitDownloaded.emit(ok && path.has_value(), *uid);
    return;
  }
  const auto index = intOf(values, "IMAGE_INDEX");
  if (index && *index > kAlbumIndexOffset - 1) signalSmallPhotoDownloaded.emit(ok, *uid, *index - kAlbumIndexOffset);
}

void BizClient::uploadGalleryImageFinished(const Value& values) {
  const auto picId = intOf(values, "picId");
  if (!picId) return;
  // A failed upload is reported but not recorded in the album.
  if (textOf(values, "key_result") == "result_ok")
    DBCenter::ShareDBCenter()->SaveOrUpdatePhotoAlbum(DBMyInfo::ShareDBCenter()->uid(), *picId, 0);
  emit_signalUploadGalleryImageFinishedWithPicId(*picId);
}

// ---- answers

void BizClient::onLoginAck(std::int32_t result, const BizDataArray& data) {
  Traced trace("onLoginAck");
  traceResult(result);
  const auto* ack = first<pb::LoginAck>(data);
  if (!ack) return;
  loginUid_ = static_cast<std::int32_t>(ack->uid());
  queryPortraitUrl(loginUid_);
  emit_signalLoginAckWithAck(*ack);
}

void BizClient::onMyInfoAck(std::int32_t result, const BizDataArray& data) {
  Traced trace("onMyInfoAck");
  traceResult(result);
  if (const auto* user = first<DBTUser>(data)) signalMyInfoAck.emit(result, *user);
}

void BizClient::onJoinSessionAck(std::int32_t result, const BizDataArray& data) {
  Traced trace("onJoinSessionAck");
  traceResult(result);
  // The studio records only in a channel the user really joined.
  if (data.empty() || result != 0) return;
  const auto status = ports_.audio->switchPrerecordOn(true);
  Utils::logf(LogModule::kBizClient, LogLevel::kDebug, "switchPrerecordOn {}", status);
}

void BizClient::onQuitSessionAck(std::int32_t result, const BizDataArray&) {
  Traced trace("onQuitSessionAck");
  traceResult(result);
  const auto status = ports_.audio->switchPrerecordOn(false);
  Utils::logf(LogModule::kBizClient, LogLevel::kDebug, "switchPrerecordOn {}", status);
}

void BizClient::onImLoginAck(std::int32_t result, const BizDataArray&) {
  Traced trace("onImLoginAck");
  traceResult(result);
  emit_signalImLoginAckWithResult(result);
}

void BizClient::onImUserInfoAck(std::int32_t result, const BizDataArray& data) {
  Traced trace("onImUserInfoAck");
  traceResult(result);
  if (const auto* user = first<DBTUser>(data)) emit_signalImUserInfoAckWithResult(result, user->uid);
}

void BizClient::onImUserImidAck(std::int32_t result, const BizDataArray& data) {
  Traced trace("onImUserImidAck");
  traceResult(result);
  for (const auto& element : data)
    if (const auto* pair = std::any_cast<pb::ImUserImidAck_UidImidPair>(&element))
      Utils::logf(LogModule::kBizClient, LogLevel::kDebug, "uid: {} imid: {}", pair->uid(), pair->imid());
  emit_signalImUserImidAck();
}

void BizClient::onImUpdateRemarkAck(std::int32_t, const BizDataArray& data) {
  if (const auto* note = first<ImUserNotification>(data)) emit_signalUpdateRemarkAckWithUid(note->uid);
}

void BizClient::onUpdateMyInfoAck(std::int32_t result, const BizDataArray&) {
  Traced trace("onUpdateMyInfoAck");
  traceResult(result);
  if (!myInfo_) return;
  // An update the service refused is not recorded as the own information.
  if (result == 0) DBCenter::ShareDBCenter()->UpdateUser(*myInfo_);
  emit_signalUpdateMyInfoAckWithResult(result);
}

void BizClient::onImUserDetailAck(std::int32_t result, const BizDataArray& data) {
  Traced trace("onImUserDetailAck");
  traceResult(result);
  if (const auto* user = first<DBTUser>(data)) emit_signalImUserDetailAckWithResult(result, user->uid);
}

void BizClient::onChangePasswordAck(std::int32_t result, const BizDataArray&) { emit_signalChangePwdAckWithResult(result); }

void BizClient::onRegisterAck(std::int32_t, const BizDataArray& data) {
  if (const auto* ack = first<pb::RegisterAck>(data)) emit_signalRegisterAckWithAck(*ack);
}

void BizClient::onFriendUserPicturesAck(std::int32_t result, const BizDataArray& data) {
  Traced trace("onFriendUserPicturesAck");
  traceResult(result);
  const auto* ack = first<pb::FriendUserPicturesAck>(data);
  if (!ack) return;
  for (const auto& info : ack->infolist())
    Utils::logf(LogModule::kBizClient, LogLevel::kDebug, "uid: {} pictures: {}", info.uid(), info.itemlist_size());
  Utils::logf(LogModule::kBizClient, LogLevel::kDebug, "invalid uids: {}", ack->invaliduidlist_size());
  signalFriendUserPicturesAck.emit(result, *ack);
}

void BizClient::onFriendRemoveMyPictureAck(std::int32_t, const BizDataArray& data) {
  if (const auto* picture = first<std::int32_t>(data)) emit_signalRemoveMyPictureAckWithPicId(*picture);
}

void BizClient::onPortrait1x1Ack(std::int32_t result, const BizDataArray& data) {
  Traced trace("onPortrait1x1Ack");
  traceResult(result);
  for (const auto& element : data) {
    const auto* user = std::any_cast<DBTUser>(&element);
    if (!user) continue;
    Utils::logf(LogModule::kBizClient, LogLevel::kDebug, "portrait1x1 ack for uid: {}", user->uid);
    if (user->uid == loginUid_) downloadPortraitWithUid(loginUid_, user->portraitUrl);
  }
  signalPortrait1x1Ack.emit(result, data);
}

void BizClient::onImUpdateMyPortrait1X1Ack(std::int32_t result, const BizDataArray&) {
  emit_signalUpdatePortrait1X1AckWithResult(result);
}

void BizClient::onGetBindMobileAck(std::int32_t, const BizDataArray& data) {
  if (const auto* ack = first<pb::GetBindMobileAck>(data)) emit_signalGetBindMobileAckWithAck(*ack);
}

void BizClient::onConfigAck(std::int32_t, const BizDataArray& data) {
  const auto* ack = first<pb::ClientConfigAck>(data);
  if (ack && ack->recordingupload_size() > 0) ports_.uploads->startUploadingUnfinished();
}

}  // namespace zorva
