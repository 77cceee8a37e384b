#include "recordings/UploadRecordDelegate.h"

#include <cctype>
#include <filesystem>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/net/Reachability.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "foundation/transfer/TaskInfo.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "recordings/SocBiz.h"
#include "recordings/SocSignals.h"

namespace zorva {
namespace {

void logLine(std::uint32_t level, std::string_view text) { Utils::log(LogModule::kBizClient, level, text); }

template <class... Args>
void logLine(std::uint32_t level, fmt::format_string<Args...> format, Args&&... args) {
  Utils::logf(LogModule::kBizClient, level, format, std::forward<Args>(args)...);
}

// Logs the entry and the exit of an operation at DEBUG.
class Traced {
 public:
  explicit Traced(const char* operation) : operation_(operation) {
    logLine(LogLevel::kDebug, "UploadRecordDelegate {} Enter:", operation_);
  }
  ~Traced() { logLine(LogLevel::kDebug, "UploadRecordDelegate {} Exit:", operation_); }
  Traced(const Traced&) = delete;
  Traced& operator=(const Traced&) = delete;

 private:
  const char* operation_;
};

std::string textOf(const Value& values, const char* key) {
  if (!values.is_object()) return {};
  const auto found = values.find(key);
  return found != values.end() && found->is_string() ? found->get<std::string>() : std::string();
}

NetworkTaskMgr2& transferOf(NetworkTaskMgr2* transfer) {
  return transfer != nullptr ? *transfer : NetworkTaskMgr2::shareNetworkTaskMgr();
}

std::int64_t offsetOf(const UploadingInfoCoder& info) {
  return static_cast<std::int64_t>(info.chunkIndex) * static_cast<std::int64_t>(info.chunkSize);
}

}  // namespace

UploadQueryReply readUploadQueryReply(std::string_view text, std::string_view word) {
  UploadQueryReply reply;
  if (!text.starts_with(word)) return reply;
  if (text.size() <= word.size() || text[word.size()] != ':') {
    reply.form = UploadQueryReply::Form::kCut;
    return reply;
  }
  reply.form = UploadQueryReply::Form::kComplete;
  reply.rest = std::string(text.substr(word.size() + 1));
  return reply;
}

std::int64_t uploadProgressNumber(std::string_view text) {
  constexpr std::int64_t kSaturated = std::int64_t{1} << 40;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min(value * 10 + (c - '0'), kSaturated);
  }
  return negative ? -value : value;
}

std::optional<std::string> uploadedNameOf(const std::string& recpath) {
  // The address never chooses a folder, and the move never replaces a file.
  std::string name = FileService::getFilenameFromPath(recpath);
  if (!FileService::isPlainName(name) || name.front() == '.') return std::nullopt;
  return name;
}

