#include "recordings/ui/RecordingScreensHost.h"

#include <fmt/format.h>

#include "foundation/files/FileOps.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "media/client/AudioMgr.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/MUser.h"
#include "service/incoming/BizClient.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/AlertWindow.h"

namespace zorva {
namespace {

constexpr const char* kCardDownloadAction = "kDownloadUserPortraitNotification";

class AudioMgrRecordingAudio final : public RecordingAudio {
 public:
  explicit AudioMgrRecordingAudio(media::AudioMgr& audio) : audio_(audio) {}
  bool startSocRecord(const std::string& path, media::SocAudioRecordProtocol* observer,
                      std::uint32_t* prerecordedMs) override {
    return audio_.startSocRecord(path, observer, prerecordedMs);
  }
  bool stopSocRecord(std::uint32_t* totalMs) override { return audio_.stopSocRecord(totalMs); }
  bool prepareSocReplay(const std::string& path, std::uint32_t* totalMs) override {
    return audio_.prepareSocReplay(path, totalMs);
  }
  bool setSocReplayRange(std::uint32_t startMs, std::uint32_t stopMs) override {
    return audio_.setSocReplayRange(startMs, stopMs);
  }
  std::vector<int> getSocReplayUids(int capacity) override { return audio_.getSocReplayUids(capacity); }
  bool replaySocStart(media::SocAudioPlayProtocol* observer) override { return audio_.replaySocStart(observer); }
  bool stopSocReplay() override { return audio_.stopSocReplay(); }
  bool stopSocReplayWithOutRecoverChannel() override { return audio_.stopSocReplayWithOutRecoverChannel(); }
  bool exportSocReplay(const std::string& path) override { return audio_.exportSocReplay(path); }
  bool closeSocReplay() override { return audio_.closeSocReplay(); }
  bool startRecordToFile(int type) override { return audio_.startRecordToFile(type); }
  int stopRecordToFile(int type) override { return audio_.stopRecordToFile(type); }
  std::string getRecordFileName() override { return audio_.getRecordFileName(); }
  bool startPlayUrl(const std::string& url, media::SocAudioPlayProtocol* observer, std::uint32_t totalTime,
                    std::int64_t soundId) override {
    return audio_.startPlayUrl(url, observer, totalTime, soundId);
  }
  bool stopPlayUrl() override { return audio_.stopPlayUrl(); }
  double getPlayUrlTime() override { return audio_.getPlayUrlTime(); }
  std::int64_t getSoundId() override { return audio_.getSoundId(); }
  void setSocAudioReplayDelegate(media::SocAudioPlayProtocol* observer) override {
    delegate_ = observer;
    audio_.setSocAudioReplayDelegate(observer);
  }
  media::SocAudioPlayProtocol* socAudioReplayDelegate() const override { return delegate_; }

 private:
  media::AudioMgr& audio_;
  media::SocAudioPlayProtocol* delegate_ = nullptr;
};

// Hears a user's missing parts for one row's list.
class FetchedUser final : public DBTUser_UI_Delegate {
 public:
  explicit FetchedUser(std::function<void()> fetched) : fetched_(std::move(fetched)) {}
  void infoFetched(DBTUser_UI&) override { fetched_(); }
  void portraitFetched(DBTUser_UI&) override { fetched_(); }

