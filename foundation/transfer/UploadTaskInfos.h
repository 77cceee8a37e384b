#pragma once

#include <string_view>

#include "foundation/transfer/TaskInfo.h"

namespace zorva {

// The chat message state of an outgoing message whose attachment is on the server.
inline constexpr std::int32_t kMessageStateWaitingToSend = -9;

// A chat picture, sent through the upload proxies to the media server its digest names.
class UploadImImageTaskInfo : public TaskInfo {
 public:
  std::optional<std::string> getTargetFileName() const override;
  std::vector<std::string> getServerUrls() const override;
  std::string getUploadUrl() const override;
  void onTaskFinished(bool success) override;

  std::int32_t mMsgId = 0;
  bool mIsColonyImage = false;
};

class UploadImAudioTaskInfo : public TaskInfo {
 public:
  std::optional<std::string> getTargetFileName() const override;
  std::vector<std::string> getServerUrls() const override;
  std::string getUploadUrl() const override;
  void onTaskFinished(bool success) override;

  std::int32_t mMsgId = 0;
  std::string mDuration;  // "m:ss"
};

// One chunk of a recording, sent to the upload proxy.
class UploadChannelRecordInfo : public TaskInfo {
 public:
  std::optional<std::string> getTargetFileName() const override { return mUploadFilepath; }
  std::vector<std::string> getServerUrls() const override;
  void onTaskFinished(bool success) override;

  std::int32_t chunkSize = 0;
  std::int32_t chunkIndex = 0;
  std::string proxyUrl;  // empty when none
};

// An album picture with an optional full-size copy.
class UploadGalleryImageInfo : public TaskInfo {
 public:
  std::vector<std::string> getServerUrls() const override;
  void onTaskFinished(bool success) override;
  virtual std::string getPostTargetName() const { return "orig"; }

  std::int32_t mPicId = 0;
  std::string mOrigFilePath;
  std::string mFullFilePath;
  std::string mUsingUrl;
};

class UploadPortraitInfo : public UploadGalleryImageInfo {
 public:
  std::vector<std::string> getServerUrls() const override;
  std::string getUploadUrl() const override;
  void onTaskFinished(bool success) override;
  std::string getPostTargetName() const override { return "image"; }

  // "<scheme and host>/upload_portrait.php?url=".
  static std::string getUploadPortraitUrl(const std::string& address);
  // The "original" address in the portrait server's JSON reply; empty when there is none.
  static std::string getUrlFromJasonFile(const std::string& reply);
};

}  // namespace zorva
