#include "recordings/RecordingsInstall.h"

#include "foundation/device/InterfaceHelpers.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/ports/TransferPorts.h"
#include "platform/Files.h"
#include "recordings/SocReceivedPakHandler.h"
#include "recordings/SocSignals.h"
#include "recordings/UploadRecordDelegate.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/contacts/MUser.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/AlertWindow.h"

namespace zorva {
namespace {

std::int32_t ownUid() {
  return DBMyInfo::sharedUid();
}

// The transfers' view of the signed-in account: its credentials and server lists as the store keeps them.
class StoreMyInfoPort : public MyInfoPort {
 public:
  std::int32_t uid() const override { return ownUid(); }
  std::int64_t imid() const override { return info() ? info()->imid() : 0; }
  std::string name() const override { return info() ? info()->name().value_or("") : ""; }
  std::string password() const override { return info() ? info()->password().value_or("") : ""; }
  std::string cookie() const override { return info() ? info()->cookie() : ""; }
  std::vector<std::string> imageDownloadUrlList() const override { return list("imageDownloadUrlList"); }
  std::vector<std::string> voiceDownloadUrlList() const override { return list("voiceDownloadUrlList"); }
  std::vector<std::string> pictureDownloadUrlList() const override { return list("pictureDownloadUrlList"); }
  std::vector<std::string> imageUploadUrlList() const override { return list("imageUploadUrlList"); }
  std::vector<std::string> voiceUploadUrlList() const override { return list("voiceUploadUrlList"); }
  std::vector<std::string> recordUploadUrlList() const override { return list("recordUploadUrlList"); }
  std::vector<std::string> pictureUploadUrlList() const override { return list("pictureUploadUrlList"); }

 private:
  static std::shared_ptr<DBMyInfo> info() { return DBMyInfo::ShareDBCenter(); }
  static std::vector<std::string> list(const char* name) {
    auto store = info();
    return store ? store->urlList(name) : std::vector<std::string>{};
  }
};

// The process-wide door to the upload delegate, which lives with the client's request service.
class InstalledUploadDelegate : public ForwardingUploads {
 public:
  explicit InstalledUploadDelegate(std::weak_ptr<UploadRecordDelegate> delegate) : delegate_(std::move(delegate)) {}

 protected:
  std::shared_ptr<UploadRecordDelegatePort> target() const override { return delegate_.lock(); }

 private:
  std::weak_ptr<UploadRecordDelegate> delegate_;
};

// The microphone-status answers, handed to the display records that asked for them.
class MicStatusListener {
 public:
  void onMicStatus(const bool& ok, const std::vector<pb::MicqueueStatusAck_MicqueueStatus>& statuses) {
    std::vector<MicStatus> list;
    list.reserve(statuses.size());
    for (const auto& status : statuses) {
      list.push_back(MicStatus{static_cast<std::int32_t>(status.peer()), static_cast<std::int32_t>(status.sid()),
                               static_cast<std::int32_t>(status.subsid()),
                               static_cast<std::int32_t>(status.micqueue())});
    }
    DBTUser_UI::micStatusAck(ok, list);
  }
};

}  // namespace

bool ImBizSocHost::loginedSuccess() const {
  auto biz = biz_.lock();
  return biz && biz->state.loginedSuccess;
}

bool ImBizSocHost::isOnline(bool showAlert) {
  auto biz = biz_.lock();
  return biz && biz->IsOnline(showAlert);
}

bool ImBizSocHost::isGuest() const {
  auto biz = biz_.lock();
  return biz && biz->state.is_guest;
}

std::int32_t ImBizSocHost::myUid() const { return ownUid(); }

void ImBizSocHost::sendDataWithEncrypt(std::string payload) {
  if (auto biz = biz_.lock()) biz->send(std::move(payload), false);
}

void ImBizSocHost::playVibrate() { Utils::playVibrate(); }

std::shared_ptr<SocBiz> installRecordings(const std::shared_ptr<ImBiz>& biz) {
  FileService::Environment environment;
  environment.documents = AppFolders::shared().documents();
  environment.myUid = ownUid;
  environment.myImid = [] {
    auto info = DBMyInfo::ShareDBCenter();
    return info ? info->imid() : 0;
  };
  environment.titleFilter = [](const std::string& title) -> std::optional<std::string> {
    auto user = MUser::sharedUser();
    if (!user) return std::nullopt;
    return user->filteredOriginalString(title);
  };
  environment.tempPerformFile = Utils::getTempAudioFilePath();
  auto files = std::make_shared<FileService>(std::move(environment));
  FileService::setShared(files);

  auto soc = SocBiz::create(std::make_shared<ImBizSocHost>(biz), biz->mainLoop(), files);
  soc->setPackHandler(std::make_shared<SocReceivedPakHandler>(soc, files, biz->mainLoop(), [](bool ok, const std::string& text) {
    if (ok)
      ui::AlertWindow::shareAlert()->showOK(text);
    else
      ui::AlertWindow::shareAlert()->showWarning(text);
  }));
  biz->setSocBiz(soc);
  static const auto micStatus = std::make_shared<MicStatusListener>();
  SignalSocMicqueueStatusAck::defaultInstance().connect(micStatus, &MicStatusListener::onMicStatus);

  // The recording upload, with the account's server lists unless the application installed its own.
  if (!MyInfoPort::shared()) MyInfoPort::setShared(std::make_shared<StoreMyInfoPort>());
  UploadRecordDelegate::Environment uploads;
  uploads.files = files;
  uploads.soc = soc;
  uploads.loop = &biz->mainLoop();
  uploads.myUid = ownUid;
  std::weak_ptr<ImBiz> weak = biz;
  uploads.netMediaType = [weak] {
    auto core = weak.lock();
    return core ? core->state.netMediaType : 0;
  };
  auto delegate = UploadRecordDelegate::create(std::move(uploads));
  // The request service keeps the delegate; the facade reaches it through the installed door.
  soc->setUploads(delegate);
  UploadRecordDelegatePort::install(std::make_shared<InstalledUploadDelegate>(delegate));
  return soc;
}

}  // namespace zorva
