#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ports/Port.h"

namespace zorva {

// The own account's credentials and HTTP server lists, as the store keeps them.
class MyInfoPort {
 public:
  virtual ~MyInfoPort() = default;
  virtual std::int32_t uid() const = 0;
  virtual std::int64_t imid() const = 0;
  virtual std::string name() const = 0;
  virtual std::string password() const = 0;
  virtual std::string cookie() const = 0;
  virtual std::vector<std::string> imageDownloadUrlList() const = 0;
  virtual std::vector<std::string> voiceDownloadUrlList() const = 0;
  virtual std::vector<std::string> pictureDownloadUrlList() const = 0;
  virtual std::vector<std::string> imageUploadUrlList() const = 0;
  virtual std::vector<std::string> voiceUploadUrlList() const = 0;
  virtual std::vector<std::string> recordUploadUrlList() const = 0;
  virtual std::vector<std::string> pictureUploadUrlList() const = 0;

  static std::shared_ptr<MyInfoPort> shared() { return PortSlot<MyInfoPort>::get(); }
  static void setShared(std::shared_ptr<MyInfoPort> port) { PortSlot<MyInfoPort>::set(std::move(port)); }
};

// What an uploaded chat attachment asks of the store and the messaging core: mark the message
// ready to go and start the send queue. Called from transfer worker threads.
class OutgoingMessagePort {
 public:
  virtual ~OutgoingMessagePort() = default;
  virtual void updateColonyMessge(std::int32_t msgId, std::int32_t fromUser, std::int32_t state) = 0;
  virtual void UpdateOutgoingMsgState(std::int32_t msgId, std::int32_t state, std::int32_t fromUid,
                                      std::int32_t toUid) = 0;
  virtual void sendColonyMsg() = 0;
  virtual void SendMsg(std::int32_t peerId) = 0;

  static std::shared_ptr<OutgoingMessagePort> shared() { return PortSlot<OutgoingMessagePort>::get(); }
  static void setShared(std::shared_ptr<OutgoingMessagePort> port) {
    PortSlot<OutgoingMessagePort>::set(std::move(port));
  }
};

// Transfer timings reported to the usage statistics service. Called from transfer worker threads.
class TransferStatisticPort {
 public:
  virtual ~TransferStatisticPort() = default;
  virtual void downloadMsg(int failed, std::int64_t elapsedMs, std::int64_t bytes) = 0;
  virtual void downloadMsgFail() = 0;
  virtual void downloadPhoto(std::int64_t elapsedMs, int failed, std::int64_t bytes) = 0;
  virtual void downloadPhotoFail() = 0;
  virtual void downloadImage(std::int64_t elapsedMs, int failed, std::int64_t bytes) = 0;
  virtual void downloadImageFail() = 0;
  virtual void uploadImage(int failed, std::int64_t elapsedMs, std::int64_t size) = 0;
  virtual void uploadImageFail() = 0;
  virtual void uploadVoiceMsg(int failed, std::int32_t durationSeconds, std::int64_t size) = 0;
  virtual void uploadVoiceMsgFailed() = 0;
  virtual void uploadPhoto(std::int64_t elapsedMs, int failed, std::int64_t size) = 0;
  virtual void uploadPhotoFail() = 0;

  static std::shared_ptr<TransferStatisticPort> shared() { return PortSlot<TransferStatisticPort>::get(); }
  static void setShared(std::shared_ptr<TransferStatisticPort> port) {
    PortSlot<TransferStatisticPort>::set(std::move(port));
  }
};

// Where received and sent media live locally. Nothing for a name that cannot be a safe local file.
class MediaPathPort {
 public:
  virtual ~MediaPathPort() = default;
  virtual std::optional<std::filesystem::path> getLocalImageFilePath(const std::string& url) const = 0;
  virtual std::optional<std::filesystem::path> getLocalAudioFilePath(const std::string& url) const = 0;
  virtual std::optional<std::filesystem::path> getLocalAlbumFilePath(std::int32_t uid, std::int32_t picId,
                                                                     const std::string& type) const = 0;

  static std::shared_ptr<MediaPathPort> shared() { return PortSlot<MediaPathPort>::get(); }
  static void setShared(std::shared_ptr<MediaPathPort> port) { PortSlot<MediaPathPort>::set(std::move(port)); }
};

// What the feedback report needs from the device and the shell.
class FeedbackPort {
 public:
  virtual ~FeedbackPort() = default;
  virtual std::string macAddress() const = 0;
  virtual std::string bundleVersion() const = 0;
  virtual std::string deviceModel() const = 0;
  virtual void showOK(const std::string& text) = 0;
  virtual void showWarning(const std::string& text) = 0;

  static std::shared_ptr<FeedbackPort> shared() { return PortSlot<FeedbackPort>::get(); }
  static void setShared(std::shared_ptr<FeedbackPort> port) { PortSlot<FeedbackPort>::set(std::move(port)); }
};

}  // namespace zorva
