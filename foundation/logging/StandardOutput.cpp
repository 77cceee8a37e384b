#include "foundation/logging/StandardOutput.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace zorva::Utils {
namespace {

std::atomic<int> gDescriptor{STDOUT_FILENO};
static_assert(std::atomic<int>::is_always_lock_free, "read from signal handlers");

}  // namespace

int standardOutputDescriptor() noexcept { return gDescriptor.load(std::memory_order_relaxed); }

void setStandardOutputDescriptor(int fd) noexcept { gDescriptor.store(fd, std::memory_order_relaxed); }

void printToStandardOutput(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text).push_back('\n');
  const int fd = standardOutputDescriptor();
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace zorva::Utils
