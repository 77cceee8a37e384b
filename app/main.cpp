// The client's entry point: prepares the application folders, the defaults and the main run loop,
// then runs the start-up job.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

namespace {

constexpr const char* kBundleVersion = "1.0";

void printUsage() {
  std::puts("usage: zorva [--home <folder>]\n"
            "  --home <folder>  keep the client's documents, caches and settings there\n"
            "                   (default: $ZORVA_HOME, else ~/.local/share/zorva)");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc) {
      ::setenv("ZORVA_HOME", argv[++i], 1);
    } else {
      printUsage();
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }

  zorva::RunLoop mainLoop;
  zorva::RunLoop::setMain(&mainLoop);
  const auto& folders = zorva::AppFolders::shared();
  auto& defaults = zorva::UserDefaults::standard();

  std::string lastBoot = defaults.string("LastBootVersion");
  defaults.set("LastBootVersion", kBundleVersion);
  defaults.synchronize();

  std::printf("zorva %s\n", kBundleVersion);
  std::printf("documents: %s\n", folders.documents().c_str());
  std::printf("caches:    %s\n", folders.caches().c_str());
  std::printf("resources: %s\n", folders.resources().c_str());
  std::printf("previous start: %s\n", lastBoot.empty() ? "none (first start)" : lastBoot.c_str());

  mainLoop.post([&] { mainLoop.stop(); });
  mainLoop.run();
  zorva::RunLoop::setMain(nullptr);
  return 0;
}
