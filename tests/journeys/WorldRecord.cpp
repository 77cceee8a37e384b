// What the embedded world sent during this run of the journeys: at the end of the run, the uris of
// every envelope the service peers of the process sent go to a file of the process's own in the
// record folder (ctest runs the journeys' suites in processes side by side); the world coverage check
// (WorldCoverageCheck.cpp) reads the union of those files after all of them have run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/servicepeer/ServicePeer.h"

namespace {

class WorldRecordEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    const auto uris = zorva::servicepeer::ServicePeer::sentUris();
    if (uris.empty()) return;
    const std::filesystem::path folder(ZORVA_JOURNEY_WORLD_RECORD_DIR);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Written aside and renamed: the check never reads half a file.
    const auto name = std::to_string(::getpid());
    const auto partial = folder / (name + ".partial");
    {
      std::ofstream out(partial, std::ios::trunc);
      for (const int uri : uris) out << uri << '\n';
      if (!out) {
        ADD_FAILURE() << "could not write the world's record to " << partial;
        return;
      }
    }
    std::filesystem::rename(partial, folder / (name + ".uris"), error);
    if (error) ADD_FAILURE() << "could not keep the world's record in " << folder << ": " << error.message();
  }
};

[[maybe_unused]] auto* const gWorldRecord = ::testing::AddGlobalTestEnvironment(new WorldRecordEnvironment);

}  // namespace
