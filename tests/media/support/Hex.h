#pragma once

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>

#include "media/base/AudioBuffer.h"
#include "media/base/MediaLog.h"

namespace zorva::media::testing {

// Bytes from hex text; spaces are ignored.
inline std::string from_hex(std::string_view hex) {
  std::string out;
  int high = -1;
  for (char ch : hex) {
    if (std::isspace(static_cast<unsigned char>(ch))) continue;
    const int v = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::tolower(ch) - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::string to_hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

inline std::string bytes_of(const audio_buffer* b) {
  return b ? std::string(reinterpret_cast<const char*>(b->data), static_cast<std::size_t>(b->length)) : std::string();
}

inline audio_buffer* buffer_of(std::string_view bytes) {
  audio_buffer* b = buf_alloc2(static_cast<std::int32_t>(bytes.size()));
  for (std::size_t i = 0; i < bytes.size(); ++i) b->data[i] = static_cast<std::uint8_t>(bytes[i]);
  return b;
}

// Releases a buffer and, for a chain, every buffer linked to it.
inline void release_chain(audio_buffer* first) {
  if (!first) return;
  while (first->next != first) {
    audio_buffer* b = first->next;
    buf_unlink(b);
    buf_release(b);
  }
  buf_release(first);
}

// Captures the media log lines of a test.
class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    previous_ = get_log_hook();
    media_set_log_hook(&LogCapture::hook);
  }
  ~LogCapture() { media_set_log_hook(previous_); }
  bool contains(std::string_view text) const { return lines().find(text) != std::string::npos; }

 private:
  static std::string& lines() {
    static std::string text;
    return text;
  }
  static int hook(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    lines() += line;
    return 0;
  }
  media_log_hook previous_;
};

}  // namespace zorva::media::testing
