#include "platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

namespace zorva {

namespace fs = std::filesystem;

namespace {

std::mutex gSharedMutex;
std::shared_ptr<const AppFolders> gShared;

fs::path executableFolder() {
  std::error_code error;
  auto exe = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : exe.parent_path();
}

// The temporary files of this process's atomic writes while they are written.
std::mutex gWritingMutex;
std::multiset<fs::path> gWriting;

// The process that wrote a temporary sibling named "<name>.tmp<pid>.<n>"; none for other names.
std::optional<long> writerOf(const std::string& name) {
  const auto at = name.rfind(".tmp");
  if (at == std::string::npos || at == 0) return std::nullopt;
  const std::string_view rest = std::string_view(name).substr(at + 4);
  const auto dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 9 || dot + 1 == rest.size()) return std::nullopt;
  const auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(rest.substr(0, dot)) || !digits(rest.substr(dot + 1))) return std::nullopt;
  return std::stol(std::string(rest.substr(0, dot)));
}

bool isRunning(long pid) {
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

AppFolders::AppFolders(fs::path root, fs::path resources, fs::path art)
    : root_(std::move(root)), resources_(std::move(resources)), art_(std::move(art)) {}

AppFolders AppFolders::fromEnvironment() {
  fs::path root;
  if (const char* home = std::getenv("ZORVA_HOME"); home != nullptr && *home != '\0') {
    root = home;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    root = fs::path(xdg) / "zorva";
  } else if (const char* user = std::getenv("HOME"); user != nullptr && *user != '\0') {
    root = fs::path(user) / ".local" / "share" / "zorva";
  } else {
    root = fs::temp_directory_path() / "zorva";
  }

  fs::path resources;
  std::error_code error;
  if (const char* data = std::getenv("ZORVA_DATA_DIR"); data != nullptr && *data != '\0') {
    resources = data;
  } else if (auto beside = executableFolder() / "data"; !beside.empty() && fs::is_directory(beside, error)) {
    resources = beside;
  } else {
    resources = ZORVA_SOURCE_DATA_DIR;
  }
  fs::path art;
  if (const char* folder = std::getenv("ZORVA_ART_DIR"); folder != nullptr && *folder != '\0') {
    art = folder;
  } else if (auto beside = executableFolder() / "artwork"; !beside.empty() && fs::is_directory(beside, error)) {
    art = beside;
  } else {
    art = ZORVA_BUILD_ART_DIR;
  }
  return AppFolders(root, resources, art);
}

const AppFolders& AppFolders::shared() {
  std::lock_guard lock(gSharedMutex);
  if (!gShared) gShared = std::make_shared<const AppFolders>(fromEnvironment());
  return *gShared;
}

void AppFolders::setShared(std::shared_ptr<const AppFolders> folders) {
  std::lock_guard lock(gSharedMutex);
  gShared = std::move(folders);
}

fs::path AppFolders::ensure(const char* name) const {
  fs::path folder = root_ / name;
  std::error_code error;
  fs::create_directories(folder, error);
  return folder;
}

fs::path AppFolders::documents() const { return ensure("Documents"); }
fs::path AppFolders::caches() const { return ensure("Caches"); }
fs::path AppFolders::temporary() const { return ensure("tmp"); }

fs::path AppFolders::resource(std::string_view name) const {
  fs::path candidate = resources_ / fs::path(name);
  std::error_code error;
  return fs::exists(candidate, error) ? candidate : fs::path();
}

namespace files {

std::optional<std::string> read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // A read that fails (a folder opens, then reading it fails) throws out of the stream buffer
  // whatever the stream's exception mask; it is an unreadable file, not a reason to end the caller.
  try {
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

bool writeAtomically(const fs::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::error_code error;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
  fs::path temporary = path;
  temporary += ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
  {
    std::lock_guard lock(gWritingMutex);
    gWriting.insert(temporary);
  }
  bool ok = false;
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
  }
  std::lock_guard lock(gWritingMutex);
  gWriting.erase(gWriting.find(temporary));
  return ok;
}

std::vector<std::string> removeLeftoverTemporaries(const fs::path& folder) {
  std::vector<fs::path> leftovers;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const auto writer = writerOf(it->path().filename().string());
    std::error_code kind;
    if (!writer || !it->is_regular_file(kind)) continue;
    if (*writer == static_cast<long>(::getpid())) {
      std::lock_guard lock(gWritingMutex);
      if (gWriting.count(it->path()) > 0) continue;
    } else if (isRunning(*writer)) {
      continue;
    }
    leftovers.push_back(it->path());
  }
  std::vector<std::string> removed;
  for (const fs::path& leftover : leftovers) {
    std::error_code removing;
    if (fs::remove(leftover, removing)) removed.push_back(leftover.filename().string());
  }
  return removed;
}

bool append(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes);
  return (::close(fd) == 0) && ok;
}

bool exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::int64_t size(const fs::path& path) {
  std::error_code error;
  auto bytes = fs::file_size(path, error);
  return error ? -1 : static_cast<std::int64_t>(bytes);
}

bool remove(const fs::path& path) {
  std::error_code error;
  return fs::remove(path, error);
}

bool move(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return !error;
}

bool createDirectories(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  return !error && fs::is_directory(path, error);
}

}  // namespace files
}  // namespace zorva