std::optional<std::string> uploadRefusalOf(std::optional<std::uint64_t> length) {
  if (!length) return "its length cannot be read";
  if (*length == 0) return "the file is empty, there is nothing to upload";
  if (*length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return fmt::format("the file is too large ({} bytes)", *length);
  return std::nullopt;
}

std::shared_ptr<UploadRecordDelegate> UploadRecordDelegate::create(Environment environment) {
  std::shared_ptr<UploadRecordDelegate> delegate(new UploadRecordDelegate(std::move(environment)));
  delegate->observe();
  return delegate;
}

UploadRecordDelegate::UploadRecordDelegate(Environment environment) : env_(std::move(environment)) {
  if (env_.loop == nullptr) env_.loop = RunLoop::main();
  // The folders of an upload are the signed-in user's, and the retry budget follows the link's
  // network: neither has a safe guess.
  if (!env_.files || !env_.loop || !env_.myUid || !env_.netMediaType)
    throw std::invalid_argument("the recording upload needs its files, run loop, user's uid and network type");
}

void UploadRecordDelegate::observe() {
  SignalSocSingerPhotoAck::defaultInstance().connect(shared_from_this(), &UploadRecordDelegate::onSingerPhotoAck);
}

UploadRecordDelegate::~UploadRecordDelegate() {
  SignalSocSingerPhotoAck::defaultInstance().disconnectAll(this);
  // Delayed steps still queued find the delegate gone and do nothing (the loop may be gone already).
}

// ---- helpers

std::uint32_t UploadRecordDelegate::getMaxRetryCount() const {
  return env_.netMediaType() == 1 ? kWifiRetryCount : kCellularRetryCount;
}

FileService::Path UploadRecordDelegate::uploadingPath(const std::string& fileName) const {
  return env_.files->getUploadingDir(uid()) / fileName;
}

std::int64_t UploadRecordDelegate::currentLength(const std::string& fileName) const {
  const auto size = Utils::getFileSize(uploadingPath(fileName));
  return size ? static_cast<std::int64_t>(*size) : 0;
}

std::optional<UploadingInfoCoder> UploadRecordDelegate::record(const std::string& fileName) {
  if (!FileService::isPlainName(fileName)) return std::nullopt;
  auto info = env_.files->getUploadingInfoCoder(uid(), fileName);
  if (info && info->chunkSize > 0 && info->fileName == fileName && info->chunkIndex >= 0) return info;
  if (!Utils::isFileExisted(uploadingPath(fileName))) return std::nullopt;
  const std::int64_t length = currentLength(fileName);
  if (length <= 0 || length > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  logLine(LogLevel::kWarning, "upload state of {} missing or damaged, the upload starts over", fileName);
  UploadingInfoCoder fresh;
  fresh.lastUploadingTs = static_cast<std::int32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(env_.loop->clock()->wallNow().time_since_epoch()).count());
  fresh.fileSize = static_cast<std::int32_t>(length);
  fresh.fileName = fileName;
  store(fresh);
  return fresh;
}

void UploadRecordDelegate::store(const UploadingInfoCoder& info) {
  env_.files->saveUploadingInfoCoder(uid(), info.fileName.value_or(""), info);
}

bool UploadRecordDelegate::isChunkIndexValid(const UploadingInfoCoder& info, std::int64_t index) const {
  if (index < 0 || index > std::numeric_limits<std::int32_t>::max()) return false;
  const std::int64_t length = currentLength(info.fileName.value_or(""));
  const std::int64_t chunks = (length + info.chunkSize - 1) / info.chunkSize;
  return index <= chunks;
}

std::int32_t UploadRecordDelegate::percentOf(const UploadingInfoCoder& info) {
  const std::int64_t offset = offsetOf(info);
  if (offset >= info.fileSize) return 100;
  return static_cast<std::int32_t>(static_cast<double>(offset) * 100.0 / static_cast<double>(info.fileSize));
}

void UploadRecordDelegate::performLater(std::chrono::seconds delay, const std::string& action,
                                        std::function<void(UploadRecordDelegate&)> step) {
  std::weak_ptr<UploadRecordDelegate> weak = weak_from_this();
  env_.loop->performAfter(
      delay,
      [weak, step = std::move(step)] {
        if (auto self = weak.lock()) step(*self);
      },
      this, action);
}

bool UploadRecordDelegate::queueChunk(const UploadingInfoCoder& info) {
  const std::string name = info.fileName.value_or("");
  return transferOf(env_.transfer)
      .addUploadRecordTask(uploadingPath(name).string(), info.proxyUrl.value_or(""), info.chunkSize, info.chunkIndex);
}

bool UploadRecordDelegate::queueProgressQuery(const UploadingInfoCoder& info) {
  logLine(LogLevel::kDebug, "fileName:{} proxyUrl:{}", info.fileName.value_or(""), info.proxyUrl.value_or(""));
  return transferOf(env_.transfer).addQueryUploadProgressTask(info.fileName.value_or(""), info.proxyUrl.value_or(""));
}

bool UploadRecordDelegate::querySave(const UploadingInfoCoder& info) {
  logLine(LogLevel::kDebug, "fileName:{} proxyUrl:{}", info.fileName.value_or(""), info.proxyUrl.value_or(""));
  return transferOf(env_.transfer).addQuerySaveUploadFileTask(info.fileName.value_or(""), info.proxyUrl.value_or(""));
}

void UploadRecordDelegate::stepFailed(const std::string& fileName, std::function<void(UploadRecordDelegate&)> retry,
                                      const char* warning) {
  const auto found = mValidRetryCount_.find(fileName);
  const std::uint32_t left = found == mValidRetryCount_.end() ? 0 : found->second;
  if (left == 0) {
    logLine(LogLevel::kError, "no valid retry count for use, stop retry");
    if (found != mValidRetryCount_.end()) found->second = 0;
    signalUploadFailed_.emit(fileName);
    return;
  }
  logLine(LogLevel::kWarning, "{}", warning);
  // Waiting for its retry, the upload is under way even once its last retry is taken from the count.
  mRetryWaiting_.insert(fileName);
  performLater(kRetryDelay, "retry:" + fileName, [fileName, retry = std::move(retry)](UploadRecordDelegate& self) {
    self.mRetryWaiting_.erase(fileName);
    retry(self);
  });
  mValidRetryCount_[fileName] = left - 1;
}

// ---- the screens' operations

bool UploadRecordDelegate::uploadChannelRecord(const std::string& path) {
  Traced traced("uploadChannelRecord");
  const std::string name = FileService::getFilenameFromPath(path);
  if (!FileService::isPlainName(name)) {
    logLine(LogLevel::kError, "no file name in {}", path);
    return false;
  }
  if (env_.files->hasUploadingInfoFile(uid(), name)) return false;
  const auto size = Utils::getFileSize(path);
  if (const auto refusal = uploadRefusalOf(size)) {
    logLine(LogLevel::kError, "cannot upload {}: {}", path, *refusal);
    return false;
  }
  // A folder has a size of its own: moved into the uploading folder it would become an upload
  // whose chunks can never be read, failing at every run.
  std::error_code typeError;
  if (!std::filesystem::is_regular_file(path, typeError)) {
    logLine(LogLevel::kError, "cannot upload {}: it is not a file", path);
    return false;
  }
  UploadingInfoCoder info;
  info.lastUploadingTs = static_cast<std::int32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(env_.loop->clock()->wallNow().time_since_epoch()).count());
  info.proxyUrl = std::string();
  info.fileSize = static_cast<std::int32_t>(*size);
  info.fileName = name;
  // The record first, then the move: a program ended between the two leaves the take where it was
  // and a record without its file, which the next run drops; never a file in the uploading folder
  // that no record describes.
  store(info);
  if (!env_.files->hasUploadingInfoFile(uid(), name)) {
    logLine(LogLevel::kError, "cannot keep the upload record of {}", name);
    return false;
  }
  const auto target = uploadingPath(name);
  if (!Utils::renameFile(path, target)) {
    logLine(LogLevel::kError, "rename from {} to {} failed!", path, target.string());
    env_.files->removeUploadingInfoCoder(uid(), name);
    return false;
  }
  querySingerPhoto(name);
  resetCount(name);
  return true;
}

