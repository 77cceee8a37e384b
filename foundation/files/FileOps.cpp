#include "foundation/files/FileOps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/logging/Logger.h"

namespace zorva::Utils {

bool isFileExisted(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

std::optional<std::uint64_t> getFileSize(const std::filesystem::path& path) {
  struct stat attributes {};
  if (::stat(path.c_str(), &attributes) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(attributes.st_size);
}

bool removeFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::remove_all(path, error) > 0 && !error;
}

bool moveItem(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EXDEV && errno != EINVAL && errno != ENOSYS) {
    error = std::strerror(errno);
    return false;
  }
  // Another file system, or one that cannot refuse to replace: copy without overwriting.
  std::error_code copyError;
  if (std::filesystem::exists(to, copyError)) {
    error = "destination exists";
    return false;
  }
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, copyError);
  if (copyError) {
    error = copyError.message();
    return false;
  }
  std::filesystem::remove_all(from, copyError);
  return true;
}

bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::string error;
  if (moveItem(from, to, error)) return true;
  consoleLog("Unable to move file: " + error);
  return false;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) {
    consoleLog(std::string("Unable to replace file: ") + std::strerror(errno));
    return false;
  }
  // Another file system: a whole copy beside the destination, then the same one-step replace.
  std::filesystem::path staged = to;
  staged += ".replacing";
  std::error_code error;
  std::filesystem::copy_file(from, staged, std::filesystem::copy_options::overwrite_existing, error);
  if (error || ::rename(staged.c_str(), to.c_str()) != 0) {
    consoleLog("Unable to replace file: " + (error ? error.message() : std::string(std::strerror(errno))));
    std::filesystem::remove(staged, error);
    return false;
  }
  std::filesystem::remove(from, error);
  return true;
}

// The logger's console, so a test or a host that gives the logger another console gets these too.
void consoleLog(const std::string& text) { Logger::shared()->console(text); }

}  // namespace zorva::Utils
