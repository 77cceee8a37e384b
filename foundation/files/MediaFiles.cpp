#include "foundation/files/MediaFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <fmt/format.h>

#include "foundation/digest/Digest.h"
#include "foundation/files/FileOps.h"
#include "foundation/ports/DBCenterPort.h"
#include "foundation/ports/HttpStatisticPort.h"
#include "foundation/text/ChatMarkup.h"
#include "platform/Files.h"

namespace zorva::Utils {
namespace {

constexpr std::string_view kAudioFolder = "voice";
constexpr std::string_view kImageFolder = "image";
constexpr std::string_view kTempAudioName = "record.aud";
constexpr std::string_view kTempImageName = "sendpic.jpg";
constexpr std::string_view kCrashIndicatorName = "crash_happened";
constexpr std::string_view kFirstStartMarkerName = "secysend.log";
constexpr std::int32_t kFirstStartMarkerValue = 4;
// The longest name a file may have in a folder.
constexpr std::size_t kLongestFileName = 255;

std::filesystem::path documentsFolder() {
  if (const auto store = DBCenterPort::shared()) return store->getDBDocumentDir();
  return AppFolders::shared().documents();
}

// A short extension of letters and digits, kept so that a file's kind still shows in its name.
std::string_view safeExtension(std::string_view name) {
  constexpr std::size_t kLongestExtension = 5;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view extension = name.substr(dot);
  if (extension.size() < 2 || extension.size() > kLongestExtension + 1) return {};
  for (const char c : extension.substr(1)) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return {};
  }
  return extension;
}

// Removes one downloaded media file; a folder found under the name is left alone.
void removeMediaFile(const std::optional<std::filesystem::path>& path) {
  if (!path) return;
  std::error_code error;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(*path, error)) ||
      std::filesystem::is_symlink(std::filesystem::symlink_status(*path, error))) {
    std::filesystem::remove(*path, error);
  }
}

}  // namespace

std::filesystem::path getAudioDir() { return documentsFolder() / kAudioFolder; }
std::filesystem::path getImageDir() { return documentsFolder() / kImageFolder; }
std::filesystem::path getTempAudioFilePath() { return AppFolders::shared().temporary() / kTempAudioName; }
std::filesystem::path getTempImageFilePath() { return AppFolders::shared().temporary() / kTempImageName; }

std::optional<std::filesystem::path> renameTempAudioFileToUniqueName() {
  const auto source = getTempAudioFilePath();
  const auto destination = getAudioDir() / (fileMd5(source).value_or("") + ".aud");
  if (!renameFile(source, destination)) return std::nullopt;
  return destination;
}

std::optional<std::filesystem::path> renameTempImageFileToUniqueName() {
  const auto source = getTempImageFilePath();
  const auto destination = getImageDir() / (fileMd5(source).value_or("") + ".jpg");
  if (isFileExisted(destination)) removeFile(destination);
  if (!renameFile(source, destination)) {
    removeFile(source);
    return std::nullopt;
  }
  return destination;
}

std::string getFilenameFromPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool isSafeFileName(std::string_view name) {
  // A backslash is an ordinary character of a file name here; only '/' and NUL cannot stand in one.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::optional<std::string> mediaFileNameForAddress(std::string_view address) {
  std::string last = getFilenameFromPath(address);
  // An empty name, "." and ".." name the folder or the one above it, never a file.
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  if (isSafeFileName(last) && last.size() <= kLongestFileName) return last;
  // A name that cannot stand as one file in the folder (a NUL in it, or too long for a
  // file name) would make no file at all: the digest name stands in for it.
  return digestFileNameForAddress(address);
}

std::optional<std::string> digestFileNameForAddress(std::string_view address) {
  const auto digest = strMd5(address);
  if (!digest) return std::nullopt;
  return *digest + std::string(safeExtension(getFilenameFromPath(address)));
}

std::optional<std::filesystem::path> fetchedMediaFilePath(const std::filesystem::path& folder,
                                                          std::string_view address) {
  const auto name = mediaFileNameForAddress(address);
  if (!name) return std::nullopt;
  auto path = folder / *name;
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) return path;
  // Earlier versions kept every fetched file under its digest name: one found there takes its own name.
  if (const auto former = digestFileNameForAddress(address); former && *former != *name) {
    const auto formerPath = folder / *former;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(formerPath, error)))
      std::filesystem::rename(formerPath, path, error);
  }
  return path;
}

bool removeFetchedMediaFile(const std::filesystem::path& path) {
  std::error_code error;
  const auto parent = std::filesystem::weakly_canonical(path.parent_path(), error);
  if (error) return false;
  const bool inMediaFolder = parent == std::filesystem::weakly_canonical(getImageDir(), error) ||
                             parent == std::filesystem::weakly_canonical(getAudioDir(), error);
  if (!inMediaFolder || !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return false;
  return std::filesystem::remove(path, error);
}

std::optional<std::filesystem::path> getLocalImageFilePath(std::string_view address) {
  return fetchedMediaFilePath(getImageDir(), address);
}

std::optional<std::filesystem::path> getLocalAudioFilePath(std::string_view address) {
  return fetchedMediaFilePath(getAudioDir(), address);
}

std::filesystem::path getLocalAlbumFilePath(std::int32_t uid, std::int32_t picId, std::string_view type) {
  return getImageDir() / fmt::format("{}_{}_{}.jpg", uid, picId, type);
}

void removeRelatedMediaFileForMsg(std::string_view message) {
  const TextRange audio = parseAudioUrl(message);
  if (audio.length > 0) {
    removeMediaFile(getLocalAudioFilePath(substringForRange(message, audio)));
    return;
  }
  const auto images = parseImageUrl(message);
  if (!images) return;
  for (const auto& range : *images) removeMediaFile(getLocalImageFilePath(substringForRange(message, range)));
}

std::filesystem::path getCrashIndicatorFileName() { return AppFolders::shared().caches() / kCrashIndicatorName; }
bool isCrashedLastTime() { return isFileExisted(getCrashIndicatorFileName()); }

void createCrashIndicatorFile() {
  const auto indicator = getCrashIndicatorFileName();
  files::createDirectories(indicator.parent_path());
  writeCrashIndicatorFile(indicator.c_str(), crashIndicatorTempFile(indicator).c_str());
}

std::filesystem::path crashIndicatorTempFile(const std::filesystem::path& indicator) {
  return indicator.string() + ".tmp";
}

void writeCrashIndicatorFile(const char* path, const char* tempPath) noexcept {
  const int fd = ::open(tempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ::close(fd);
  ::rename(tempPath, path);
}

void removeCrashIndicatorFile() { files::remove(getCrashIndicatorFileName()); }

bool isFirstBoot(bool mark) {
  const auto marker = documentsFolder() / kFirstStartMarkerName;
  if (isFileExisted(marker)) return false;
  if (mark) {
    if (const auto statistics = HttpStatisticPort::shared()) statistics->install();
    const char bytes[4] = {static_cast<char>(kFirstStartMarkerValue), 0, 0, 0};
    if (!files::writeAtomically(marker, std::string_view(bytes, sizeof bytes))) consoleLog("create file fialed");
  }
  return true;
}

}  // namespace zorva::Utils