void UploadRecordDelegate::continueUpload(const std::string& fileName) {
  Traced traced("continueUpload");
  if (isUnderWay(fileName)) {
    // Its step is in hand or its retry waits: asking again would send the step twice and cut the
    // retry's wait short.
    logLine(LogLevel::kInfo, "upload of {} is under way, not started again", fileName);
    return;
  }
  auto info = record(fileName);
  if (!info) {
    // No upload of that name under way (its file is not in the uploading folder). Handing the bare
    // name on as a path would look for it in the program's working folder: the take is never found
    // there, so the user's "go on" would do nothing and report nothing, or a stranger file of that
    // name would be moved away and uploaded. The take is looked for where it waits, in the
    // unpublished folder; a name that is not there is reported as a failed upload.
    logLine(LogLevel::kError, "UploadingInfoCoder for {} not exist!!", fileName);
    const auto unpublished = FileService::isPlainName(fileName) ? env_.files->getUnpublishedDir(uid()) / fileName
                                                                : FileService::Path();
    if (unpublished.empty() || !Utils::isFileExisted(unpublished) || !uploadChannelRecord(unpublished.string())) {
      signalUploadFailed_.emit(fileName);
      return;
    }
    signalStartUpload_.emit(fileName);
    return;
  }
  if (mQueriedSingerPhotoFileNames_.count(fileName) > 0) mWentOnBeforePhoto_.insert(fileName);
  if (info->proxyUrl && !info->proxyUrl->empty()) {
    queueProgressQuery(*info);
  } else {
    logLine(LogLevel::kInfo, "No proxyUrl found! start upload directly for fileName:{}", fileName);
    if (offsetOf(*info) < currentLength(fileName))
      doNextUploadChunk(fileName);
    else
      querySave(*info);
  }
  resetCount(fileName);
  signalStartUpload_.emit(fileName);
}

