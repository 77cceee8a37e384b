#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/signals/QSigSlot.h"
#include "foundation/signals/Signal.h"
#include "platform/NotificationCenter.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "service/incoming/IncomingPorts.h"
#include "store/DBTUser.h"

namespace zorva {

class ImBiz;

// The facade's object signals, one kind each; the facade owns the instances it emits on.
// result, the own user record of the answer
class SignalMyInfoAck : public SignalKind<SignalMyInfoAck, std::int32_t, DBTUser> {
 public:
  using SignalKind::SignalKind;
};
// result, the answer's whole data array
class SignalPortrait1x1Ack : public SignalKind<SignalPortrait1x1Ack, std::int32_t, BizDataArray> {
 public:
  using SignalKind::SignalKind;
};
// success, the user id of the download
class SignalPortraitDownloaded : public SignalKind<SignalPortraitDownloaded, bool, std::int32_t> {
 public:
  using SignalKind::SignalKind;
};
// success, the user id, the album index
class SignalSmallPhotoDownloaded
    : public SignalKind<SignalSmallPhotoDownloaded, bool, std::int32_t, std::int32_t> {
 public:
  using SignalKind::SignalKind;
};
// result, the photo-album answer
class SignalFriendUserPicturesAck
    : public SignalKind<SignalFriendUserPicturesAck, std::int32_t, pb::FriendUserPicturesAck> {
 public:
  using SignalKind::SignalKind;
};

// What the facade asks of the rest of the client; every member starts with the stand-in of a client
// without that side (no screens, no delegate, no audio manager); the uploads start as the upload
// delegate the recordings side installs, looked up at each call.
struct BizClientPorts {
  BizClientPorts();
  std::shared_ptr<IncomingTransferPort> transfer;
  std::shared_ptr<AudioMgr> audio;
  std::shared_ptr<AlertWindow> alert;
  std::shared_ptr<ZorvaIPhoneAppDelegate> app;
  std::shared_ptr<UploadRecordDelegatePort> uploads;
};

// The signal door of the profile, album, settings and recordings screens: listens to eighteen
// answers of the messaging core and turns each into a signal with plain arguments, and offers the
// small operations those screens call. Everything runs on the main thread.
class BizClient : public ImBizNotificationToUIDelegate, public std::enable_shared_from_this<BizClient> {
 public:
  static constexpr std::int32_t kAlbumIndexOffset = 1334567890;
  static constexpr std::size_t kMaxNameUnits = 20;

  BizClient(ImBiz& biz, BizClientPorts ports = {});
  ~BizClient() override;
  BizClient(const BizClient&) = delete;
  BizClient& operator=(const BizClient&) = delete;

  // The shared facade over the shared messaging core, registered at its first use.
  static std::shared_ptr<BizClient> sharedInstance();
  // The shared facade when one was made or set, else none: for callers that must not bring a
  // facade (and a messaging core) into being, such as a screen closing after the client has gone.
  static std::shared_ptr<BizClient> sharedIfMade();
  static void setShared(std::shared_ptr<BizClient> client);
  // Registers the facade with the messaging core and the notification centre.
  void start();

  // ---- operations for screens
  void queryPortraitUrl(std::int32_t uid);
  void queryFriendUserPicturesWithUid(std::int32_t uid);
  void queryImUserInfo(std::int32_t uid);
  void queryImid(std::int32_t uid);
  void queryImUserDetail(std::int32_t uid);
  void downloadPortraitWithUid(std::int32_t uid, const std::string& url);
  void downloadSmallPhotoWithUid(std::int32_t uid, std::int32_t pictureId, std::int32_t albumIndex);
  // Sends an own album picture (the full-size path may be empty); signalUploadGalleryImageFinished
  // tells of its end.
  void uploadGalleryImage(const std::string& fullFilePath, const std::string& origFilePath, std::int32_t picId);
  void updateMyInfo(const std::optional<DBTUser>& user);
  void updateRemark(std::int32_t uid, const std::string& remark);
  // Recording uploads, handed to the upload delegate unchanged.
  bool uploadChannelRecord(const std::string& path);
  float uploadRecordProgress(const std::string& path) const;
  // -1 not tracked in this run, 0 under way, 1 failed.
  std::int32_t queryUploadStatus(const std::string& path) const;
  std::uint32_t queryUploadFailCount() const;
  std::uint32_t queryUploadingCount() const;
  void continueUpload(const std::string& fileName);
  // The upload delegate the facade owns; the screens connect to its signals.
  const std::shared_ptr<UploadRecordDelegatePort>& getUploadRecordDelegate() const { return ports_.uploads; }

  // ---- listener side
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void downloadPortraitFinished(const Value& values);
  void uploadGalleryImageFinished(const Value& values);
  // A finished upload-proxy query: a progress or a save query goes to the upload delegate.
  void queryFinished(const Value& task);
  void uploadRecordChunkFinished(const Notification& note);
  void reachabilityChanged(const Notification& note);

  std::int32_t loginUid() const { return loginUid_; }
  const std::optional<DBTUser>& myInfo() const { return myInfo_; }

