#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Value.h"

namespace zorva {

// A persistent key/value store. Changes are kept in memory and written by synchronize()
// (atomically: a crash leaves the old or the new file) and by the destructor. Thread-safe.
class UserDefaults {
 public:
  explicit UserDefaults(std::filesystem::path file);
  ~UserDefaults();

  // The application's defaults ("defaults.plist" in the root folder) unless a test set its own.
  static UserDefaults& standard();
  static void setStandard(std::shared_ptr<UserDefaults> defaults);

  // Null when absent.
  Value object(std::string_view key) const;
  bool contains(std::string_view key) const;
  std::string string(std::string_view key) const;          // "" when absent or not text
  std::int64_t integer(std::string_view key) const;        // 0 when absent; text is read as a number
  double real(std::string_view key) const;
  bool boolean(std::string_view key) const;

  void set(std::string_view key, Value value);
  void remove(std::string_view key);
  bool synchronize();

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  Value values_;
  bool dirty_ = false;
};

}  // namespace zorva
