#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "foundation/logging/StandardOutput.h"

namespace zorva::test {

// A pipe whose reading end never blocks: what was written so far is read back at once.
class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Pipe() {
    for (const int fd : ends_)
      if (fd >= 0) ::close(fd);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  [[nodiscard]] bool open() const { return ends_[0] >= 0; }
  [[nodiscard]] int writeEnd() const { return ends_[1]; }
  // Everything written since the last call.
  std::string drain() {
    std::string text;
    char chunk[512];
    for (ssize_t got; (got = ::read(ends_[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
    return text;
  }

 private:
  int ends_[2] = {-1, -1};
};

// The program's standard-output lines go to a pipe for the object's life.
class StandardOutputPipe : public Pipe {
 public:
  StandardOutputPipe() : previous_(Utils::standardOutputDescriptor()) { Utils::setStandardOutputDescriptor(writeEnd()); }
  ~StandardOutputPipe() { Utils::setStandardOutputDescriptor(previous_); }

 private:
  int previous_;
};

}  // namespace zorva::test
