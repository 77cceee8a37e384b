#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "foundation/signals/Signal.h"
#include "platform/RunLoop.h"
#include "platform/Value.h"
#include "protocol/recordings/RecordingsSocial.pb.h"
#include "recordings/FileService.h"
#include "service/incoming/IncomingPorts.h"

namespace zorva {

class NetworkTaskMgr2;
class SocBiz;

// The upload service's answers to a progress or save query, read on their own.
struct UploadQueryReply {
  enum class Form {
    kOther,     // does not begin with the word: no answer to this query
    kCut,       // the word without ":" and a value: the query failed
    kComplete,  // "<word>:<rest>"
  };
  Form form = Form::kOther;
  std::string rest;
};
UploadQueryReply readUploadQueryReply(std::string_view text, std::string_view word);
// The chunk index after "progress:": white space, an optional sign, digits up to the first
// non-digit; 0 when no digit follows. Saturates far beyond any chunk index.
std::int64_t uploadProgressNumber(std::string_view text);
// The name the uploaded file takes from the "recpath:" address: its last part, one plain name not
// beginning with "."; none when the address names no such file.
std::optional<std::string> uploadedNameOf(const std::string& recpath);

// Why a recording of this length is not uploaded (an empty file has nothing to send; the upload
// record keeps the length in 32 bits); none when it can be.
std::optional<std::string> uploadRefusalOf(std::optional<std::uint64_t> length);

// Uploads finished local recordings to the recordings upload service in chunks of 102400 bytes:
// first the performers' photo address for the meta record, then the chunks one after the other,
// then the save query; the file and its meta record then move to the uploaded folder and the
// recording is handed to publishing. The upload-state record on disk lets an upload go on after a
// failure, a network change or a restart; the retry budget lives in memory.
//
// Everything runs on the main loop: the transfer manager's results arrive there as notifications,
// the photo answer as a signal delivery, and every wait is a delayed perform on the loop's clock.
class UploadRecordDelegate : public UploadRecordDelegatePort,
                             public std::enable_shared_from_this<UploadRecordDelegate> {
 public:
  static constexpr std::int32_t kChunkSize = UploadingInfoCoder::kChunkSize;
  static constexpr auto kRetryDelay = std::chrono::seconds(10);
  // The photo query is asked again after each time-out until it is answered.
  static constexpr auto kSingerPhotoTimeout = std::chrono::seconds(5);
  static constexpr std::uint32_t kWifiRetryCount = 4294967295u;
  static constexpr std::uint32_t kCellularRetryCount = 3;

  struct Environment {
    std::shared_ptr<FileService> files;
    // Not owned: the request service keeps the delegate (SocBiz::setUploads).
    std::weak_ptr<SocBiz> soc;
    RunLoop* loop = nullptr;
    // The signed-in user's uid: the folders of the upload (required).
    std::function<std::int32_t()> myUid;
    // 1 when the service link last connected over Wi-Fi (required).
    std::function<int()> netMediaType;
    // The shared manager when null.
    NetworkTaskMgr2* transfer = nullptr;
  };

  // Connects to the photo answers; the facade (BizClient) hands it the transfer results and the
  // reachability changes.
  // Throws std::invalid_argument without the files, the uid or the network type (or any run loop).
  static std::shared_ptr<UploadRecordDelegate> create(Environment environment);
  ~UploadRecordDelegate() override;
  UploadRecordDelegate(const UploadRecordDelegate&) = delete;
  UploadRecordDelegate& operator=(const UploadRecordDelegate&) = delete;

  // ---- for the screens
  // Starts the upload of a finished recording; false when its upload exists already, the file is
  // empty or too large, or it cannot be moved to the uploading folder.
  bool uploadChannelRecord(const std::string& path) override;
  void continueUpload(const std::string& fileName) override;
  void startUploadingUnfinished() override;
  float queryUPloadFileProgress(const std::string& path) const override;
  // -1 not tracked in this run, 0 under way, 1 failed.
  std::int32_t queryUploadStatus(const std::string& path) const override;
  std::uint32_t queryUploadFailCount() const override;
  std::uint32_t queryUploadingCount() const override;

  SignalChannelRecordUploaded& signalChannelRecordUploaded() override { return signalChannelRecordUploaded_; }
  SignalChannelRecordUploadProgress& signalChannelRecordUploadProgress() override { return signalChannelRecordUploadProgress_; }
  SignalStartUpload& signalStartUpload() override { return signalStartUpload_; }
  SignalUploadFailed& signalUploadFailed() override { return signalUploadFailed_; }

  // ---- results (the facade hands them on from the transfer manager's and the reachability's notices)
  void uploadRecordChunkFinished(const Value& result) override;
  void queryUploadFileProgressFinished(const Value& task) override;
  void querySaveUploadFileFinished(const Value& task) override;
  void reachabilityChanged(int status) override;

  // ---- internal steps
  void doNextUploadChunk(const std::string& fileName);
  void getUploadProgress(const UploadingInfoCoder& info);
  void saveUploadFile(const UploadingInfoCoder& info);
  void onSingerPhotoAck(const std::string& context, const pb::SingerPhotoAck& ack);
  void onQuerySingerPhotoTimeOut(const std::string& fileName);
  std::uint32_t getMaxRetryCount() const;

 private:
  explicit UploadRecordDelegate(Environment environment);
  void observe();

  std::int32_t uid() const { return env_.myUid(); }
  FileService::Path uploadingPath(const std::string& fileName) const;
  // The record of the file; one that cannot be read while the file waits in the uploading folder
  // is made again from the file (the upload starts over) instead of stranding the file.
  std::optional<UploadingInfoCoder> record(const std::string& fileName);
  void store(const UploadingInfoCoder& info);
  std::int64_t currentLength(const std::string& fileName) const;
  // Whether k can be the next chunk of the file: 0 up to one past its last chunk.
  bool isChunkIndexValid(const UploadingInfoCoder& info, std::int64_t index) const;
  static std::int32_t percentOf(const UploadingInfoCoder& info);

  void querySingerPhoto(const std::string& fileName);
  // After the photo step: the next chunk, or the save when every chunk was taken already.
  void sendNextOrSave(const std::string& fileName);
  // A failed step: retries it after kRetryDelay while the budget lasts, else reports the failure.
  void stepFailed(const std::string& fileName, std::function<void(UploadRecordDelegate&)> retry, const char* warning);
  void resetCount(const std::string& fileName) { mValidRetryCount_[fileName] = getMaxRetryCount(); }
  // Tracked in this run with retries left (a step of it is in hand), or waiting for its retry.
  bool isUnderWay(const std::string& fileName) const {
    const auto found = mValidRetryCount_.find(fileName);
    return (found != mValidRetryCount_.end() && found->second > 0) || mRetryWaiting_.count(fileName) > 0;
  }
  void performLater(std::chrono::seconds delay, const std::string& action, std::function<void(UploadRecordDelegate&)> step);

  // A query answer that arrived well: its file, record and the text after "<word>:". Nothing when
  // the answer was handled already (no record, a failure retried or reported, a foreign text).
  using QueryStep = void (UploadRecordDelegate::*)(const UploadingInfoCoder&);
  struct QueryAnswer {
    std::string fileName;
    UploadingInfoCoder info;
    std::string rest;
  };
  std::optional<QueryAnswer> answerOf(const Value& task, QueryStep again, const char* warning, std::string_view word);
  void queryFailed(const std::string& fileName, QueryStep again, const char* warning);

  bool queueChunk(const UploadingInfoCoder& info);
  bool queueProgressQuery(const UploadingInfoCoder& info);
  bool querySave(const UploadingInfoCoder& info);

  Environment env_;
  SignalChannelRecordUploaded signalChannelRecordUploaded_{"signalUploadRecord"};
  SignalChannelRecordUploadProgress signalChannelRecordUploadProgress_{"signalUploadRecord"};
  SignalStartUpload signalStartUpload_{"signalStartUpload"};
  SignalUploadFailed signalUploadFailed_{"signalUploadFailed"};

  // Files tracked in this run: retries left (0: failed).
  std::map<std::string, std::uint32_t> mValidRetryCount_;
  // Files whose failed step waits for its retry.
  std::set<std::string> mRetryWaiting_;
  // Files whose photo query is outstanding (its time-out is scheduled).
  std::set<std::string> mQueriedSingerPhotoFileNames_;
  // Files whose upload went on ("go on", Wi-Fi coming up) while their photo query was out: the
  // photo answer fills in the card only, the upload's steps are in hand already.
  std::set<std::string> mWentOnBeforePhoto_;
};

}  // namespace zorva
