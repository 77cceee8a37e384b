#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Where chat media, temporary recordings and pictures, the crash indicator and the first-start
// marker live. The media folders sit in the documents folder and are shared by every account.
namespace zorva::Utils {

std::filesystem::path getAudioDir();
std::filesystem::path getImageDir();
std::filesystem::path getTempAudioFilePath();
std::filesystem::path getTempImageFilePath();

// Move the temporary voice note / picture into its media folder under the MD5 of its bytes. The
// voice note fails when a file of that name exists; the picture replaces it (and its temporary
// file is removed when the move fails).
std::optional<std::filesystem::path> renameTempAudioFileToUniqueName();
std::optional<std::filesystem::path> renameTempImageFileToUniqueName();

// The text after the last "/", or the whole text.
std::string getFilenameFromPath(std::string_view path);
// A name that may stand as one file inside a folder: not empty, ".", "..", nor holding a separator.
bool isSafeFileName(std::string_view name);
// The local name of a fetched file: the last path component of its address. Nothing for an address
// whose last component is empty, "." or ".." (it names no file); the digest name below for one that
// cannot stand as a file name (a separator or NUL in it, or too long).
std::optional<std::string> mediaFileNameForAddress(std::string_view address);
// The MD5 of the whole address, then the extension of its last path component when that is a short
// one of letters and digits.
std::optional<std::string> digestFileNameForAddress(std::string_view address);
// The local file of a fetched address inside a media folder, named by mediaFileNameForAddress. A file
// still kept under its digest name (as earlier versions named every fetched file) is moved to that
// name first, so it is found.
std::optional<std::filesystem::path> fetchedMediaFilePath(const std::filesystem::path& folder,
                                                          std::string_view address);
// Removes a fetched file only when it is a plain file (not a folder or a link) directly inside the
// picture or voice folder; false otherwise.
bool removeFetchedMediaFile(const std::filesystem::path& path);
// The local file of a downloaded picture / voice note (fetchedMediaFilePath in its media folder);
// nothing for an address that names no file.
std::optional<std::filesystem::path> getLocalImageFilePath(std::string_view address);
std::optional<std::filesystem::path> getLocalAudioFilePath(std::string_view address);
std::filesystem::path getLocalAlbumFilePath(std::int32_t uid, std::int32_t picId, std::string_view type);
// Deletes the downloaded files a message's markup refers to (the voice note only, when it has one).
// Never removes a folder.
void removeRelatedMediaFileForMsg(std::string_view message);

std::filesystem::path getCrashIndicatorFileName();
bool isCrashedLastTime();
// Writes the empty crash indicator file (by way of crashIndicatorTempFile, renamed over it).
void createCrashIndicatorFile();
// The file the indicator at `indicator` is written through before it takes its name.
std::filesystem::path crashIndicatorTempFile(const std::filesystem::path& indicator);
// The writer createCrashIndicatorFile uses: makes `tempPath` an empty file and renames it to `path`
// with plain system calls only, no allocation or lock, so a crash handler calls it too, with paths it
// prepared before any crash.
void writeCrashIndicatorFile(const char* path, const char* tempPath) noexcept;
void removeCrashIndicatorFile();

// True until the first-start marker exists; with mark, reports the installation and creates it.
bool isFirstBoot(bool mark);

}  // namespace zorva::Utils
