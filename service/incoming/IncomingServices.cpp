#include "service/incoming/IncomingServices.h"

#include <random>

#include "foundation/device/InterfaceHelpers.h"
#include "foundation/logging/Log.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "service/contacts/MUser.h"

namespace zorva {

IncomingServices::IncomingServices() {
  auto model = std::make_shared<LockedCurrentChannelInfo>();
  channel = model;
  call = std::make_shared<LockedCurrentChannelInfo>();
  channelNav = std::make_shared<NoDirectoryCounts>();
  audio = std::make_shared<NoAudioMgr>();
  app = std::make_shared<DetachedAppDelegate>();
  fileMsg = std::make_shared<NoMediaDownloads>();
  transfer = std::make_shared<NetworkTaskTransferPort>();
  wordFilter = [](const std::string& text) { return MUser::sharedUser()->filteredOriginalString(text); };
  random = [] {
    static thread_local std::mt19937 engine{std::random_device{}()};
    return static_cast<std::uint32_t>(engine());
  };
}

void LoggedWarnings::showWarning(const std::string& text) {
  Utils::logf(LogModule::kService, LogLevel::kWarning, "warning: {}", text);
}

std::string DetachedAppDelegate::bundleVersion() const {
  return Utils::bundleVersion();
}

bool NetworkTaskTransferPort::addDownloadImageTask(const std::string& url, Value values, const std::string& action,
                                                   bool directDown) {
  return NetworkTaskMgr2::shareNetworkTaskMgr().addDownloadImageTask(url, std::move(values), action, directDown,
                                                                     nullptr);
}

bool NetworkTaskTransferPort::addDownloadAlbumTask(std::int32_t uid, std::int32_t picId, const std::string& type,
                                                   Value values, const std::string& action) {
  return NetworkTaskMgr2::shareNetworkTaskMgr().addDownloadAlbumTask(uid, picId, type, std::move(values), action,
                                                                     nullptr);
}

bool NetworkTaskTransferPort::addUploadGalleryImageTask(const std::string& fullFilePath, const std::string& origFilePath,
                                                        std::int32_t picId) {
  return NetworkTaskMgr2::shareNetworkTaskMgr().addUploadGalleryImageTask(fullFilePath, origFilePath, picId);
}

}  // namespace zorva
