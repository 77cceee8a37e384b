#pragma once

#include "foundation/transfer/TaskInfo.h"

namespace zorva {

// A document kept in memory and handed back as "key_data".
class DownloadCommonTaskInfo : public TaskInfo {
 public:
  std::vector<std::string> getServerUrls() const override { return {mUrl}; }
};

// A picture, stored under the last component of its address.
class DownloadImageTaskInfo : public TaskInfo {
 public:
  std::optional<std::string> getTargetFileName() const override;
  std::vector<std::string> getServerUrls() const override;
  bool needsTargetFile() const override { return true; }

  bool mDirectDownload = false;
  bool mIsDownloadingSingerCard = false;
};

class DownloadAlbumTaskInfo : public DownloadImageTaskInfo {
 public:
  std::optional<std::string> getTargetFileName() const override;
  std::vector<std::string> getServerUrls() const override;

  std::int32_t mPicId = 0;
  std::int32_t mUid = 0;
  std::string mPicType;
};

class DownloadAudioTaskInfo : public TaskInfo {
 public:
  std::optional<std::string> getTargetFileName() const override;
  std::vector<std::string> getServerUrls() const override;
  bool needsTargetFile() const override { return true; }
};

}  // namespace zorva
