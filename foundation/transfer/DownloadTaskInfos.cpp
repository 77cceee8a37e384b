#include "foundation/transfer/DownloadTaskInfos.h"

#include <fmt/format.h>

#include "foundation/files/MediaFiles.h"
#include "foundation/ports/TransferPorts.h"

namespace zorva {

namespace {

std::optional<std::string> pathText(const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  return path->string();
}

std::vector<std::string> prefixedThenBare(const std::vector<std::string>& servers, const std::string& url) {
  std::vector<std::string> urls;
  for (const auto& server : servers) urls.push_back(server + url);
  urls.push_back(url);
  return urls;
}

}  // namespace

// Without an installed paths port, fetched media go where the client's own lookups find them.
std::optional<std::string> DownloadImageTaskInfo::getTargetFileName() const {
  const auto paths = MediaPathPort::shared();
  return pathText(paths ? paths->getLocalImageFilePath(mUrl) : Utils::getLocalImageFilePath(mUrl));
}

std::vector<std::string> DownloadImageTaskInfo::getServerUrls() const {
  if (mDirectDownload || mUrl.find("get_pic.php?") != std::string::npos) return {mUrl};
  const auto info = MyInfoPort::shared();
  return prefixedThenBare(info ? info->imageDownloadUrlList() : std::vector<std::string>{}, mUrl);
}

std::optional<std::string> DownloadAlbumTaskInfo::getTargetFileName() const {
  const auto paths = MediaPathPort::shared();
  return paths ? pathText(paths->getLocalAlbumFilePath(mUid, mPicId, mPicType)) : std::nullopt;
}

std::vector<std::string> DownloadAlbumTaskInfo::getServerUrls() const {
  std::vector<std::string> urls;
  if (const auto info = MyInfoPort::shared()) {
    for (const auto& server : info->pictureDownloadUrlList())
      urls.push_back(fmt::format("{}?uid={}&picid={}&size={}", server, mUid, mPicId, mPicType));
  }
  return urls;
}

std::optional<std::string> DownloadAudioTaskInfo::getTargetFileName() const {
  const auto paths = MediaPathPort::shared();
  return pathText(paths ? paths->getLocalAudioFilePath(mUrl) : Utils::getLocalAudioFilePath(mUrl));
}

std::vector<std::string> DownloadAudioTaskInfo::getServerUrls() const {
  const auto info = MyInfoPort::shared();
  return prefixedThenBare(info ? info->voiceDownloadUrlList() : std::vector<std::string>{}, mUrl);
}

}  // namespace zorva
