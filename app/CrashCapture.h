#pragma once

#include <filesystem>
#include <string>

// Crash capture of the process: an uncaught C++ exception (the terminate handler) and the fatal
// signals SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS and SIGXFSZ write a crash report
// to the log file and to standard error (the logger's console) as one line of module SERVICE and
// level ERROR, started and ended as the logger does every line, write the crash-indicator file, and
// end the process with kCrashExitStatus. A signal's report also prints each frame's symbol text, one
// per line, where the program's standard-output lines go (Utils::standardOutputDescriptor). SIGPIPE and SIGTRAP keep their default action.
//
// Everything the handlers need (file paths, the version line, the line's level tag and the time
// zone's offset, the report buffer, the frame array, an alternate signal stack) is prepared by installCrashHandlers(); the handlers themselves use
// only async-signal-safe calls (open, write, rename, backtrace_symbols_fd, _exit): no allocation
// and no lock of the logger, so a crash inside the allocator or while a thread logs cannot hang.
// One lock is left: naming a frame's symbol takes the dynamic loader's lock, which another thread
// can hold for good (a library's constructor that waits, a loader that waits for the allocator the
// crashed thread held). So a report gets a time limit: when it runs out, an alarm writes the
// indicator file and ends the process with kCrashExitStatus, the report cut where it stood.
namespace zorva::app {

// The failure status of a crashed process (EX_SOFTWARE: an internal software error).
inline constexpr int kCrashExitStatus = 70;
// At most this many return addresses are reported, innermost first.
inline constexpr int kCrashMaxFrames = 128;

struct CrashCaptureSettings {
  std::string version;               // the bundle version
  std::string build;                 // the build text of the version line
  std::filesystem::path logFile;     // the report is appended there
  std::filesystem::path indicatorFile;  // written empty after a crash
  unsigned reportSeconds = 10;          // the report's time limit (see above)
};

// Prepares the buffers and installs both handlers; a later call replaces the settings.
// Returns false when a path is too long to be prepared (nothing is installed then).
bool installCrashHandlers(const CrashCaptureSettings& settings);

// The main bundle's "Info" entries the version line shows.
inline constexpr const char* kBundleVersionKey = "CFBundleVersion";
inline constexpr const char* kBundleBuildKey = "RAZUraviDerozu";

// The settings of the running client: the version line from the main bundle's "Info" entries
// (a missing or non-text entry shows as "(null)"), the logger's current file and the indicator
// file of the caches folder.
CrashCaptureSettings defaultCrashCaptureSettings();

}  // namespace zorva::app