void UploadRecordDelegate::startUploadingUnfinished() {
  Traced traced("startUploadingUnfinished");
  // A program ended in the middle of writing an upload record leaves the half-written copy.
  for (const std::string& leftover : files::removeLeftoverTemporaries(env_.files->getUploadingMetaDir(uid())))
    logLine(LogLevel::kInfo, "half-written upload record {} removed", leftover);
  // A record whose file has gone on (the program ended between the move and the record's removal)
  // is finished: it would only hold the name.
  const std::string suffix = ".uploading";
  for (const std::string& entry :
       FileService::listNames(env_.files->getUploadingMetaDir(uid())).value_or(std::vector<std::string>{})) {
    if (!entry.ends_with(suffix)) continue;
    const std::string name = entry.substr(0, entry.size() - suffix.size());
    if (Utils::isFileExisted(uploadingPath(name))) continue;
    logLine(LogLevel::kWarning, "upload record of {} without its file, removed", name);
    env_.files->removeUploadingInfoCoder(uid(), name);
  }
  for (const std::string& name : env_.files->getUploadingFiles(uid()).value_or(std::vector<std::string>{})) {
    // An upload this run has in hand (the configuration answer comes again, or another caller asks
    // after it) goes on at its own pace.
    // Its photo query is out too: asking again would send its first step twice.
    if (isUnderWay(name) || mQueriedSingerPhotoFileNames_.count(name) > 0) continue;
    const auto meta = env_.files->getRecordingMetaInfo(name);
    if (meta && meta->performerCardUrl && !meta->performerCardUrl->empty()) {
      if (name.front() == '.' || name == "meta") continue;
      continueUpload(name);
    } else {
      // No retry count on this road: the upload is tracked from its first step that succeeds, and
      // a failure before that stops it at once.
      querySingerPhoto(name);
    }
  }
}

float UploadRecordDelegate::queryUPloadFileProgress(const std::string& path) const {
  const auto info = env_.files->getUploadingInfoCoder(uid(), FileService::getFilenameFromPath(path));
  if (!info || info->fileSize == 0) return 0;
  return static_cast<float>(static_cast<double>(offsetOf(*info)) * 100.0 / info->fileSize);
}

std::int32_t UploadRecordDelegate::queryUploadStatus(const std::string& path) const {
  const auto found = mValidRetryCount_.find(FileService::getFilenameFromPath(path));
  if (found == mValidRetryCount_.end()) return -1;
  return found->second > 0 ? 0 : 1;
}

std::uint32_t UploadRecordDelegate::queryUploadFailCount() const {
  std::uint32_t failed = 0;
  for (const auto& [name, count] : mValidRetryCount_) failed += count == 0 ? 1 : 0;
  return failed;
}

std::uint32_t UploadRecordDelegate::queryUploadingCount() const {
  std::uint32_t running = 0;
  for (const auto& [name, count] : mValidRetryCount_)
    running += count > 0 && env_.files->getRecordingMetaInfo(name) ? 1 : 0;
  return running;
}

// ---- performer photos

