#pragma once

#include <filesystem>
#include <string>

namespace zorva::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Whole contents of a file, or an empty string when it cannot be read.
std::string readWholeFile(const std::filesystem::path& path);
// Writes a file, creating its folder.
void writeWholeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace zorva::test
