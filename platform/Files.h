#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// The application's folders: documents, caches and temporary under one root, and the read-only
// bundle resources (the shipped data/ folder). The folders are created on first use.
class AppFolders {
 public:
  AppFolders(std::filesystem::path root, std::filesystem::path resources, std::filesystem::path art = {});

  // Root from ZORVA_HOME, else $XDG_DATA_HOME/zorva, else ~/.local/share/zorva; resources from
  // ZORVA_DATA_DIR, else "data" beside the executable, else the source tree's data folder; the
  // artwork from ZORVA_ART_DIR, else "artwork" beside the executable, else the build's art folder.
  static AppFolders fromEnvironment();
  static const AppFolders& shared();
  static void setShared(std::shared_ptr<const AppFolders> folders);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path documents() const;
  std::filesystem::path caches() const;
  std::filesystem::path temporary() const;
  const std::filesystem::path& resources() const { return resources_; }
  // The generated artwork's folder (pictures by image name); empty when there is none.
  const std::filesystem::path& art() const { return art_; }
  // A bundle resource by file name; empty when it is not shipped.
  std::filesystem::path resource(std::string_view name) const;

 private:
  std::filesystem::path ensure(const char* name) const;
  std::filesystem::path root_;
  std::filesystem::path resources_;
  std::filesystem::path art_;
};

namespace files {

// The whole file, or nothing when it is missing or unreadable.
std::optional<std::string> read(const std::filesystem::path& path);
// Writes to a temporary sibling, flushes and renames, so readers see the old or the new file whole.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes);
// Removes from the folder the temporary siblings that writeAtomically left behind when its process
// ended in the middle of a write (names ending in ".tmp<pid>.<n>"); a write still under way, in
// this process or in another one that runs, keeps its file. Returns the names removed.
std::vector<std::string> removeLeftoverTemporaries(const std::filesystem::path& folder);
// Appends, creating the file when missing.
bool append(const std::filesystem::path& path, std::string_view bytes);
bool exists(const std::filesystem::path& path);
// Size in bytes, or -1 when missing.
std::int64_t size(const std::filesystem::path& path);
bool remove(const std::filesystem::path& path);
bool move(const std::filesystem::path& from, const std::filesystem::path& to);
bool createDirectories(const std::filesystem::path& path);

}  // namespace files
}  // namespace zorva