void UploadRecordDelegate::querySingerPhoto(const std::string& fileName) {
  logLine(LogLevel::kDebug, "query singer photo for {}", fileName);
  const auto meta = env_.files->getRecordingMetaInfo(fileName);
  const std::vector<std::int32_t> performers =
      meta && meta->performer_list ? *meta->performer_list : std::vector<std::int32_t>{};
  // Signed out the query does not go out; the next time-out asks again, so the take waits for the
  // login and its answer.
  if (auto soc = env_.soc.lock()) soc->querySingerPhoto(performers, fileName);
  mQueriedSingerPhotoFileNames_.insert(fileName);
  performLater(kSingerPhotoTimeout, "photo:" + fileName,
               [fileName](UploadRecordDelegate& self) { self.onQuerySingerPhotoTimeOut(fileName); });
}

void UploadRecordDelegate::onQuerySingerPhotoTimeOut(const std::string& fileName) {
  // Only the answer ends the repetition, however many time-outs pass: the card is asked for again
  // every 5 s. A take that no longer waits in the uploading folder (its upload went through on
  // another road, or it was taken away) stops asking: its repetition would otherwise send a query
  // every 5 s for the rest of the run about an upload that is over.
  if (!Utils::isFileExisted(uploadingPath(fileName))) {
    logLine(LogLevel::kInfo, "{} no longer waits for upload, its singer photo is not asked for again", fileName);
    mQueriedSingerPhotoFileNames_.erase(fileName);
    mWentOnBeforePhoto_.erase(fileName);
    return;
  }
  querySingerPhoto(fileName);
}

void UploadRecordDelegate::onSingerPhotoAck(const std::string& context, const pb::SingerPhotoAck& ack) {
  Traced traced("onSingerPhotoAck");
  const std::string& fileName = context;
  if (mQueriedSingerPhotoFileNames_.erase(fileName) > 0) {
    logLine(LogLevel::kDebug, "try cancel previous perform request");
    env_.loop->cancel(this, "photo:" + fileName);
    logLine(LogLevel::kDebug, "cancel success");
  }
  if (auto meta = env_.files->getRecordingMetaInfo(fileName); meta && meta->performer_list) {
    bool found = false;
    for (const std::int32_t performer : *meta->performer_list) {
      for (const auto& singer : ack.singnerlist()) {
        if (static_cast<std::int32_t>(singer.uid()) != performer) continue;
        logLine(LogLevel::kDebug, "performer card url found!!!");
        meta->performerCardUrl = singer.photourl();
        env_.files->saveRecordingMetaInfo(*meta, fileName);
        found = true;
        break;
      }
      if (found) break;
    }
  }
  // An upload that went on while its photo query was out (the restart road asks for the photo
  // without taking the upload in hand, and the user's "go on" then sent its step) has its step in
  // hand already, or waiting for its retry. Sending the next step here as well would send a chunk
  // or the save a second time, or cut a failed step's 10 s wait short.
  if (mWentOnBeforePhoto_.erase(fileName) > 0) {
    logLine(LogLevel::kInfo, "upload of {} went on before its singer photo came, no step sent again", fileName);
    return;
  }
  sendNextOrSave(fileName);
}

void UploadRecordDelegate::sendNextOrSave(const std::string& fileName) {
  const auto info = record(fileName);
  // Every chunk may have been taken before a restart: then the save is what is left to do.
  if (info && offsetOf(*info) >= currentLength(fileName)) {
    logLine(LogLevel::kInfo, "all chunks of {} were taken, asking to save it", fileName);
    saveUploadFile(*info);
    return;
  }
  doNextUploadChunk(fileName);
}

// ---- chunks

void UploadRecordDelegate::doNextUploadChunk(const std::string& fileName) {
  Traced traced("doNextUploadChunk");
  logLine(LogLevel::kDebug, "fileName:{}", fileName);
  const auto info = record(fileName);
  if (!info) {
    logLine(LogLevel::kError, "no UploadingInfoCoder found!!!!");
    return;
  }
  if (offsetOf(*info) < currentLength(fileName))
    queueChunk(*info);
  else
    logLine(LogLevel::kWarning, "all data has been uploaded!!!!");
}

