#pragma once

#include <string_view>

// The program's standard-output lines: traces the program prints for whoever reads its output, kept
// apart from the log and from the logger's console (standard error). The start-up may point them at
// another descriptor (a headless run keeps its standard output for its report).
namespace zorva::Utils {

// The descriptor the lines go to; standard output until the start-up chooses another. Safe to read
// in a signal handler (a lock-free atomic, nothing allocated).
[[nodiscard]] int standardOutputDescriptor() noexcept;
void setStandardOutputDescriptor(int fd) noexcept;

// Writes the text and a line feed to that descriptor with write(2), in one piece when it fits, so
// that lines printed from several threads do not mix. Failures are ignored.
void printToStandardOutput(std::string_view text);

}  // namespace zorva::Utils
