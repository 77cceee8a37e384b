#pragma once
// Shared libraries that a program calls into only now and then (FFmpeg's, libpulse, libsndfile) are
// opened on the first call into them instead of at every program start: with what they need in
// turn they cost each start of a sanitized test program a large part of its time. A source file
// defines each function the project calls with the library's own signature; the definition looks up
// the library's function once (ZORVA_LAZY_CALL) and calls it. Programs then link that file instead
// of the library; it exports nothing, so the libraries keep calling one another directly.
#include <array>
#include <cstddef>

namespace zorva {

// The libraries behind a set of functions, by file name (so.N), in dependency order, and what
// installs them (named when one is missing).
struct LazyLibraries {
  std::array<const char*, 4> files{};
  const char* installedBy = "";
};

// Opens every library of the set on its first use (a missing one ends the program with a message,
// as the loader did when the program linked it) and returns the named function; a name none of
// them defines ends the program the same way.
void* lazyFunction(const LazyLibraries& libraries, const char* name);

// Gives back the resident pages of the libraries opened so far (and of those they brought in) that
// hold only their files' content: the code and constants the last decoding read, say. What is used
// next is read again from the files as it is touched. Opening a set does this by itself for what the
// loader read; a program at rest calls it for what its work read since.
void releaseLazyLibraryPages();

}  // namespace zorva

// The library's own function `name` (of the same type as the definition around it), looked up once.
#define ZORVA_LAZY_CALL(libraries, name)                                                         \
  ([] {                                                                                          \
    static const auto function = reinterpret_cast<decltype(&::name)>(                           \
        zorva::lazyFunction(libraries, #name));                                           \
    return function;                                                                             \
  }())
