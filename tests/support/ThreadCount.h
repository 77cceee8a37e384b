#pragma once

// The threads of this process, as the system lists them (/proc/self/task).

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

namespace zorva::test {

inline std::size_t threadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// The thread count once it is at most `expected`, or the count still above it. A thread that was
// joined has ended, but the system may list it for a moment longer while it takes it down: that
// moment is waited out (at most a few seconds), not counted.
inline std::size_t threadCountSettledAt(std::size_t expected) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::size_t count = threadCount();
  while (count > expected && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
    count = threadCount();
  }
  return count;
}

}  // namespace zorva::test
