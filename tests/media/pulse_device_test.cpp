// The pulse backend against a real PulseAudio server started privately for the test (its own
// runtime folder and socket, a null sink whose monitor is the default source): what is rendered
// is captured back. Skipped, with the reason, where no such server can be started.
#include <dlfcn.h>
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
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "media/device/PulseDevice.h"
#include "tests/media/support/PrivatePulseServer.h"

extern char** environ;

namespace zorva::media {
namespace {

using testing::PrivatePulseServer;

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

// The variables libpulse reads to find its server, set for one case and put back after it.
class PulseEnvironment {
 public:
  PulseEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~PulseEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name, value->c_str(), 1);
      else ::unsetenv(name);
    }
  }
  static constexpr const char* kNames[] = {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_CLIENTCONFIG", "XDG_RUNTIME_DIR",
                                           "XDG_CONFIG_HOME", "HOME"};

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

bool libpulse_loaded() {
  void* handle = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

TEST(PulseServerProbe, TheDefaultServerIsLookedForWithoutLoadingTheClientLibrary) {
  namespace fs = std::filesystem;
  if (pulse_server_may_answer("")) {
    PulseEnvironment cleared;
    if (pulse_server_may_answer("")) GTEST_SKIP() << "this machine has a system-wide sound server or client.conf";
  }
  char tmpl[] = "/tmp/zorva-pulse-probe-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  fs::create_directories(dir / "config" / "pulse");
  fs::create_directories(dir / "runtime" / "pulse");
  std::ofstream(dir / "runtime" / "pulse" / "native") << "a file, not a socket";
  const std::string commented = (dir / "commented.conf").string(), naming = (dir / "naming.conf").string();
  std::ofstream(commented) << "; default-server = unix:/somewhere\n";
  std::ofstream(naming) << "autospawn = no\n  default-server = unix:/somewhere \n";

  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> environment;
    bool may_answer;
  } cases[] = {
      {"nothing names a server", {{"HOME", dir.string()}}, false},
      {"a runtime folder without a socket", {{"HOME", dir.string()}, {"XDG_RUNTIME_DIR", (dir / "runtime").string()}}, false},
      {"a commented client.conf", {{"HOME", dir.string()}, {"PULSE_CLIENTCONFIG", commented}}, false},
      {"PULSE_SERVER", {{"HOME", dir.string()}, {"PULSE_SERVER", "unix:/somewhere"}}, true},
      {"a client.conf naming one", {{"HOME", dir.string()}, {"PULSE_CLIENTCONFIG", naming}}, true},
  };
  const bool loaded_before = libpulse_loaded();
  for (const auto& c : cases) {
    PulseEnvironment scope;
    for (const auto& [name, value] : c.environment) ::setenv(name, value.c_str(), 1);
    EXPECT_EQ(pulse_server_may_answer(""), c.may_answer) << c.what;
    EXPECT_TRUE(pulse_server_may_answer("unix:/named/by/the/caller")) << c.what;
    if (!c.may_answer) {
      EXPECT_STREQ(make_audio_device("", {}, {}, "")->name(), "null") << c.what;
    }
  }
  if (!loaded_before) {
    EXPECT_FALSE(libpulse_loaded()) << "no server to ask, yet the client library was loaded";
  }

  // A real server's socket where libpulse looks for it: found, and the device is the server's.
  PrivatePulseServer server;
  if (server.ok()) {
    for (const char* variable : {"PULSE_RUNTIME_PATH", "XDG_RUNTIME_DIR"}) {
      PulseEnvironment scope;
      ::setenv("HOME", dir.c_str(), 1);
      const fs::path socket = server.server().substr(5);  // "unix:<folder>/native"
      fs::path folder = socket.parent_path();
      if (std::string(variable) == "XDG_RUNTIME_DIR") {
        folder = dir / "xdg";
        fs::create_directories(folder / "pulse");
        fs::permissions(folder / "pulse", fs::perms::owner_all);  // the client wants it private
        fs::create_symlink(socket, folder / "pulse" / "native");
      }
      ::setenv(variable, folder.c_str(), 1);
      EXPECT_TRUE(pulse_server_may_answer("")) << variable;
      EXPECT_STREQ(make_audio_device("", {}, {}, "")->name(), "pulse") << variable;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorva::media
