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
// The local name of a fetched file: the MD5 of the whole address, then the extension of its last
// path component when that is a short one of letters and digits. Nothing for an address whose last
// component is empty, "." or "..", or holds a separator (it names no file).
std::optional<std::string> mediaFileNameForAddress(std::string_view address);
// Removes a fetched file only when it is a plain file (not a folder or a link) directly inside the
// picture or voice folder; false otherwise.
bool removeFetchedMediaFile(const std::filesystem::path& path);
// The local file of a downloaded picture / voice note, named by mediaFileNameForAddress inside its
// media folder; nothing for an address that names no file.
std::optional<std::filesystem::path> getLocalImageFilePath(std::string_view address);
std::optional<std::filesystem::path> getLocalAudioFilePath(std::string_view address);
std::filesystem::path getLocalAlbumFilePath(std::int32_t uid, std::int32_t picId, std::string_view type);
// Deletes the downloaded files a message's markup refers to (the voice note only, when it has one).
// Never removes a folder.
void removeRelatedMediaFileForMsg(std::string_view message);

std::filesystem::path getCrashIndicatorFileName();
bool isCrashedLastTime();
void createCrashIndicatorFile();
void removeCrashIndicatorFile();

// True until the first-start marker exists; with mark, reports the installation and creates it.
bool isFirstBoot(bool mark);

}  // namespace zorva::Utils
