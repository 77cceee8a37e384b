#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/logging/Logger.h"
#include "platform/Files.h"

namespace zorva::test {

// Catches everything the client writes while it lives: the shared logger's console lines and its
// files (in a folder of the trap's own), standard error by any other road, and the lines that a
// test hands it from other sinks (the protocol log).
class LogTrap {
 public:
  explicit LogTrap(std::filesystem::path folder) : folder_(std::move(folder)), previous_(Logger::shared()) {
    Logger::setShared(std::make_shared<Logger>(folder_, Clock::system(), [this](std::string_view line) { add(line); }));
    ::testing::internal::CaptureStderr();
  }
  ~LogTrap() {
    stopCapture();
    Logger::setShared(previous_);
  }
  LogTrap(const LogTrap&) = delete;
  LogTrap& operator=(const LogTrap&) = delete;

  void add(std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.append(line).append("\n");
  }

  // Stops catching standard error; then all that was written, from every sink.
  std::string everything() {
    stopCapture();
    std::string all;
    {
      std::lock_guard lock(mutex_);
      all = lines_ + stderr_;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
      if (const auto bytes = files::read(entry.path())) all += *bytes;
    }
    return all;
  }

  // The spellings of each secret that occur in the text: as is, in hexadecimal of either case, in
  // Base64. Empty when none leaked.
  static std::vector<std::string> leaks(const std::string& text, const std::vector<std::string>& secrets) {
    std::vector<std::string> found;
    for (const auto& secret : secrets) {
      if (secret.empty()) continue;
      for (const auto& form : {secret, hex(secret, "0123456789abcdef"), hex(secret, "0123456789ABCDEF"), base64(secret)})
        if (text.find(form) != std::string::npos) found.push_back(form);
    }
    return found;
  }

 private:
  void stopCapture() {
    std::lock_guard lock(mutex_);
    if (!capturing_) return;
    capturing_ = false;
    stderr_ = ::testing::internal::GetCapturedStderr();
  }
  static std::string hex(std::string_view bytes, const char* digits) {
    std::string out;
    for (const unsigned char b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
  }
  static std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
      const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                         static_cast<unsigned char>(bytes[i + 2]);
      out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    }
    // The full groups are enough to recognise a secret; the padded tail depends on what follows.
    return out.empty() ? std::string(bytes) : out;
  }

  const std::filesystem::path folder_;
  const std::shared_ptr<Logger> previous_;
  std::mutex mutex_;
  std::string lines_;
  std::string stderr_;
  bool capturing_ = true;
};

}  // namespace zorva::test
