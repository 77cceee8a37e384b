// The runners of NetworkTaskMgr2: one synchronous request per address on a queue thread.
#include <chrono>
#include <functional>
#include <typeinfo>

#include "foundation/device/MilliSecondClass.h"
#include "foundation/logging/Log.h"
#include "foundation/ports/TransferPorts.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/DownloadTaskInfos.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "foundation/transfer/TransferSettings.h"
#include "foundation/transfer/UploadRequestBuilder.h"
#include "foundation/transfer/UploadTaskInfos.h"
#include "platform/Files.h"
#include "platform/HttpClient.h"
#include "platform/RunLoop.h"

namespace zorva {

namespace {

constexpr auto kDownloadTimeout = std::chrono::seconds(60);

std::int64_t uptimeMs() { return static_cast<std::int64_t>(MilliSecondClass::getUptimeInMilliseconds()); }

bool hasHostPart(const std::string& url) {
  const auto host = Utils::getSubString(url, "//", "/");
  return host && !host->empty();
}

void reportDownload(const TaskInfo& task, bool ok, int failed, std::int64_t elapsed, std::int64_t bytes) {
  const auto stats = TransferStatisticPort::shared();
  if (!stats) return;
  if (dynamic_cast<const DownloadAudioTaskInfo*>(&task)) {
    ok ? stats->downloadMsg(failed, elapsed, bytes) : stats->downloadMsgFail();
  } else if (dynamic_cast<const DownloadAlbumTaskInfo*>(&task)) {
    ok ? stats->downloadPhoto(elapsed, failed, bytes) : stats->downloadPhotoFail();
  } else if (dynamic_cast<const DownloadImageTaskInfo*>(&task)) {
    ok ? stats->downloadImage(elapsed, failed, bytes) : stats->downloadImageFail();
  }
}

void reportUpload(const TaskInfo& task, bool ok, int failed, std::int64_t elapsed, std::int64_t size) {
  const auto stats = TransferStatisticPort::shared();
  if (!stats) return;
  if (const auto* audio = dynamic_cast<const UploadImAudioTaskInfo*>(&task)) {
    ok ? stats->uploadVoiceMsg(failed, UploadRequestBuilder::getIntTimeFromString(audio->mDuration), size)
       : stats->uploadVoiceMsgFailed();
  } else if (dynamic_cast<const UploadImImageTaskInfo*>(&task)) {
    ok ? stats->uploadImage(failed, elapsed, size) : stats->uploadImageFail();
  } else if (dynamic_cast<const UploadGalleryImageInfo*>(&task)) {
    ok ? stats->uploadPhoto(elapsed, failed, size) : stats->uploadPhotoFail();
  }
}

}  // namespace

void NetworkTaskMgr2::runDownloadTask(TaskInfo& task) {
  task.mSuccessed = false;
  const auto target = task.getTargetFileName();
  const auto* image = dynamic_cast<const DownloadImageTaskInfo*>(&task);
  const bool singerCard = image != nullptr && image->mIsDownloadingSingerCard;
  const auto settings = TransferSettings::shared();
  if (task.needsTargetFile() && !target) {
    Utils::logf(LogModule::kNetwork, LogLevel::kError, "download has no local file for url={}", task.mUrl);
  } else if (target && files::exists(*target)) {
    task.mSuccessed = true;
  } else {
    int failed = 0;
    for (const auto& url : task.getServerUrls()) {
      const auto start = uptimeMs();
      HttpRequest request;
      request.url = Utils::escapeString(url);
      request.timeout = kDownloadTimeout;
      request.maxResponseBytes = settings->maxDownloadBytes;
      if (singerCard) request.headers.emplace_back("Referer", settings->mobileWebHost);
      auto response = HttpClient::send(request);
      task.mResponseData = std::move(response.body);
      const auto elapsed = uptimeMs() - start;
      Utils::logf(LogModule::kNetwork, LogLevel::kDebug, "NSURLConnection download used: {} milli-seconds", elapsed);
      const bool ownUrl = url == task.mUrl && url.find("get_pic.php?") == std::string::npos;
      const bool report = !ownUrl && hasHostPart(url);
      if (response.status == 200) {
        const auto lastModified = response.header("Last-Modified");
        if (!lastModified.empty() && task.mDict.is_object()) task.mDict["key_last_m"] = lastModified;
        // A body that cannot be stored is a failed download, not a success: the caller would look
        // for a file that is not there.
        if (target && !files::writeAtomically(*target, task.mResponseData)) {
          Utils::logf(LogModule::kNetwork, LogLevel::kError, "download could not be stored for url={}", url);
          if (report) reportDownload(task, false, failed, elapsed, 0);
          break;
        }
        task.mSuccessed = true;
        Utils::logf(LogModule::kNetwork, LogLevel::kInfo, "download successed for url={}", url);
        if (report) reportDownload(task, true, failed, elapsed, static_cast<std::int64_t>(task.mResponseData.size()));
        break;
      }
      Utils::logf(LogModule::kNetwork, LogLevel::kInfo, "download failed with {} for url={}", response.status, url);
      if (report) reportDownload(task, false, failed, elapsed, 0);
      ++failed;
    }
  }
  task.onTaskFinished(task.mSuccessed);
  removeKey(task.mKey);
  RunLoop::performOnMain([this, &task] { postDownloadResult(task); }, true);
  Utils::logf(LogModule::kNetwork, LogLevel::kDebug, "finished task remove from task array {}", task.mKey);
}

void NetworkTaskMgr2::runQueryTask(QueryTaskInfo& task) {
  const auto url = task.mProxyUrl + "?" + task.mParams;
  Utils::logf(LogModule::kNetwork, LogLevel::kInfo, "runQueryTask with url:{}", url);
  HttpRequest request;
  request.url = url;
  request.timeout = kDownloadTimeout;
  request.maxResponseBytes = TransferSettings::shared()->maxDownloadBytes;
  const auto response = HttpClient::send(request);
  task.mSuccessed = false;
  if (response.status == 200) {
    task.mResponseStr = response.body;
    task.mSuccessed = true;
    Utils::logf(LogModule::kNetwork, LogLevel::kInfo, "runQueryTask successed with responseStr:{}", task.mResponseStr);
  }
  RunLoop::performOnMain([this, &task] { postQueryResult(task); }, true);
  removeKey(task.mKey);
  Utils::logf(LogModule::kNetwork, LogLevel::kWarning, "runQueryTask finished with statusCode:{}", response.status);
}

void NetworkTaskMgr2::runUploadTask(TaskInfo& task) {
  const auto& kind = typeid(task);
  if (kind == typeid(UploadGalleryImageInfo)) {
    doRunUploadGalleryImageTask(static_cast<UploadGalleryImageInfo&>(task));
  } else if (kind == typeid(UploadPortraitInfo)) {
    doRunUploadHeadPortraitTask(static_cast<UploadPortraitInfo&>(task));
  } else if (kind == typeid(UploadChannelRecordInfo)) {
    doRunUploadChannelRecordTask(static_cast<UploadChannelRecordInfo&>(task));
  } else {
    doRunUploadImAttachTask(task);
  }
}

void NetworkTaskMgr2::doRunUploadImAttachTask(TaskInfo& task) {
  const auto start = uptimeMs();
  task.mSuccessed = false;
  int failed = 0;
  std::int64_t size = 0;
  for (const auto& url : task.getServerUrls()) {
    const auto request = UploadRequestBuilder::getPostRequst(task, task.mUrl, url);
    if (!request) {
      Utils::logf(LogModule::kNetwork, LogLevel::kError, "upload file cannot be read: {}", task.mUploadFilepath);
      break;
    }
    auto response = HttpClient::send(*request);
    task.mResponseData = std::move(response.body);
    Utils::log(LogModule::kService, LogLevel::kInfo, "NSURLConnection created in NetworkTaskMgr.doRunUploadImAttachTask");
    size = static_cast<std::int64_t>(request->body.size());
    if (response.status == 200) {
      task.mSuccessed = true;
      break;
    }
    Utils::logf(LogModule::kNetwork, LogLevel::kInfo, "upload to {} answered {}", request->url, response.status);
    ++failed;
  }
  reportUpload(task, task.mSuccessed, failed, uptimeMs() - start, size);
  task.onTaskFinished(task.mSuccessed);
  RunLoop::performOnMain([this, &task] { postUploadResult(task); }, true);
  removeKey(task.mKey);
}

void NetworkTaskMgr2::doRunUploadGalleryImageTask(UploadGalleryImageInfo& task) {
  runPictureUpload(
      task,
      [](const std::string& url) {
        Utils::logf(LogModule::kService, LogLevel::kInfo, "NSURLConnection created in networktaskmgr url = |{}|", url);
      },
      [](const std::string& url) { return url; });
}

void NetworkTaskMgr2::doRunUploadHeadPortraitTask(UploadPortraitInfo& task) {
  runPictureUpload(
      task,
      [](const std::string&) {
        Utils::log(LogModule::kService, LogLevel::kInfo, "NSURLConnection created in networktaskmgr.doRunUploadHeadPortraitTask");
      },
      // The portrait store answers with where it keeps the picture.
      [&task](const std::string&) { return task.mResponseData; });
}

void NetworkTaskMgr2::runPictureUpload(UploadGalleryImageInfo& task, const std::function<void(const std::string&)>& sent,
                                       const std::function<std::string(const std::string&)>& takenAt) {
  const auto start = uptimeMs();
  task.mSuccessed = false;
  int failed = 0;
  std::int64_t size = 0;
  for (const auto& url : task.getServerUrls()) {
    const auto request = UploadRequestBuilder::getPostRequstForGallery(task, url);
    if (!request) {
      Utils::log(LogModule::kNetwork, LogLevel::kError, "upload picture cannot be read");
      break;
    }
    auto response = HttpClient::send(*request);
    task.mResponseData = std::move(response.body);
    sent(url);
    size = static_cast<std::int64_t>(request->body.size());
    if (response.status == 200) {
      task.mSuccessed = true;
      task.mUsingUrl = takenAt(url);
      break;
    }
    ++failed;
  }
  reportUpload(task, task.mSuccessed, failed, uptimeMs() - start, size);
  task.onTaskFinished(task.mSuccessed);
  RunLoop::performOnMain([this, &task] { postUploadResult(task); }, true);
  removeKey(task.mKey);
}

void NetworkTaskMgr2::doRunUploadChannelRecordTask(UploadChannelRecordInfo& task) {
  Utils::log(LogModule::kNetwork, LogLevel::kDebug, "doRunUploadChannelRecordTask Enter:");
  task.mSuccessed = false;
  for (const auto& url : task.getServerUrls()) {
    Utils::logf(LogModule::kNetwork, LogLevel::kInfo, "proxyUrl:{} filePath:{}", url, task.mUploadFilepath);
    const auto request = UploadRequestBuilder::getPostRequstForRecord(task, url, task.chunkSize, task.chunkIndex);
    if (!request) {
      Utils::logf(LogModule::kNetwork, LogLevel::kError, "recording chunk {} cannot be read", task.chunkIndex);
      break;
    }
    auto response = HttpClient::send(*request);
    task.mResponseData = std::move(response.body);
    Utils::logf(LogModule::kNetwork, LogLevel::kInfo, "statusCode:{}", response.status);
    if (response.status != 200) continue;
    Utils::logf(LogModule::kNetwork, LogLevel::kInfo, "responseStr:{}", task.mResponseData);
    const auto next = UploadRequestBuilder::nextChunkIndex(task.mResponseData);
    if (!next) {
      // Not a chunk answer (another text, a negative number): another proxy may answer properly.
      Utils::logf(LogModule::kNetwork, LogLevel::kError, "recording chunk reply from {} names no block", url);
      continue;
    }
    task.mSuccessed = true;
    task.proxyUrl = url;
    task.chunkIndex = *next;
    break;
  }
  task.onTaskFinished(task.mSuccessed);
  RunLoop::performOnMain([this, &task] { postUploadResult(task); }, true);
  removeKey(task.mKey);
  Utils::log(LogModule::kNetwork, LogLevel::kDebug, "doRunUploadChannelRecordTask Exit:");
}

}  // namespace zorva