  // ---- the emits of the plain signals (the answer handlers emit through these)
  void emit_signalUpdateMyInfoAckWithResult(std::int32_t result) { QSigSlot::Emit(&signalUpdateMyInfoAck, result); }
  void emit_signalImUserInfoAckWithResult(std::int32_t result, std::int32_t uid) {
    QSigSlot::Emit(&signalImUserInfoAck, result, uid);
  }
  void emit_signalImUserImidAck() { QSigSlot::Emit(&signalImUserImidAck); }
  void emit_signalUploadGalleryImageFinishedWithPicId(std::int32_t picId) {
    QSigSlot::Emit(&signalUploadGalleryImageFinished, picId);
  }
  void emit_signalImUserDetailAckWithResult(std::int32_t result, std::int32_t uid) {
    QSigSlot::Emit(&signalImUserDetailAck, result, uid);
  }
  void emit_signalLoginAckWithAck(const pb::LoginAck& ack) { QSigSlot::Emit(&signalLoginAck, ack); }
  void emit_signalImLoginAckWithResult(std::int32_t result) { QSigSlot::Emit(&signalImLoginAck, result); }
  void emit_signalRemoveMyPictureAckWithPicId(std::int32_t picId) { QSigSlot::Emit(&signalRemoveMyPictureAck, picId); }
  void emit_signalUpdateRemarkAckWithUid(std::int32_t uid) { QSigSlot::Emit(&signalUpdateRemarkAck, uid); }
  void emit_signalUpdatePortrait1X1AckWithResult(std::int32_t result) {
    QSigSlot::Emit(&signalUpdatePortrait1X1Ack, result);
  }
  void emit_signalChangePwdAckWithResult(std::int32_t result) { QSigSlot::Emit(&signalChangePwdAck, result); }
  void emit_signalRegisterAckWithAck(const pb::RegisterAck& ack) { QSigSlot::Emit(&signalRegisterAck, ack); }
  void emit_signalGetBindMobileAckWithAck(const pb::GetBindMobileAck& ack) {
    QSigSlot::Emit(&signalGetBindMobileAck, ack);
  }

  // ---- signals: five object signals (connect with the signal's connect) ...
  SignalMyInfoAck signalMyInfoAck{"signalMyInfoAck"};
  SignalPortrait1x1Ack signalPortrait1x1Ack{"signalPortrait1x1Ack"};
  SignalPortraitDownloaded signalPortraitDownloaded{"signalPortraitDownloaded"};
  SignalSmallPhotoDownloaded signalSmallPhotoDownloaded{"signalSmallPhotoDownloaded"};
  SignalFriendUserPicturesAck signalFriendUserPicturesAck{"signalFriendUserPicturesAck"};
  // ... and thirteen struct signals, which screens reach only through QSigSlot: Connect(&signal,
  // target, method), Disconnect or DisconnectAll in the target's destruction. Released with the facade.
  QSignal_t<std::int32_t> signalUpdateMyInfoAck;
  QSignal_t<std::int32_t, std::int32_t> signalImUserInfoAck;
  QSignal_t<> signalImUserImidAck;
  QSignal_t<std::int32_t> signalUploadGalleryImageFinished;
  QSignal_t<std::int32_t, std::int32_t> signalImUserDetailAck;
  QSignal_t<pb::LoginAck> signalLoginAck;
  QSignal_t<std::int32_t> signalImLoginAck;
  QSignal_t<std::int32_t> signalRemoveMyPictureAck;
  QSignal_t<std::int32_t> signalUpdateRemarkAck;
  QSignal_t<std::int32_t> signalUpdatePortrait1X1Ack;
  QSignal_t<std::int32_t> signalChangePwdAck;
  QSignal_t<pb::RegisterAck> signalRegisterAck;
  QSignal_t<pb::GetBindMobileAck> signalGetBindMobileAck;

 private:
  using Handler = void (BizClient::*)(std::int32_t, const BizDataArray&);
  // Files the handler of an answer under its uri, replacing an earlier one.
  void addProtoHandler(std::int32_t uri, Handler handler);

  void onLoginAck(std::int32_t result, const BizDataArray& data);
  void onMyInfoAck(std::int32_t result, const BizDataArray& data);
  void onJoinSessionAck(std::int32_t result, const BizDataArray& data);
  void onQuitSessionAck(std::int32_t result, const BizDataArray& data);
  void onImLoginAck(std::int32_t result, const BizDataArray& data);
  void onImUserInfoAck(std::int32_t result, const BizDataArray& data);
  void onImUserImidAck(std::int32_t result, const BizDataArray& data);
  void onImUpdateRemarkAck(std::int32_t result, const BizDataArray& data);
  void onUpdateMyInfoAck(std::int32_t result, const BizDataArray& data);
  void onImUserDetailAck(std::int32_t result, const BizDataArray& data);
  void onChangePasswordAck(std::int32_t result, const BizDataArray& data);
  void onRegisterAck(std::int32_t result, const BizDataArray& data);
  void onFriendUserPicturesAck(std::int32_t result, const BizDataArray& data);
  void onFriendRemoveMyPictureAck(std::int32_t result, const BizDataArray& data);
  void onPortrait1x1Ack(std::int32_t result, const BizDataArray& data);
  void onImUpdateMyPortrait1X1Ack(std::int32_t result, const BizDataArray& data);
  void onGetBindMobileAck(std::int32_t result, const BizDataArray& data);
  void onConfigAck(std::int32_t result, const BizDataArray& data);

  ImBiz& biz_;
  BizClientPorts ports_;
  std::int32_t loginUid_ = 0;
  std::optional<DBTUser> myInfo_;
  bool started_ = false;
  // The answers' handlers by uri, filled once by the constructor.
  std::map<std::int32_t, Handler> protoHandlers_;
};

}  // namespace zorva
