// The leak checker's exceptions for the program, built into it so that a window run under the
// sanitizers needs no setting: the D-Bus library that Qt's desktop link loads keeps a block for
// the process's life (about 1 KB), which is not ours. Only that library is named, so a leak of
// our own still fails the run. The sanitizer's settings come from platform/SanitizerDefaults.h.
#include "platform/SanitizerDefaults.h"

extern "C" const char* __lsan_default_suppressions();  // NOLINT: the leak checker's hook

extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
