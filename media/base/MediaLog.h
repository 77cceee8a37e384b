#pragma once

// The media library's log hook. The client installs a printf-style function; until it does (or
// after it installs none), lines go to the client's logger, never to standard output. Every engine
// line ends with a line feed added here.
namespace zorva::media {

using media_log_hook = int (*)(const char* format, ...);

void media_set_log_hook(media_log_hook hook);
media_log_hook get_log_hook();
void media_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zorva::media
