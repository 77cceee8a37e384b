#include "foundation/logging/Log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace zorva::Utils {

void log(std::uint32_t module, std::uint32_t level, std::string_view message) {
  Logger::shared()->log(module, level, message);
}

std::optional<std::filesystem::path> getLogFileName() { return Logger::shared()->getLogFileName(); }

void getLogFileToTime() { Logger::shared()->getLogFileToTime(); }

void appendText(std::string_view text, const std::filesystem::path& path) { Logger::appendText(text, path); }

}  // namespace zorva::Utils

namespace zorva {

int mediaLogSink(const char* format, ...) {
  if (format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(args);
  // The engine ends its lines with a line feed and the logger ends every line with CR LF: passed on
  // as it is, each engine line would be followed by an empty line in the log file, which breaks the
  // file's rule of one entry per line (each line starting with the thread and the time).
  if (!text.empty() && text.back() == '\n') text.pop_back();
  Utils::log(LogModule::kAudio, LogLevel::kInfo, text);
  return 0;
}

}  // namespace zorva
