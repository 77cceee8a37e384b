#pragma once
// A PulseAudio server of a test's own: its own runtime folder and socket, a null sink whose monitor
// is the default source. Tests skip, giving why(), where none can be started.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "media/device/PulseDevice.h"

extern char** environ;

namespace zorva::media::testing {

// A PulseAudio server of the test's own; ok() false (with why()) when none could be started.
class PrivatePulseServer {
 public:
  PrivatePulseServer() {
    const char* binary = "/usr/bin/pulseaudio";
    if (access(binary, X_OK) != 0) {
      why_ = "pulseaudio is not installed";
      return;
    }
    char tmpl[] = "/tmp/zorva-pulse-XXXXXX";
    if (!mkdtemp(tmpl)) {
      why_ = "cannot make a runtime folder";
      return;
    }
    dir_ = tmpl;
    server_ = "unix:" + dir_ + "/native";
    // The client library keeps an authentication cookie in the user's home unless told otherwise.
    ::setenv("PULSE_COOKIE", (dir_ + "/client-cookie").c_str(), 1);
    const std::string home = "HOME=" + dir_, runtime = "XDG_RUNTIME_DIR=" + dir_,
                      config = "XDG_CONFIG_HOME=" + dir_ + "/config", log = dir_ + "/server.log",
                      native = "module-native-protocol-unix socket=" + dir_ + "/native auth-anonymous=1";
    std::vector<std::string> args = {binary, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                     "--disable-shm=yes", "--log-target=stderr", "--load=" + native,
                                     "--load=module-null-sink sink_name=zorva_test_sink"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = {home, runtime, config, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const int r = posix_spawn(&pid_, binary, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) {
      pid_ = -1;
      why_ = "cannot start pulseaudio";
      return;
    }
    // Wait for the server to answer (an upper bound, not a pace the test relies on).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why_ = "pulseaudio exited: " + read_log();
        return;
      }
      PulseDevice::Options o;
      o.server = server_;
      PulseDevice probe(o);
      if (probe.connect()) {
        ok_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why_ = "pulseaudio did not answer: " + read_log();
  }
  ~PrivatePulseServer() {
    stop();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  const std::string& server() const { return server_; }
  // pactl against this server; what it printed (a module's index for load-module).
  std::string pactl(const std::string& arguments) const {
    const std::string command = "pactl -s '" + server_.substr(5) + "' " + arguments + " 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
      ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

 private:
  std::string read_log() const {
    std::ifstream f(dir_ + "/server.log");
    std::stringstream s;
    s << f.rdbuf();
    return s.str().substr(0, 400);
  }
  pid_t pid_ = -1;
  std::string dir_, server_, why_;
  bool ok_ = false;
};

// Plays silence with a media role until stopped (another program using the device).
class RolePlayer {
 public:
  RolePlayer(const PrivatePulseServer& server, const std::string& role) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string property = "--property=media.role=" + role, address = "--server=" + server.server().substr(5);
      ::execlp("pacat", "pacat", address.c_str(), property.c_str(), "--raw", "/dev/zero", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~RolePlayer() { stop(); }
  RolePlayer(const RolePlayer&) = delete;
  RolePlayer& operator=(const RolePlayer&) = delete;
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace zorva::media::testing
