// A program of the journeys' own on their private sound server (pacat), and what it recorded.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace zorva::journeys {

// A program of the journey's own on the server (pacat): records the speakers' monitor into a file,
// or plays silence with a media role.
class PacatRun {
 public:
  explicit PacatRun(std::vector<std::string> args) {
    args.insert(args.begin(), "pacat");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The server is the one PULSE_SERVER names, as for the program.
    if (posix_spawnp(&pid_, "pacat", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~PacatRun() { stop(); }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The arguments that record the private server's speakers (its test sink's monitor) into file.
inline std::vector<std::string> speakersInto(const std::filesystem::path& file) {
  return {"--record", "--raw", "--format=s16le", "--rate=8000", "--channels=1", "--device=zorva_test_sink.monitor",
          file.string()};
}

// Whether a sample recorded in file (16-bit, native order) is clearly above silence.
inline bool fileHoldsSound(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t sample = 0;
    std::memcpy(&sample, bytes.data() + i, 2);
    if (sample > 1000 || sample < -1000) return true;
  }
  return false;
}

}  // namespace zorva::journeys