 private:
  std::function<void()> fetched_;
};

std::shared_ptr<const ui::Image> iconOf(const DBTUser& user) {
  if (user.portraitFile.empty()) return nullptr;
  std::error_code error;
  if (!std::filesystem::exists(user.portraitFile, error)) return nullptr;
  return ui::Image::fromFile(user.portraitFile);
}

// From the local store; a user it lacks is added, and what is missing is fetched.
std::optional<ShownUser> storeUser(std::int32_t uid, std::function<void()> fetched) {
  if (uid == 0) return std::nullopt;
  auto store = DBCenter::ShareDBCenter();
  DBTUser user;
  user.uid = uid;
  if (store) {
    if (auto found = store->GetUserByUid(uid)) {
      user = *found;
    } else {
      store->AddUser(user);
    }
  }
  ShownUser shown{uid, user.nickname, iconOf(user)};
  auto biz = ImBiz::shareImBiz();
  // Without a listener the store is only read again.
  if (fetched && biz && (shown.nickname.empty() || !shown.icon)) {
    // The fetches under way, kept until they answer (the most recent 200).
    static std::vector<std::pair<std::shared_ptr<DBTUser_UI>, std::shared_ptr<DBTUser_UI_Delegate>>> fetches;
    auto listener = std::make_shared<FetchedUser>(std::move(fetched));
    auto record = DBTUser_UI::getDBTUser_UI(user, std::nullopt, *biz);
    fetches.emplace_back(record, listener);
    if (fetches.size() > 200) fetches.erase(fetches.begin());
    record->startFetchUserInfo(listener, shown.nickname.empty(), false, !shown.icon, user.portraitUrl.empty(), false,
                               false);
  }
  return shown;
}

RecordingScreensHost defaults() {
  RecordingScreensHost host;
  host.myUid = [] { return DBMyInfo::sharedUid(); };
  host.myImid = [] {
    auto info = DBMyInfo::ShareDBCenter();
    return info ? info->imid() : 0;
  };
  host.isGuest = [] {
    auto biz = ImBiz::shareImBiz();
    return biz && biz->state.is_guest;
  };
  host.isOnline = [](bool showAlert) {
    auto biz = ImBiz::shareImBiz();
    return biz && biz->IsOnline(showAlert);
  };
  host.warning = [](const std::string& text) { ui::AlertWindow::shareAlert()->showWarning(text); };
  host.needFilter = [](const std::string& text) {
    auto user = MUser::sharedUser();
    return user && user->needFilter(text);
  };
  host.filtered = [](const std::string& text) {
    auto user = MUser::sharedUser();
    return user ? user->filteredOriginalString(text) : text;
  };
  host.user = storeUser;
  // The recording upload through the facade that owns its delegate. The facade is made at the
  // login; a screen asking before it, or closing after the client has gone, finds no upload and
  // makes no facade (with a messaging core of its own) as a side effect.
  host.upload = [](const std::string& path) {
    const auto client = BizClient::sharedIfMade();
    return client && client->uploadChannelRecord(path);
  };
  host.uploadFailCount = [] {
    const auto client = BizClient::sharedIfMade();
    return client ? static_cast<std::int32_t>(client->queryUploadFailCount()) : 0;
  };
  host.uploadingCount = [] {
    const auto client = BizClient::sharedIfMade();
    return client ? static_cast<std::int32_t>(client->queryUploadingCount()) : 0;
  };
  host.uploadDelegate = []() -> std::shared_ptr<UploadRecordDelegatePort> {
    const auto client = BizClient::sharedIfMade();
    return client ? client->getUploadRecordDelegate() : nullptr;
  };
  host.downloadPerformerCard = [](const std::string& url, std::int64_t recordingId) {
    NetworkTaskMgr2::shareNetworkTaskMgr().addDownloadImageTask(url, Value{{"key_user_id", recordingId}},
                                                                kCardDownloadAction, false, nullptr);
  };
  host.localImageFile = [](const std::string& url) { return Utils::getLocalImageFilePath(url); };
  host.removeFile = [](const std::filesystem::path& path) { return Utils::removeFile(path); };
  host.replaceFile = [](const std::filesystem::path& from, const std::filesystem::path& to) {
    return Utils::replaceFile(from, to);
  };
  return host;
}

RecordingScreensHost& installedHost() {
  static RecordingScreensHost host = defaults();
  return host;
}

}  // namespace

std::shared_ptr<RecordingAudio> makeAudioMgrRecordingAudio(media::AudioMgr& audio) {
  return std::make_shared<AudioMgrRecordingAudio>(audio);
}

RecordingScreensHost& RecordingScreensHost::shared() { return installedHost(); }

void RecordingScreensHost::install(RecordingScreensHost host) {
  // Whatever the installer leaves out keeps its default.
  auto base = defaults();
  auto take = [](auto& into, auto& from) {
    if (from) into = std::move(from);
  };
  take(base.audio, host.audio);
  take(base.files, host.files);
  take(base.soc, host.soc);
  take(base.myUid, host.myUid);
  take(base.myImid, host.myImid);
  take(base.isGuest, host.isGuest);
  take(base.isOnline, host.isOnline);
  take(base.channelSid, host.channelSid);
  take(base.channelVoice, host.channelVoice);
  take(base.warning, host.warning);
  take(base.needFilter, host.needFilter);
  take(base.filtered, host.filtered);
  take(base.showHideNewRecordingTip, host.showHideNewRecordingTip);
  take(base.user, host.user);
  take(base.upload, host.upload);
  take(base.uploadFailCount, host.uploadFailCount);
  take(base.uploadingCount, host.uploadingCount);
  take(base.uploadDelegate, host.uploadDelegate);
  take(base.downloadPerformerCard, host.downloadPerformerCard);
  take(base.localImageFile, host.localImageFile);
  take(base.removeFile, host.removeFile);
  take(base.replaceFile, host.replaceFile);
  installedHost() = std::move(base);
}

void RecordingScreensHost::reset() { installedHost() = defaults(); }

std::vector<std::string> RecordingScreensHost::missing() const {
  std::vector<std::string> names;
  const auto check = [&names](bool filled, const char* name) {
    if (!filled) names.emplace_back(name);
  };
  check(static_cast<bool>(myUid), "myUid");
  check(static_cast<bool>(myImid), "myImid");
  check(static_cast<bool>(isGuest), "isGuest");
  check(static_cast<bool>(isOnline), "isOnline");
  check(static_cast<bool>(channelSid), "channelSid");
  check(static_cast<bool>(channelVoice), "channelVoice");
  check(static_cast<bool>(warning), "warning");
  check(static_cast<bool>(needFilter), "needFilter");
  check(static_cast<bool>(filtered), "filtered");
  check(static_cast<bool>(showHideNewRecordingTip), "showHideNewRecordingTip");
  check(static_cast<bool>(user), "user");
  check(static_cast<bool>(upload), "upload");
  check(static_cast<bool>(uploadFailCount), "uploadFailCount");
  check(static_cast<bool>(uploadingCount), "uploadingCount");
  check(static_cast<bool>(uploadDelegate), "uploadDelegate");
  check(static_cast<bool>(downloadPerformerCard), "downloadPerformerCard");
  check(static_cast<bool>(localImageFile), "localImageFile");
  check(static_cast<bool>(removeFile), "removeFile");
  check(static_cast<bool>(replaceFile), "replaceFile");
  return names;
}

FileService* RecordingScreensHost::fileService() const {
  if (files) return files.get();
  return FileService::shareFileService().get();
}

SocBiz* RecordingScreensHost::socBiz() const {
  if (soc) return soc.get();
  auto biz = ImBiz::shareImBiz();
  return biz ? dynamic_cast<SocBiz*>(biz->getSocBiz().get()) : nullptr;
}

std::string recordingClockText(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  return fmt::format("{:02d}:{:02d}", seconds / 60, seconds % 60);
}

double recordingWallSeconds() {
  const auto wall = ui::Application::hasShared() ? ui::Application::shared().runLoop().clock()->wallNow()
                                                 : Clock::system()->wallNow();
  return std::chrono::duration<double>(wall.time_since_epoch()).count();
}

}  // namespace zorva
