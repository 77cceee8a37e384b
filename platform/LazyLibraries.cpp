#include "platform/LazyLibraries.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zorva {
namespace {

[[noreturn]] void lazyLibraryMissing(const LazyLibraries& libraries, const std::string& what) {
  std::fprintf(stderr, "zorva: %s (%s installs it)\n", what.c_str(), libraries.installedBy);
  std::abort();
}

const std::vector<void*>& lazyHandles(const LazyLibraries& libraries) {
  // Never destroyed: worker threads may still call into a library while the program exits.
  static auto& mutex = *new std::mutex;
  static auto& opened = *new std::map<const LazyLibraries*, std::vector<void*>>;
  std::lock_guard lock(mutex);
  auto& handles = opened[&libraries];
  if (handles.empty()) {
    for (const char* file : libraries.files) {
      if (file == nullptr) continue;
      void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) lazyLibraryMissing(libraries, std::string("cannot load ") + file + ": " + ::dlerror());
      handles.push_back(handle);
    }
  }
  return handles;
}

}  // namespace

void* lazyFunction(const LazyLibraries& libraries, const char* name) {
  for (void* handle : lazyHandles(libraries))
    if (void* found = ::dlsym(handle, name)) return found;
  lazyLibraryMissing(libraries, std::string("no library defines ") + name);
}

}  // namespace zorva
