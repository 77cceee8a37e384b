#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "foundation/transfer/NetworkTaskDelegate.h"
#include "foundation/transfer/TaskInfo.h"
#include "platform/Value.h"

namespace zorva {

class OperationQueue;
class UploadChannelRecordInfo;
class UploadGalleryImageInfo;
class UploadPortraitInfo;
struct Notification;

// Runs HTTP transfers, at most five at once, each trying its server addresses in order until one
// answers 200. A task whose key is running is refused. Results come back on the main run loop:
// to the delegate of a download, otherwise as a notification named by the task's action, sent by
// this manager, with the result dictionary as its payload (a query's payload is its record).
// The add operations may be called from any thread and never wait for a transfer.
class NetworkTaskMgr2 {
 public:
  static constexpr int kMaxConcurrentTasks = 5;

  NetworkTaskMgr2();
  // Waits for running tasks, whose delivery needs the main loop: destroy it off a busy main loop.
  ~NetworkTaskMgr2();
  NetworkTaskMgr2(const NetworkTaskMgr2&) = delete;
  NetworkTaskMgr2& operator=(const NetworkTaskMgr2&) = delete;

  static NetworkTaskMgr2& shareNetworkTaskMgr();
  // Replaces the shared instance (tests); null makes a fresh one on the next call.
  static void setShared(std::shared_ptr<NetworkTaskMgr2> manager);
  // The program's end, once no main loop is set: the shared instance's transfers not yet started
  // are dropped and those under way end, so none of them runs into the process's exit.
  static void finishSharedTransfers();

  // Blocks until every queued and running transfer has ended. Each transfer delivers its end on
  // the main loop: call it from another thread, or once no main loop is set.
  void waitForTransfers();

  bool isTaskAlreadyExisted(const std::string& key) const;
  // Queue a built task; false when its key is running.
  bool addDownloadTask(std::shared_ptr<TaskInfo> task);
  bool addUploadTask(std::shared_ptr<TaskInfo> task);

  bool addCommonDownloadTask(const std::string& url, Value values, const std::string& action);
  bool addDownloadImageTask(const std::string& url, Value values, const std::string& action, bool directDown,
                            const std::shared_ptr<NetworkTaskDelegate>& delegate);
  bool addDownloadSingerCardImageTask(const std::string& url, Value values, const std::string& action,
                                      bool directDown, const std::shared_ptr<NetworkTaskDelegate>& delegate);
  bool addDownloadAlbumTask(std::int32_t uid, std::int32_t picId, const std::string& type, Value values,
                            const std::string& action, const std::shared_ptr<NetworkTaskDelegate>& delegate);
  bool addDownloadImAudioTask(const std::string& url, Value values,
                              const std::shared_ptr<NetworkTaskDelegate>& delegate);
  bool addUploadImImageTask(const std::string& path, std::int32_t peerId, std::int32_t msgId, bool isColonyImage);
  bool addUploadImAudioTask(const std::string& path, std::int32_t peerId, std::int32_t msgId,
                            const std::string& duration);
  bool addUploadRecordTask(const std::string& path, const std::string& proxyUrl, std::int32_t chunkSize,
                           std::int32_t chunkIndex);
  bool addUploadGalleryImageTask(const std::string& fullFilePath, const std::string& origFilePath,
                                 std::int32_t picId);
  bool addUploadPortraitTask(const std::string& fullFilePath, const std::string& origFilePath, std::int32_t picId);
  bool addQueryUploadProgressTask(const std::string& fileName, const std::string& proxyUrl);
  bool addQuerySaveUploadFileTask(const std::string& fileName, const std::string& proxyUrl);

  // Runners, on a queue thread.
  void runDownloadTask(TaskInfo& task);
  void runUploadTask(TaskInfo& task);
  void runQueryTask(QueryTaskInfo& task);

  // Delivery, on the main thread.
  void postDownloadResult(TaskInfo& task);
  void postUploadResult(TaskInfo& task);
  void postQueryResult(QueryTaskInfo& task);

  std::string caculateDownloadUrl(const std::filesystem::path& file, const std::string& type) const;
  void reachabilityChanged(const Notification& notification);

  // Tasks queued or running.
  std::size_t pendingTaskCount() const;

 private:
  bool registerKey(const std::string& key);
  void removeKey(const std::string& key);
  // traceRefusal: a refused task is told to the console (not the log); the album picture's is.
  bool addGalleryTask(std::shared_ptr<UploadGalleryImageInfo> task, const std::string& fullFilePath,
                      const std::string& origFilePath, std::int32_t picId, bool traceRefusal);
  bool addQueryTask(const std::string& fileName, const std::string& proxyUrl, const char* operation,
                    const char* paramsPrefix, const char* refusalLog);
  void doRunUploadImAttachTask(TaskInfo& task);
  void doRunUploadGalleryImageTask(UploadGalleryImageInfo& task);
  void doRunUploadHeadPortraitTask(UploadPortraitInfo& task);
  // One album or portrait form per address until one answers 200: `sent` logs each attempt, and
  // `takenAt` gives the picture's address once an address took it.
  void runPictureUpload(UploadGalleryImageInfo& task, const std::function<void(const std::string&)>& sent,
                        const std::function<std::string(const std::string&)>& takenAt);
  void doRunUploadChannelRecordTask(UploadChannelRecordInfo& task);

  mutable std::mutex registryMutex_;
  std::set<std::string> mExistedTask;
  std::unique_ptr<OperationQueue> mTaskQueue;
};

}  // namespace zorva