void UploadRecordDelegate::uploadRecordChunkFinished(const Value& result) {
  Traced traced("uploadRecordChunkFinished");
  const std::string fileName = FileService::getFilenameFromPath(textOf(result, "key_upload_filename"));
  bool ok = textOf(result, "key_result") == "result_ok";
  std::int64_t block = -1;
  if (ok) {
    const auto index = result.find("key_block_index");
    if (index != result.end() && index->is_number_integer()) block = index->get<std::int64_t>();
  }
  auto info = record(fileName);
  if (!info) {
    logLine(LogLevel::kError, "no UploadingInfoCoder found!!!!");
    return;
  }
  logLine(LogLevel::kDebug, "upload record {} with chunkindex {} result:{}", fileName, info->chunkIndex, ok ? 1 : 0);
  if (ok && (block < 0 || !isChunkIndexValid(*info, block + 1))) {
    // A chunk number past the end would skip the file's rest or point nowhere: the chunk failed.
    logLine(LogLevel::kError, "upload server named chunk {} of {}, which has no such chunk", block, fileName);
    ok = false;
  }
  if (ok) {
    resetCount(fileName);
    info->proxyUrl = textOf(result, "key_using_upload_proxy");
    info->chunkIndex = static_cast<std::int32_t>(block + 1);
    logLine(LogLevel::kDebug, "info.chunkIndex:{}", info->chunkIndex);
    const std::int32_t percent = percentOf(*info);
    signalChannelRecordUploadProgress_.emit(fileName, percent);
    store(*info);
    doNextUploadChunk(fileName);
  } else {
    const std::string warning = fmt::format("upload record {} with chunkindex {} failed! retry later after {}",
                                            fileName, info->chunkIndex, kRetryDelay.count());
    stepFailed(
        fileName, [fileName](UploadRecordDelegate& self) { self.doNextUploadChunk(fileName); }, warning.c_str());
  }
  if (offsetOf(*info) >= currentLength(fileName)) saveUploadFile(*info);
}

// ---- progress and save

void UploadRecordDelegate::getUploadProgress(const UploadingInfoCoder& info) { queueProgressQuery(info); }

void UploadRecordDelegate::saveUploadFile(const UploadingInfoCoder& info) { querySave(info); }

void UploadRecordDelegate::queryFailed(const std::string& fileName, QueryStep again, const char* warning) {
  stepFailed(
      fileName,
      [fileName, again](UploadRecordDelegate& self) {
        if (auto record = self.record(fileName)) (self.*again)(*record);
      },
      warning);
}

std::optional<UploadRecordDelegate::QueryAnswer> UploadRecordDelegate::answerOf(const Value& task, QueryStep again,
                                                                                const char* warning,
                                                                                std::string_view word) {
  QueryAnswer answer;
  answer.fileName = textOf(task, "mFileName");
  const std::string text = textOf(task, "mResponseStr");
  const bool success = task.is_object() && task.value("mSuccessed", false);
  auto info = record(answer.fileName);
  if (!info) {
    logLine(LogLevel::kError, "UploadingInfoCoder not found");
    return std::nullopt;
  }
  answer.info = std::move(*info);
  if (!success) {
    queryFailed(answer.fileName, again, warning);
    return std::nullopt;
  }
  auto reply = readUploadQueryReply(text, word);
  if (reply.form == UploadQueryReply::Form::kOther) {
    // The service answered: the count is set to the maximum again, though the text is not used.
    resetCount(answer.fileName);
    logLine(LogLevel::kError, "no valid {} found!!!", word);
    return std::nullopt;
  }
  // "progress" or "recpath" without the colon and what follows it tells nothing: the step failed.
  // Its count is not set to the maximum first, or such answers would be retried without end.
  if (reply.form == UploadQueryReply::Form::kCut) {
    queryFailed(answer.fileName, again, warning);
    return std::nullopt;
  }
  answer.rest = std::move(reply.rest);
  return answer;
}

