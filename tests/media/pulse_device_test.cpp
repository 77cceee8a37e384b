// The pulse backend against a real PulseAudio server started privately for the test (its own
// runtime folder and socket, a null sink whose monitor is the default source): what is rendered
// is captured back. Skipped, with the reason, where no such server can be started.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "media/device/PulseDevice.h"

extern char** environ;

namespace zorva::media {
namespace {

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

// Renders a 1 kHz tone and keeps what is captured.
struct Loop {
  std::mutex lock;
  std::condition_variable more;
  std::vector<std::int16_t> captured;
  std::int64_t phase = 0;
  int rate = 16000;

  DeviceCallbacks callbacks() {
    DeviceCallbacks cb;
    cb.user = this;
    cb.capture = [](void* user, const std::int16_t* samples, int frames) {
      auto* l = static_cast<Loop*>(user);
      std::lock_guard g(l->lock);
      l->captured.insert(l->captured.end(), samples, samples + frames);
      l->more.notify_all();
    };
    cb.render = [](void* user, std::int16_t* samples, int frames) {
      auto* l = static_cast<Loop*>(user);
      for (int i = 0; i < frames; ++i, ++l->phase)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(l->phase) / l->rate));
    };
    return cb;
  }
};

// Power of one frequency (Goertzel), per sample.
double tone_power(const std::vector<std::int16_t>& s, std::size_t from, double freq, int rate) {
  const double w = 2 * M_PI * freq / rate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = from; i < s.size(); ++i) {
    const double s0 = s[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - c * s1 * s2) / static_cast<double>(s.size() - from);
}

TEST(PulseDevice, WhatIsRenderedIsCapturedBackThroughTheServer) {
  PrivatePulseServer server;
  if (!server.ok()) GTEST_SKIP() << "no private PulseAudio server: " << server.why();
  EXPECT_STREQ(make_audio_device("pulse", {}, {}, server.server())->name(), "pulse");

  PulseDevice::Options o;
  o.server = server.server();
  PulseDevice device(o);
  Loop loop;
  ASSERT_TRUE(device.open({1, 16000, 16}, {1, 16000, 16}, 20, loop.callbacks())) << device.error();
  ASSERT_TRUE(device.start_render()) << device.error();
  ASSERT_TRUE(device.start_capture()) << device.error();
  {
    std::unique_lock g(loop.lock);
    loop.more.wait_for(g, std::chrono::seconds(30), [&] { return loop.captured.size() >= 16000; });
  }
  device.stop_capture();
  EXPECT_GE(device.render_latency_ms(), 0);
  device.stop_render();
  std::lock_guard g(loop.lock);
  ASSERT_GE(loop.captured.size(), 16000u) << "capture delivered too little";
  EXPECT_GT(device.frames_rendered(), 0);
  // Past the first moments (the stream starting), the tone dominates what came back.
  const std::size_t from = 8000;
  const double at_tone = tone_power(loop.captured, from, 1000, 16000), off_tone = tone_power(loop.captured, from, 1700, 16000);
  EXPECT_GT(at_tone, 100 * off_tone);
  EXPECT_GT(at_tone, 1e5);
}

TEST(PulseDevice, RefusesWhatItCannotServeAndStartsNothingUnopened) {
  PrivatePulseServer server;
  if (!server.ok()) GTEST_SKIP() << "no private PulseAudio server: " << server.why();
  PulseDevice::Options o;
  o.server = server.server();
  PulseDevice device(o);
  EXPECT_FALSE(device.start_capture());
  EXPECT_FALSE(device.start_render());
  Loop loop;
  EXPECT_FALSE(device.open({1, 16000, 8}, {1, 16000, 16}, 20, loop.callbacks()));
  EXPECT_FALSE(device.open({3, 16000, 16}, {1, 16000, 16}, 20, loop.callbacks()));
  EXPECT_FALSE(device.open({1, 16000, 16}, {1, 16000, 16}, 0, loop.callbacks()));
  o.sink = "no_such_sink";
  PulseDevice wrong_sink(o);
  ASSERT_TRUE(wrong_sink.open({1, 16000, 16}, {1, 16000, 16}, 20, loop.callbacks()));
  EXPECT_FALSE(wrong_sink.start_render());
  EXPECT_FALSE(wrong_sink.error().empty());
}

TEST(PulseDevice, AServerThatGoesAwayEndsTheStreamsWithoutHangingOrCrashing) {
  PrivatePulseServer server;
  if (!server.ok()) GTEST_SKIP() << "no private PulseAudio server: " << server.why();
  PulseDevice::Options o;
  o.server = server.server();
  PulseDevice device(o);
  Loop loop;
  ASSERT_TRUE(device.open({1, 16000, 16}, {2, 44100, 16}, 20, loop.callbacks()));
  ASSERT_TRUE(device.start_render());
  ASSERT_TRUE(device.start_capture());
  {
    std::unique_lock g(loop.lock);
    loop.more.wait_for(g, std::chrono::seconds(30), [&] { return !loop.captured.empty(); });
  }
  server.stop();
  device.stop_capture();
  EXPECT_FALSE(device.start_capture());
  EXPECT_FALSE(device.connect());
  EXPECT_FALSE(device.error().empty());
  device.stop_render();
}

TEST(PulseDevice, NoServerFallsBackToTheNullDevice) {
  PulseDevice::Options o;
  o.server = "unix:/nonexistent/zorva-no-server";
  PulseDevice device(o);
  EXPECT_FALSE(device.connect());
  EXPECT_FALSE(device.error().empty());
  EXPECT_FALSE(device.open({1, 16000, 16}, {1, 16000, 16}, 20, {}));
  EXPECT_STREQ(make_audio_device("", {}, {}, o.server)->name(), "null");
}

}  // namespace
}  // namespace zorva::media
