#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/transfer/NetworkTaskDelegate.h"
#include "platform/Value.h"

namespace zorva {

// One HTTP download or upload run by NetworkTaskMgr2. The caller's fields are set before the task
// is queued; afterwards only the runner's worker thread touches it until delivery.
class TaskInfo {
 public:
  virtual ~TaskInfo() = default;

  // The local file a download is written to, or an upload's form file name.
  virtual std::optional<std::string> getTargetFileName() const { return std::nullopt; }
  // The addresses to try, in order.
  virtual std::vector<std::string> getServerUrls() const { return {}; }
  virtual std::string getUploadUrl() const { return {}; }
  // Called on the worker thread after the last attempt and before delivery.
  virtual void onTaskFinished(bool success) { (void)success; }
  // Downloads of this kind must land in a local file; one without a usable local name fails.
  virtual bool needsTargetFile() const { return false; }

  std::string mAction;
  std::string mKey;
  std::string mUrl;
  std::string mUploadFilepath;
  Value mDict;  // null when the caller gave none
  std::string mResponseData;
  std::int32_t mPeerId = 0;
  bool mSuccessed = false;
  std::weak_ptr<NetworkTaskDelegate> mDelegate;
  bool hasDelegate = false;
};

// A query to the recording upload proxy; observers of "kQueryNotification" read it.
struct QueryTaskInfo {
  std::string mAction = "kQueryNotification";
  std::string mOperation;
  std::string mFileName;
  std::string mKey;
  std::string mProxyUrl;
  std::string mParams;
  std::string mResponseStr;
  bool mSuccessed = false;

  // The fields as a dictionary, the payload of the query notification.
  Value toValue() const;
};

inline constexpr const char* kQueryOperationProgress = "query_operation_uploading_progress";
inline constexpr const char* kQueryOperationSave = "query_operation_save_uploadfile";

}  // namespace zorva
