#include "media/base/MediaLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "foundation/logging/Log.h"

namespace zorva::media {

namespace {
std::atomic<media_log_hook> g_hook{nullptr};
}

void media_set_log_hook(media_log_hook hook) { g_hook.store(hook); }

media_log_hook get_log_hook() { return g_hook.load(); }

void media_log(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  // Until the client installs its own hook, lines go to the client's logger: standard output
  // belongs to the program's report.
  media_log_hook hook = g_hook.load();
  (hook ? hook : mediaLogSink)("%s\n", line);
}

}  // namespace zorva::media
