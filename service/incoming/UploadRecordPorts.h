#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ports/Port.h"
#include "foundation/signals/Signal.h"
#include "platform/Value.h"

namespace zorva {

// The recording upload's signals, which the screens hear through the facade's upload delegate.
class SignalChannelRecordUploaded : public SignalKind<SignalChannelRecordUploaded, std::string, std::string> {
 public:
  using SignalKind::SignalKind;
};
// file name, percent 0..100
class SignalChannelRecordUploadProgress
    : public SignalKind<SignalChannelRecordUploadProgress, std::string, std::int32_t> {
 public:
  using SignalKind::SignalKind;
};
// file name
class SignalStartUpload : public SignalKind<SignalStartUpload, std::string> {
 public:
  using SignalKind::SignalKind;
};
// file name
class SignalUploadFailed : public SignalKind<SignalUploadFailed, std::string> {
 public:
  using SignalKind::SignalKind;
};

// The recording upload delegate of the recordings side, as the facade owns it: the screens' calls,
// the transfer results and the reachability changes the facade hands on, and its signals.
class UploadRecordDelegatePort {
 public:
  virtual ~UploadRecordDelegatePort() = default;

  // ---- for the screens
  // False when the upload cannot start.
  virtual bool uploadChannelRecord(const std::string& path) = 0;
  virtual void continueUpload(const std::string& fileName) = 0;
  virtual void startUploadingUnfinished() = 0;
  virtual float queryUPloadFileProgress(const std::string& path) const = 0;
  // -1 not tracked in this run, 0 under way, 1 failed.
  virtual std::int32_t queryUploadStatus(const std::string& path) const = 0;
  virtual std::uint32_t queryUploadFailCount() const = 0;
  virtual std::uint32_t queryUploadingCount() const = 0;
  virtual SignalChannelRecordUploaded& signalChannelRecordUploaded() = 0;
  virtual SignalChannelRecordUploadProgress& signalChannelRecordUploadProgress() = 0;
  virtual SignalStartUpload& signalStartUpload() = 0;
  virtual SignalUploadFailed& signalUploadFailed() = 0;

  // ---- results
  virtual void uploadRecordChunkFinished(const Value& result) = 0;
  virtual void queryUploadFileProgressFinished(const Value& task) = 0;
  virtual void querySaveUploadFileFinished(const Value& task) = 0;
  // The new status of the reporting reachability: 1 Wi-Fi, 2 cellular.
  virtual void reachabilityChanged(int status) = 0;

  // The delegate the recordings side installed; none until then.
  static std::shared_ptr<UploadRecordDelegatePort> installed() { return PortSlot<UploadRecordDelegatePort>::get(); }
  static void install(std::shared_ptr<UploadRecordDelegatePort> port) {
    PortSlot<UploadRecordDelegatePort>::set(std::move(port));
  }
};

// A client without the recordings side: no upload starts, nothing is tracked, the results go
// nowhere and the signals never emit.
class NoUploads : public UploadRecordDelegatePort {
 public:
  bool uploadChannelRecord(const std::string&) override { return false; }
  void continueUpload(const std::string&) override {}
  void startUploadingUnfinished() override {}
  float queryUPloadFileProgress(const std::string&) const override { return 0; }
  std::int32_t queryUploadStatus(const std::string&) const override { return -1; }
  std::uint32_t queryUploadFailCount() const override { return 0; }
  std::uint32_t queryUploadingCount() const override { return 0; }
  SignalChannelRecordUploaded& signalChannelRecordUploaded() override { return uploaded_; }
  SignalChannelRecordUploadProgress& signalChannelRecordUploadProgress() override { return progress_; }
  SignalStartUpload& signalStartUpload() override { return started_; }
  SignalUploadFailed& signalUploadFailed() override { return failed_; }
  void uploadRecordChunkFinished(const Value&) override {}
  void queryUploadFileProgressFinished(const Value&) override {}
  void querySaveUploadFileFinished(const Value&) override {}
  void reachabilityChanged(int) override {}

 private:
  SignalChannelRecordUploaded uploaded_{"signalUploadRecord"};
  SignalChannelRecordUploadProgress progress_{"signalUploadRecord"};
  SignalStartUpload started_{"signalStartUpload"};
  SignalUploadFailed failed_{"signalUploadFailed"};
};

// Hands every call to the delegate that target() answers at the time of the call; without one it
// answers as NoUploads.
class ForwardingUploads : public NoUploads {
 public:
  bool uploadChannelRecord(const std::string& path) override;
  void continueUpload(const std::string& fileName) override;
  void startUploadingUnfinished() override;
  float queryUPloadFileProgress(const std::string& path) const override;
  std::int32_t queryUploadStatus(const std::string& path) const override;
  std::uint32_t queryUploadFailCount() const override;
  std::uint32_t queryUploadingCount() const override;
  SignalChannelRecordUploaded& signalChannelRecordUploaded() override;
  SignalChannelRecordUploadProgress& signalChannelRecordUploadProgress() override;
  SignalStartUpload& signalStartUpload() override;
  SignalUploadFailed& signalUploadFailed() override;
  void uploadRecordChunkFinished(const Value& result) override;
  void queryUploadFileProgressFinished(const Value& task) override;
  void querySaveUploadFileFinished(const Value& task) override;
  void reachabilityChanged(int status) override;

 protected:
  virtual std::shared_ptr<UploadRecordDelegatePort> target() const = 0;
};

}  // namespace zorva
