#include "media/base/MediaLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace zorva::media {

namespace {
std::atomic<media_log_hook> g_hook{nullptr};
}

void media_set_log_hook(media_log_hook hook) { g_hook.store(hook); }

media_log_hook media_get_log_hook() { return g_hook.load(); }

void media_log(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  if (media_log_hook hook = g_hook.load()) {
    hook("%s\n", line);
  } else {
    std::printf("%s\n", line);
    std::fflush(stdout);
  }
}

}  // namespace zorva::media
