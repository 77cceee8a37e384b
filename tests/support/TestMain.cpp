// Entry point of every test program: the client's folders go to a fresh temporary home unless the
// caller chose one, so tests never touch the user's own settings or logs. The HTTP library is set up
// here, on the main thread, as the program does at its start: set up by the first worker that sends,
// it raced the process's exit (its crypto library was being torn down while that worker set it up).
// The sanitizer settings every test program starts with are in platform/SanitizerDefaults.h.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/HttpClient.h"
#include "platform/SanitizerDefaults.h"
#include "tests/support/TempDir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zorva::HttpClient::initialise();
  std::unique_ptr<zorva::test::TempDir> home;
  if (const char* chosen = std::getenv("ZORVA_HOME"); chosen == nullptr || *chosen == '\0') {
    home = std::make_unique<zorva::test::TempDir>();
    ::setenv("ZORVA_HOME", home->path().c_str(), 1);
  }
  return RUN_ALL_TESTS();
}
