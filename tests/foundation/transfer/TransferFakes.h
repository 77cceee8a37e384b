#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/ports/TransferPorts.h"
#include "foundation/transfer/TransferSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace zorva::test {

struct FakeMyInfo : MyInfoPort {
  std::int32_t uid() const override { return 1234; }
  std::int64_t imid() const override { return 88001234; }
  std::string name() const override { return "alice"; }
  std::string password() const override { return "secret-pw"; }
  std::string cookie() const override { return std::string("C\0K", 3); }
  std::vector<std::string> imageDownloadUrlList() const override { return imageDownload; }
  std::vector<std::string> voiceDownloadUrlList() const override { return voiceDownload; }
  std::vector<std::string> pictureDownloadUrlList() const override { return pictureDownload; }
  std::vector<std::string> imageUploadUrlList() const override { return imageUpload; }
  std::vector<std::string> voiceUploadUrlList() const override { return voiceUpload; }
  std::vector<std::string> recordUploadUrlList() const override { return recordUpload; }
  std::vector<std::string> pictureUploadUrlList() const override { return pictureUpload; }
  std::vector<std::string> imageDownload, voiceDownload, pictureDownload, imageUpload, voiceUpload, recordUpload,
      pictureUpload;
};

// Records every call as a line such as "downloadImage elapsed failed=1 bytes=5".
struct FakeStats : TransferStatisticPort {
  void add(std::string line) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(line));
  }
  std::vector<std::string> snapshot() {
    std::lock_guard lock(mutex);
    return calls;
  }
  void downloadMsg(int f, std::int64_t, std::int64_t b) override { add(fmt(f, b, "downloadMsg")); }
  void downloadMsgFail() override { add("downloadMsgFail"); }
  void downloadPhoto(std::int64_t, int f, std::int64_t b) override { add(fmt(f, b, "downloadPhoto")); }
  void downloadPhotoFail() override { add("downloadPhotoFail"); }
  void downloadImage(std::int64_t, int f, std::int64_t b) override { add(fmt(f, b, "downloadImage")); }
  void downloadImageFail() override { add("downloadImageFail"); }
  void uploadImage(int f, std::int64_t, std::int64_t s) override { add(fmt(f, s, "uploadImage")); }
  void uploadImageFail() override { add("uploadImageFail"); }
  void uploadVoiceMsg(int f, std::int32_t d, std::int64_t) override {
    add("uploadVoiceMsg failed=" + std::to_string(f) + " duration=" + std::to_string(d));
  }
  void uploadVoiceMsgFailed() override { add("uploadVoiceMsgFailed"); }
  void uploadPhoto(std::int64_t, int f, std::int64_t s) override { add(fmt(f, s, "uploadPhoto")); }
  void uploadPhotoFail() override { add("uploadPhotoFail"); }
  static std::string fmt(int failed, std::int64_t bytes, const char* name) {
    return std::string(name) + " failed=" + std::to_string(failed) + " bytes=" + std::to_string(bytes);
  }
  std::mutex mutex;
  std::vector<std::string> calls;
};

struct FakeMessages : OutgoingMessagePort {
  void updateColonyMessge(std::int32_t m, std::int32_t f, std::int32_t s) override {
    add("updateColonyMessge " + std::to_string(m) + " " + std::to_string(f) + " " + std::to_string(s));
  }
  void UpdateOutgoingMsgState(std::int32_t m, std::int32_t s, std::int32_t f, std::int32_t t) override {
    add("UpdateOutgoingMsgState " + std::to_string(m) + " " + std::to_string(s) + " " + std::to_string(f) + " " +
        std::to_string(t));
  }
  void sendColonyMsg() override { add("sendColonyMsg"); }
  void SendMsg(std::int32_t p) override { add("SendMsg " + std::to_string(p)); }
  void add(std::string line) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(line));
  }
  std::mutex mutex;
  std::vector<std::string> calls;
};

// Received media under a temporary folder, named by the address's last component.
struct FakeMediaPaths : MediaPathPort {
  explicit FakeMediaPaths(std::filesystem::path root) : root(std::move(root)) {}
  std::optional<std::filesystem::path> getLocalImageFilePath(const std::string& url) const override {
    return name(url, "image");
  }
  std::optional<std::filesystem::path> getLocalAudioFilePath(const std::string& url) const override {
    return name(url, "voice");
  }
  std::optional<std::filesystem::path> getLocalAlbumFilePath(std::int32_t uid, std::int32_t pic,
                                                             const std::string& type) const override {
    return root / "image" / (std::to_string(uid) + "_" + std::to_string(pic) + "_" + type + ".jpg");
  }
  std::optional<std::filesystem::path> name(const std::string& url, const char* folder) const {
    const auto last = url.substr(url.rfind('/') + 1);
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    return root / folder / last;
  }
  std::filesystem::path root;
};

// A result notification as an observer saw it.
struct Delivery {
  std::string name;
  Value values;
  bool onMainThread = false;
};

// Collects notifications of the given names.
class DeliveryRecorder {
 public:
  explicit DeliveryRecorder(std::vector<std::string> names) {
    for (auto& name : names)
      NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const Notification& n) {
        std::lock_guard lock(mutex_);
        deliveries_.push_back({n.name, n.userInfo, RunLoop::isMainThread()});
      });
  }
  ~DeliveryRecorder() { NotificationCenter::defaultCenter().removeObserver(this); }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return deliveries_.size();
  }
  std::vector<Delivery> all() {
    std::lock_guard lock(mutex_);
    return deliveries_;
  }

 private:
  std::mutex mutex_;
  std::vector<Delivery> deliveries_;
};

// A gate that handlers wait at until the test opens it.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    maxWaiting_ = std::max(maxWaiting_, waiting_);
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    --waiting_;
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  int maxWaiting() {
    std::lock_guard lock(mutex_);
    return maxWaiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  int maxWaiting_ = 0;
  bool open_ = false;
};

// Reads the raw body of a POST, whatever its content type.
inline std::string rawBody(const httplib::ContentReader& reader) {
  std::string body;
  reader([&](const char* data, std::size_t length) {
    body.append(data, length);
    return true;
  });
  return body;
}

}  // namespace zorva::test
