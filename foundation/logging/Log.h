#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "foundation/logging/LogTypes.h"
#include "foundation/logging/Logger.h"

// Logging entry points of the utility class, over the shared Logger.
namespace zorva::Utils {

void log(std::uint32_t module, std::uint32_t level, std::string_view message);

// Formats only when the filter admits the line.
template <typename... Args>
void logf(std::uint32_t module, std::uint32_t level, fmt::format_string<Args...> format, Args&&... args) {
  const auto logger = Logger::shared();
  if (!logger->admits(module, level)) {
    if (logger->hasDroppedSink()) logger->dropped(module, level, fmt::format(format, std::forward<Args>(args)...));
    return;
  }
  logger->write(module, level, fmt::format(format, std::forward<Args>(args)...));
}

std::optional<std::filesystem::path> getLogFileName();
void getLogFileToTime();
void appendText(std::string_view text, const std::filesystem::path& path);

}  // namespace zorva::Utils

namespace zorva {

// The media library's log hook: formats printf-style and logs the text at AUDIO, INFO. Returns 0.
int mediaLogSink(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zorva
