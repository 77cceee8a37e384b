// A library whose constructor waits for good. Loading it holds the dynamic loader's lock while the
// constructor runs, so a thread that loads it holds that lock until the process ends. The loading
// thread says when it is in there: a byte to the pipe named by ZORVA_TEST_CONSTRUCTOR_FD.
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void waitForGood() {
  const char* fd = std::getenv("ZORVA_TEST_CONSTRUCTOR_FD");
  if (fd == nullptr) return;
  const char byte = 'c';
  [[maybe_unused]] const auto wrote = ::write(std::atoi(fd), &byte, 1);
  for (;;) ::pause();
}

}  // namespace
