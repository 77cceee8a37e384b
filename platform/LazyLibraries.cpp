#include "platform/LazyLibraries.h"

#include "platform/ResidentPages.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zorva {
namespace {

[[noreturn]] void lazyLibraryMissing(const LazyLibraries& libraries, const std::string& what) {
  std::fprintf(stderr, "zorva: %s (%s installs it)\n", what.c_str(), libraries.installedBy);
  std::abort();
}

// The files the process maps (its program and libraries), by path.
std::set<std::string> mappedFiles() {
  std::set<std::string> files;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const auto path = line.find('/');
    if (path != std::string::npos) files.insert(line.substr(path));
  }
  return files;
}

// Opening a set maps its libraries and the many they need in turn (FFmpeg's bring a hundred-odd:
// video codecs, TLS, XML, GLib...), and the loader reads through every one of them: their symbol
// tables, relocations and constructors, each read mapping the pages around it too. Those pages stay
// resident (some 15 MB for FFmpeg's) although the work that follows needs few of them; the code and
// constants a decoding read stay resident after it as well. The read-only mappings of the files,
// where no page was written (the loader's relocations made private copies of some: those are left
// alone), are given back; what is used later is read again from the file as it is touched (the
// system does the same to any of them when memory runs short). The window calls it at rest.
void releaseCleanPages(const std::set<std::string>& files) {
  releaseCleanFilePages([&](std::string_view path) { return files.count(std::string(path)) > 0; });
}

struct Opened {
  std::mutex mutex;
  std::map<const LazyLibraries*, std::vector<void*>> handles;
  // The files the openings brought in (the sets' libraries and what they need).
  std::set<std::string> files;
};

Opened& opened() {
  // Never destroyed: worker threads may still call into a library while the program exits.
  static auto& state = *new Opened;
  return state;
}

const std::vector<void*>& lazyHandles(const LazyLibraries& libraries) {
  Opened& state = opened();
  std::lock_guard lock(state.mutex);
  auto& handles = state.handles[&libraries];
  if (handles.empty()) {
    const auto mappedBefore = mappedFiles();
    for (const char* file : libraries.files) {
      if (file == nullptr) continue;
      void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) lazyLibraryMissing(libraries, std::string("cannot load ") + file + ": " + ::dlerror());
      handles.push_back(handle);
    }
    // The handles are never closed: what the opening mapped stays mapped where it is.
    std::set<std::string> brought;
    for (const auto& path : mappedFiles())
      if (!mappedBefore.count(path)) brought.insert(path);
    releaseCleanPages(brought);
    state.files.insert(brought.begin(), brought.end());
  }
  return handles;
}

}  // namespace

void releaseLazyLibraryPages() {
  Opened& state = opened();
  std::lock_guard lock(state.mutex);
  if (!state.files.empty()) releaseCleanPages(state.files);
}

void* lazyFunction(const LazyLibraries& libraries, const char* name) {
  for (void* handle : lazyHandles(libraries))
    if (void* found = ::dlsym(handle, name)) return found;
  lazyLibraryMissing(libraries, std::string("no library defines ") + name);
}

}  // namespace zorva