void UploadRecordDelegate::queryUploadFileProgressFinished(const Value& task) {
  Traced traced("queryUploadFileProgressFinished");
  constexpr const char* kWarning = "query upload file progress failed!!! retry later";
  auto answer = answerOf(task, &UploadRecordDelegate::getUploadProgress, kWarning, "progress");
  if (!answer) return;
  const std::string& fileName = answer->fileName;
  UploadingInfoCoder& info = answer->info;
  if (answer->rest != "done") {
    const std::int64_t next = uploadProgressNumber(answer->rest);
    if (!isChunkIndexValid(info, next)) {
      logLine(LogLevel::kError, "upload server named chunk {} of {}, which has no such chunk", next, fileName);
      return queryFailed(fileName, &UploadRecordDelegate::getUploadProgress, kWarning);
    }
    info.chunkIndex = static_cast<std::int32_t>(next);
    store(info);
  }
  resetCount(fileName);
  std::int32_t percent = 100;
  if (offsetOf(info) < info.fileSize) {
    percent = percentOf(info);
    doNextUploadChunk(fileName);
  } else {
    saveUploadFile(info);
  }
  logLine(LogLevel::kDebug, "upload progress for {} is {}", fileName, percent);
  signalChannelRecordUploadProgress_.emit(fileName, percent);
}

void UploadRecordDelegate::querySaveUploadFileFinished(const Value& task) {
  Traced traced("querySaveUploadFileFinished");
  constexpr const char* kWarning = "query save upload file failed!!! retry later";
  auto answer = answerOf(task, &UploadRecordDelegate::saveUploadFile, kWarning, "recpath");
  if (!answer) return;
  const std::string& fileName = answer->fileName;
  const std::string& url = answer->rest;
  // The uploaded file takes the last part of the address, which must be one plain name.
  const auto named = uploadedNameOf(url);
  if (!named) {
    logLine(LogLevel::kError, "recpath {} names no file, upload of {} not finished", url, fileName);
    return queryFailed(fileName, &UploadRecordDelegate::saveUploadFile, kWarning);
  }
  const std::string& uploadedName = *named;
  mValidRetryCount_.erase(fileName);
  auto meta = env_.files->getRecordingMetaInfo(uploadingPath(fileName));
  if (!meta) {
    logLine(LogLevel::kError, "RecordingInfoCoder not found");
    return;
  }
  const auto refuse = [&] {
    // The file stays in the uploading folder with its record: nothing is lost, the user may retry.
    logLine(LogLevel::kError, "cannot move {} to the uploaded folder as {}", fileName, uploadedName);
    mValidRetryCount_[fileName] = 0;
    signalUploadFailed_.emit(fileName);
  };
  if (Utils::isFileExisted(env_.files->getUploadedDir(uid()) / uploadedName)) return refuse();
  // The meta record goes first under the new name: a program ended right after the move leaves an
  // uploaded file that publishing knows, never one it would throw away for want of a meta record.
  meta->recordingUrl = url;
  env_.files->saveRecordingMetaInfo(*meta, uploadedName);
  if (!env_.files->localAudioFileUploadOkForUser(uid(), fileName, uploadedName)) {
    if (uploadedName != fileName) env_.files->removeRecordingMetaInfo(uploadedName);
    return refuse();
  }
  if (uploadedName != fileName) env_.files->removeRecordingMetaInfo(fileName);
  if (auto soc = env_.soc.lock()) soc->sendUnpublishedRecords();
  env_.files->removeUploadingInfoCoder(uid(), fileName);
}

// ---- network changes

void UploadRecordDelegate::reachabilityChanged(int status) {
  if (status == kReachableViaWiFi) {
    const std::uint32_t maximum = getMaxRetryCount();
    std::vector<std::string> names;
    for (const auto& [name, count] : mValidRetryCount_) names.push_back(name);
    for (const std::string& name : names) {
      const auto found = mValidRetryCount_.find(name);
      if (found == mValidRetryCount_.end()) continue;
      if (found->second == 0) continueUpload(name);
      mValidRetryCount_[name] = maximum;
    }
  } else if (status == kReachableViaWWAN) {
    const std::uint32_t maximum = getMaxRetryCount();
    for (auto& [name, count] : mValidRetryCount_) count = std::min(count, maximum);
  }
}

}  // namespace zorva
