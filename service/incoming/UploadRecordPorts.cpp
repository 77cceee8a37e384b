#include "service/incoming/UploadRecordPorts.h"

namespace zorva {

bool ForwardingUploads::uploadChannelRecord(const std::string& path) {
  const auto to = target();
  return to ? to->uploadChannelRecord(path) : NoUploads::uploadChannelRecord(path);
}
void ForwardingUploads::continueUpload(const std::string& fileName) {
  if (const auto to = target()) to->continueUpload(fileName);
}
void ForwardingUploads::startUploadingUnfinished() {
  if (const auto to = target()) to->startUploadingUnfinished();
}
float ForwardingUploads::queryUPloadFileProgress(const std::string& path) const {
  const auto to = target();
  return to ? to->queryUPloadFileProgress(path) : NoUploads::queryUPloadFileProgress(path);
}
std::int32_t ForwardingUploads::queryUploadStatus(const std::string& path) const {
  const auto to = target();
  return to ? to->queryUploadStatus(path) : NoUploads::queryUploadStatus(path);
}
std::uint32_t ForwardingUploads::queryUploadFailCount() const {
  const auto to = target();
  return to ? to->queryUploadFailCount() : NoUploads::queryUploadFailCount();
}
std::uint32_t ForwardingUploads::queryUploadingCount() const {
  const auto to = target();
  return to ? to->queryUploadingCount() : NoUploads::queryUploadingCount();
}
// The signals are the delegate's own, which lives while the recordings side runs; callers connect
// and disconnect at once and keep no reference.
SignalChannelRecordUploaded& ForwardingUploads::signalChannelRecordUploaded() {
  const auto to = target();
  return to ? to->signalChannelRecordUploaded() : NoUploads::signalChannelRecordUploaded();
}
SignalChannelRecordUploadProgress& ForwardingUploads::signalChannelRecordUploadProgress() {
  const auto to = target();
  return to ? to->signalChannelRecordUploadProgress() : NoUploads::signalChannelRecordUploadProgress();
}
SignalStartUpload& ForwardingUploads::signalStartUpload() {
  const auto to = target();
  return to ? to->signalStartUpload() : NoUploads::signalStartUpload();
}
SignalUploadFailed& ForwardingUploads::signalUploadFailed() {
  const auto to = target();
  return to ? to->signalUploadFailed() : NoUploads::signalUploadFailed();
}
void ForwardingUploads::uploadRecordChunkFinished(const Value& result) {
  if (const auto to = target()) to->uploadRecordChunkFinished(result);
}
void ForwardingUploads::queryUploadFileProgressFinished(const Value& task) {
  if (const auto to = target()) to->queryUploadFileProgressFinished(task);
}
void ForwardingUploads::querySaveUploadFileFinished(const Value& task) {
  if (const auto to = target()) to->querySaveUploadFileFinished(task);
}
void ForwardingUploads::reachabilityChanged(int status) {
  if (const auto to = target()) to->reachabilityChanged(status);
}

}  // namespace zorva
