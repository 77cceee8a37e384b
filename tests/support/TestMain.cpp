// Entry point of every test program: the client's folders go to a fresh temporary home unless the
// caller chose one, so tests never touch the user's own settings or logs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/support/TempDir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<zorva::test::TempDir> home;
  if (const char* chosen = std::getenv("ZORVA_HOME"); chosen == nullptr || *chosen == '\0') {
    home = std::make_unique<zorva::test::TempDir>();
    ::setenv("ZORVA_HOME", home->path().c_str(), 1);
  }
  return RUN_ALL_TESTS();
}
