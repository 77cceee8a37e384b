#include "foundation/transfer/NetworkTaskMgr2.h"

#include <cstdio>

#include <fmt/format.h>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/net/Reachability.h"
#include "foundation/transfer/DownloadTaskInfos.h"
#include "foundation/transfer/MediaServerAddress.h"
#include "foundation/transfer/UploadTaskInfos.h"
#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"
#include "platform/Text.h"

namespace zorva {

namespace {

std::mutex sharedMutex;

// The shared manager observes the default notification centre: the centre is made first, so that
// at the process's exit it goes after the manager (static objects go in the reverse order).
std::shared_ptr<NetworkTaskMgr2>& sharedManager() {
  NotificationCenter::defaultCenter();
  static std::shared_ptr<NetworkTaskMgr2> manager;
  return manager;
}

constexpr std::size_t kMinImageUrlLength = 5;

bool endsInGif(const std::string& url) {
  if (url.size() < 4) return false;
  std::string tail = url.substr(url.size() - 4);
  for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".gif";
}

template <class Task>
void setDelegate(Task& task, const std::shared_ptr<NetworkTaskDelegate>& delegate) {
  task.mDelegate = delegate;
  task.hasDelegate = delegate != nullptr;
}

// A picture download of the address, stored under its name.
std::shared_ptr<DownloadImageTaskInfo> imageTask(const std::string& url, Value values, const std::string& action,
                                                 bool directDown) {
  auto task = std::make_shared<DownloadImageTaskInfo>();
  task->mKey = task->mUrl = url;
  task->mAction = action;
  task->mDict = std::move(values);
  task->mDirectDownload = directDown;
  return task;
}

}  // namespace

NetworkTaskMgr2::NetworkTaskMgr2()
    : mTaskQueue(std::make_unique<OperationQueue>(kMaxConcurrentTasks, "NetworkTaskMgr2")) {
  NotificationCenter::defaultCenter().addObserver(this, kNetworkReachabilityChangedNotification, nullptr,
                                                  [this](const Notification& n) { reachabilityChanged(n); });
}

NetworkTaskMgr2::~NetworkTaskMgr2() {
  NotificationCenter::defaultCenter().removeObserver(this);
  mTaskQueue.reset();
}

NetworkTaskMgr2& NetworkTaskMgr2::shareNetworkTaskMgr() {
  std::lock_guard lock(sharedMutex);
  auto& manager = sharedManager();
  if (!manager) manager = std::make_shared<NetworkTaskMgr2>();
  return *manager;
}

void NetworkTaskMgr2::setShared(std::shared_ptr<NetworkTaskMgr2> manager) {
  std::lock_guard lock(sharedMutex);
  sharedManager() = std::move(manager);
}

void NetworkTaskMgr2::finishSharedTransfers() {
  std::shared_ptr<NetworkTaskMgr2> manager;
  {
    std::lock_guard lock(sharedMutex);
    manager = sharedManager();
  }
  if (!manager) return;
  manager->mTaskQueue->cancelAll();
  manager->waitForTransfers();
}

void NetworkTaskMgr2::waitForTransfers() { mTaskQueue->waitUntilAllFinished(); }

bool NetworkTaskMgr2::isTaskAlreadyExisted(const std::string& key) const {
  std::lock_guard lock(registryMutex_);
  return mExistedTask.count(key) != 0;
}

bool NetworkTaskMgr2::registerKey(const std::string& key) {
  std::lock_guard lock(registryMutex_);
  return mExistedTask.insert(key).second;
}

void NetworkTaskMgr2::removeKey(const std::string& key) {
  std::lock_guard lock(registryMutex_);
  mExistedTask.erase(key);
}

std::size_t NetworkTaskMgr2::pendingTaskCount() const { return mTaskQueue->operationCount(); }

bool NetworkTaskMgr2::addDownloadTask(std::shared_ptr<TaskInfo> task) {
  if (!registerKey(task->mKey)) return false;
  mTaskQueue->add([this, task] { runDownloadTask(*task); });
  return true;
}

bool NetworkTaskMgr2::addUploadTask(std::shared_ptr<TaskInfo> task) {
  if (!registerKey(task->mKey)) return false;
  mTaskQueue->add([this, task] { runUploadTask(*task); });
  return true;
}

bool NetworkTaskMgr2::addCommonDownloadTask(const std::string& url, Value values, const std::string& action) {
  if (isTaskAlreadyExisted(url)) return false;
  auto task = std::make_shared<DownloadCommonTaskInfo>();
  task->mKey = task->mUrl = url;
  task->mAction = action;
  task->mDict = values.is_null() ? Value::object() : std::move(values);
  return addDownloadTask(task);
}

bool NetworkTaskMgr2::addDownloadImageTask(const std::string& url, Value values, const std::string& action,
                                           bool directDown, const std::shared_ptr<NetworkTaskDelegate>& delegate) {
  if (isTaskAlreadyExisted(url) || url.size() < kMinImageUrlLength) return false;
  auto task = imageTask(url, std::move(values), action, directDown || endsInGif(url));
  setDelegate(*task, delegate);
  return addDownloadTask(task);
}

bool NetworkTaskMgr2::addDownloadSingerCardImageTask(const std::string& url, Value values, const std::string& action,
                                                     bool directDown,
                                                     const std::shared_ptr<NetworkTaskDelegate>& delegate) {
  if (isTaskAlreadyExisted(url)) return false;
  auto task = imageTask(url, std::move(values), action, directDown);
  task->mIsDownloadingSingerCard = true;
  setDelegate(*task, delegate);
  return addDownloadTask(task);
}

bool NetworkTaskMgr2::addDownloadAlbumTask(std::int32_t uid, std::int32_t picId, const std::string& type,
                                           Value values, const std::string& action,
                                           const std::shared_ptr<NetworkTaskDelegate>& delegate) {
  const auto key = fmt::format("{}_{}_{}", uid, picId, type);
  if (isTaskAlreadyExisted(key)) return false;
  auto task = std::make_shared<DownloadAlbumTaskInfo>();
  task->mKey = task->mUrl = key;
  task->mAction = action;
  task->mDict = std::move(values);
  task->mUid = uid;
  task->mPicId = picId;
  task->mPicType = type;
  setDelegate(*task, delegate);
  return addDownloadTask(task);
}

bool NetworkTaskMgr2::addDownloadImAudioTask(const std::string& url, Value values,
                                             const std::shared_ptr<NetworkTaskDelegate>& delegate) {
  if (isTaskAlreadyExisted(url)) return false;
  auto task = std::make_shared<DownloadAudioTaskInfo>();
  task->mKey = task->mUrl = url;
  task->mAction = "kDownloadImAudioNotification";
  task->mDict = std::move(values);
  setDelegate(*task, delegate);
  return addDownloadTask(task);
}

bool NetworkTaskMgr2::addUploadImImageTask(const std::string& path, std::int32_t peerId, std::int32_t msgId,
                                           bool isColonyImage) {
  if (isTaskAlreadyExisted(path)) return false;
  auto task = std::make_shared<UploadImImageTaskInfo>();
  task->mKey = task->mUploadFilepath = path;
  task->mUrl = task->getUploadUrl();
  task->mMsgId = msgId;
  task->mPeerId = peerId;
  task->mIsColonyImage = isColonyImage;
  task->mAction = "kUploadImImageNotification";
  task->mDict = Value{{"key_task_id", msgId}};
  return addUploadTask(task);
}

bool NetworkTaskMgr2::addUploadImAudioTask(const std::string& path, std::int32_t peerId, std::int32_t msgId,
                                           const std::string& duration) {
  if (isTaskAlreadyExisted(path)) return false;
  auto task = std::make_shared<UploadImAudioTaskInfo>();
  task->mKey = task->mUploadFilepath = path;
  task->mUrl = task->getUploadUrl();
  task->mMsgId = msgId;
  task->mPeerId = peerId;
  task->mDuration = duration;
  task->mAction = "kUploadImAudioNotification";
  task->mDict = Value{{"key_task_id", msgId}};
  return addUploadTask(task);
}

bool NetworkTaskMgr2::addUploadRecordTask(const std::string& path, const std::string& proxyUrl,
                                          std::int32_t chunkSize, std::int32_t chunkIndex) {
  const auto key = fmt::format("{}.{}", path, chunkIndex);
  Utils::logf(LogModule::kNetwork, LogLevel::kDebug, "try addUploadRecordTask key:{}", key);
  auto task = std::make_shared<UploadChannelRecordInfo>();
  task->mKey = key;
  task->mUploadFilepath = path;
  task->proxyUrl = proxyUrl;
  task->chunkSize = chunkSize;
  task->chunkIndex = chunkIndex;
  task->mAction = "kUploadRecordNotification";
  task->mDict = Value{{"key_upload_filename", path}};
  if (isTaskAlreadyExisted(key) || !addUploadTask(task)) {
    Utils::logf(LogModule::kNetwork, LogLevel::kWarning, "addUploadRecordTask key {} already exist", key);
    return false;
  }
  return true;
}

bool NetworkTaskMgr2::addGalleryTask(std::shared_ptr<UploadGalleryImageInfo> task, const std::string& fullFilePath,
                                     const std::string& origFilePath, std::int32_t picId, bool traceRefusal) {
  const auto& key = fullFilePath.empty() ? origFilePath : fullFilePath;
  if (key.empty()) return false;
  task->mKey = key;
  task->mFullFilePath = fullFilePath;
  task->mOrigFilePath = origFilePath;
  task->mPicId = picId;
  task->mAction = "kUploadGalleryNotification";
  if (isTaskAlreadyExisted(key) || !addUploadTask(task)) {
    if (traceRefusal) Utils::consoleLog("upload task already existed:" + key);
    return false;
  }
  return true;
}

bool NetworkTaskMgr2::addUploadGalleryImageTask(const std::string& fullFilePath, const std::string& origFilePath,
                                                std::int32_t picId) {
  return addGalleryTask(std::make_shared<UploadGalleryImageInfo>(), fullFilePath, origFilePath, picId, true);
}

bool NetworkTaskMgr2::addUploadPortraitTask(const std::string& fullFilePath, const std::string& origFilePath,
                                            std::int32_t picId) {
  return addGalleryTask(std::make_shared<UploadPortraitInfo>(), fullFilePath, origFilePath, picId, false);
}

bool NetworkTaskMgr2::addQueryTask(const std::string& fileName, const std::string& proxyUrl, const char* operation,
                                   const char* paramsPrefix, const char* refusalLog) {
  auto task = std::make_shared<QueryTaskInfo>();
  task->mKey = fileName + proxyUrl + operation;
  task->mOperation = operation;
  task->mFileName = fileName;
  task->mProxyUrl = proxyUrl;
  // The name goes into the query escaped: whatever it holds, it stays the one value of "f".
  task->mParams = paramsPrefix + text::percentEscape(fileName);
  if (!registerKey(task->mKey)) {
    Utils::logf(LogModule::kNetwork, LogLevel::kWarning, "{} key {} already exist", refusalLog, task->mKey);
    return false;
  }
  mTaskQueue->add([this, task] { runQueryTask(*task); });
  return true;
}

bool NetworkTaskMgr2::addQueryUploadProgressTask(const std::string& fileName, const std::string& proxyUrl) {
  return addQueryTask(fileName, proxyUrl, kQueryOperationProgress, "o=c&f=", "addQueryUploadProgressTask");
}

bool NetworkTaskMgr2::addQuerySaveUploadFileTask(const std::string& fileName, const std::string& proxyUrl) {
  return addQueryTask(fileName, proxyUrl, kQueryOperationSave, "o=s&f=", "addQuerySaveUploadFileTask");
}

void NetworkTaskMgr2::postDownloadResult(TaskInfo& task) {
  if (task.hasDelegate) {
    if (const auto delegate = task.mDelegate.lock()) delegate->DownloadFinished(task.mSuccessed, task.mDict);
    return;
  }
  if (!task.mDict.is_object()) task.mDict = Value::object();
  task.mDict["key_result"] = task.mSuccessed ? "result_ok" : "result_failed";
  if (dynamic_cast<DownloadCommonTaskInfo*>(&task) != nullptr && !task.mResponseData.empty())
    task.mDict["key_data"] = bytesValue(task.mResponseData);
  // The task is released after delivery, so its dictionary moves into the notification.
  NotificationCenter::defaultCenter().post(task.mAction, this, std::move(task.mDict));
}

void NetworkTaskMgr2::postUploadResult(TaskInfo& task) {
  auto uploadFileName = [&task] {
    return task.mDict.is_object() && task.mDict.contains("key_upload_filename")
               ? task.mDict["key_upload_filename"].dump()
               : std::string("(null)");
  };
  Utils::log(LogModule::kNetwork, LogLevel::kDebug, "NetworkTaskMgr2 postUploadResult Enter:");
  Utils::logf(LogModule::kNetwork, LogLevel::kDebug, "KEY_UPLOADP_FILENAME before:{}", uploadFileName());
  if (!task.mDict.is_object()) task.mDict = Value::object();
  task.mDict["key_result"] = task.mSuccessed ? "result_ok" : "result_failed";
  Utils::logf(LogModule::kNetwork, LogLevel::kDebug, "KEY_UPLOADP_FILENAME after:{}", uploadFileName());
  NotificationCenter::defaultCenter().post(task.mAction, this, task.mDict);
  Utils::log(LogModule::kNetwork, LogLevel::kDebug, "NetworkTaskMgr2 postUploadResult Exit:");
}

void NetworkTaskMgr2::postQueryResult(QueryTaskInfo& task) {
  NotificationCenter::defaultCenter().post(task.mAction, &task, task.toValue());
}

std::string NetworkTaskMgr2::caculateDownloadUrl(const std::filesystem::path& file, const std::string& type) const {
  return zorva::caculateDownloadUrl(file, type);
}

void NetworkTaskMgr2::reachabilityChanged(const Notification& notification) {
  Utils::consoleLog("reachability really changed");
  const auto* reachability = static_cast<const Reachability*>(notification.sender);
  if (reachability == nullptr || reachability->currentReachabilityStatus() != kNotReachable) return;
  std::lock_guard lock(registryMutex_);
  mExistedTask.clear();
}

}  // namespace zorva
