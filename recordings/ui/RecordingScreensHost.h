#pragma once
// What the recording screens need from outside the recordings feature: the audio manager's studio,
// file recording and URL playback; the signed-in user; the channel the user is in; toasts; and
// the file operations of the clip editor's export. The application installs the live forms; tests
// install fakes. Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "service/incoming/UploadRecordPorts.h"

namespace zorva::media {
class AudioMgr;
class SocAudioPlayProtocol;
class SocAudioRecordProtocol;
}  // namespace zorva::media

namespace zorva::ui {
class Image;
}

namespace zorva {

class FileService;
class SocBiz;

// The audio manager as the recording screens use it (names and results as AudioMgr has them).
class RecordingAudio {
 public:
  virtual ~RecordingAudio() = default;
  // The channel studio.
  virtual bool startSocRecord(const std::string& path, media::SocAudioRecordProtocol* observer,
                              std::uint32_t* prerecordedMs) = 0;
  virtual bool stopSocRecord(std::uint32_t* totalMs) = 0;
  virtual bool prepareSocReplay(const std::string& path, std::uint32_t* totalMs) = 0;
  virtual bool setSocReplayRange(std::uint32_t startMs, std::uint32_t stopMs) = 0;
  virtual std::vector<int> getSocReplayUids(int capacity) = 0;
  virtual bool replaySocStart(media::SocAudioPlayProtocol* observer) = 0;
  virtual bool stopSocReplay() = 0;
  virtual bool stopSocReplayWithOutRecoverChannel() = 0;
  virtual bool exportSocReplay(const std::string& path) = 0;
  virtual bool closeSocReplay() = 0;
  // The microphone recording of the perform screen (type 1).
  virtual bool startRecordToFile(int type) = 0;
  virtual int stopRecordToFile(int type) = 0;
  virtual std::string getRecordFileName() = 0;
  // Playback of published recordings.
  virtual bool startPlayUrl(const std::string& url, media::SocAudioPlayProtocol* observer, std::uint32_t totalTime,
                            std::int64_t soundId) = 0;
  virtual bool stopPlayUrl() = 0;
  virtual double getPlayUrlTime() = 0;
  virtual std::int64_t getSoundId() = 0;
  virtual void setSocAudioReplayDelegate(media::SocAudioPlayProtocol* observer) = 0;
  virtual media::SocAudioPlayProtocol* socAudioReplayDelegate() const = 0;
};

// The live form over the client's audio manager.
std::shared_ptr<RecordingAudio> makeAudioMgrRecordingAudio(media::AudioMgr& audio);

// A user as a recordings row shows it.
struct ShownUser {
  std::int32_t uid = 0;
  std::string nickname;
  std::shared_ptr<const ui::Image> icon;
};

struct RecordingScreensHost {
  std::shared_ptr<RecordingAudio> audio;  // none: nothing records or plays
  std::shared_ptr<FileService> files;     // none: FileService::shareFileService()
  std::shared_ptr<SocBiz> soc;            // none: the messaging core's
  std::function<std::int32_t()> myUid;
  std::function<std::int32_t()> myImid;
  std::function<bool()> isGuest;
  // Whether the user is online; asked to, tells an offline user why.
  std::function<bool(bool showAlert)> isOnline;
  // The channel the user is in: its asid, else its top sid; 0 outside channels.
  std::function<std::int32_t()> channelSid;
  // Turns the channel's voice off (false) and on again (true).
  std::function<void(bool on)> channelVoice;
  std::function<void(const std::string&)> warning;
  // The sensitive-word list: whether a text holds a listed word, and the text with each listed word
  // masked. A title or comment the user writes that holds one is refused; comments shown are masked.
  std::function<bool(const std::string&)> needFilter;
  std::function<std::string(const std::string&)> filtered;
  // The channel directory's new-recordings tip.
  std::function<void(bool shown)> showHideNewRecordingTip;
  // A user for display from the local store (none for uid 0); `fetched` runs once missing parts
  // arrive from the service. Without `fetched` the store is only read, nothing is asked.
  std::function<std::optional<ShownUser>(std::int32_t uid, std::function<void()> fetched)> user;
  // Starts the upload of a finished take (publishing follows it); false when it cannot start.
  std::function<bool(const std::string& path)> upload;
  // Failed uploads and uploads under way.
  std::function<std::int32_t()> uploadFailCount;
  std::function<std::int32_t()> uploadingCount;
  // The recording upload delegate (the facade's): its signals, a file's upload state and a retry.
  std::function<std::shared_ptr<UploadRecordDelegatePort>()> uploadDelegate;
  // The upload delegate, or none without one.
  std::shared_ptr<UploadRecordDelegatePort> uploads() const { return uploadDelegate ? uploadDelegate() : nullptr; }
  // Starts the download of a performer card picture; its end is posted as the notification
  // "kDownloadUserPortraitNotification" with {"key_user_id": recordingId, "key_result": ...}.
  std::function<void(const std::string& url, std::int64_t recordingId)> downloadPerformerCard;
  // The local file of a downloaded picture, when there is one.
  std::function<std::optional<std::filesystem::path>(const std::string& url)> localImageFile;
  // The export's file operations.
  std::function<bool(const std::filesystem::path&)> removeFile;
  // Puts the first file in the second's place in one step.
  std::function<bool(const std::filesystem::path&, const std::filesystem::path&)> replaceFile;

  // The installed host (defaults that reach the client's shared objects until one is installed;
  // the channel's, the voice's and the channel grid's hooks have none: the program installs them).
  static RecordingScreensHost& shared();
  static void install(RecordingScreensHost host);
  static void reset();

  // The hooks left unset, by name (the program's start-up fills them all).
  std::vector<std::string> missing() const;

  FileService* fileService() const;
  SocBiz* socBiz() const;
};

inline RecordingScreensHost& screensHost() { return RecordingScreensHost::shared(); }

// "mm:ss" of a number of seconds (negative reads as 0).
std::string recordingClockText(std::int64_t seconds);
// Seconds since 1970 on the main loop's clock.
double recordingWallSeconds();

}  // namespace zorva
