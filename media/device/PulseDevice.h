#pragma once
// The real sound device: a PulseAudio (or PipeWire) server through libpulse's asynchronous API on
// a threaded main loop. Capture and render each get a stream of the format given to open(); the
// server's thread calls the device callbacks with buffers of whatever size the server hands over
// (the voice processing carries partial blocks). Callbacks run under the main loop's lock and must
// not wait on other work.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/device/AudioDevice.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace zorva::media {

class PulseDevice final : public AudioDevice {
 public:
  struct Options {
    std::string server;   // e.g. "unix:/run/user/1000/pulse/native"; empty: the user's default server
    std::string sink;     // playback device name; empty: the server's default
    std::string source;   // capture device name; empty: the server's default
    int connect_timeout_ms = 2000;
  };
  explicit PulseDevice(Options options);
  ~PulseDevice() override;
  PulseDevice(const PulseDevice&) = delete;
  PulseDevice& operator=(const PulseDevice&) = delete;

  const char* name() const override { return "pulse"; }
  // Connects to the server (never starting one); false, with error(), when none answers in time.
  bool connect();
  bool open(const audio_format& capture, const audio_format& render, int period_ms, DeviceCallbacks cb) override;
  bool start_capture() override;
  void stop_capture() override;
  bool start_render() override;
  void stop_render() override;

  std::string error() const;
  // Frames asked of the render callback so far.
  std::int64_t frames_rendered() const { return rendered_.load(); }
  // The playback stream's latency in ms as the server reports it; -1 when unknown.
  int render_latency_ms();
  // Reports to `watcher` what changes of the devices in use: the capture source there or not, the
  // playback route (its active port, else the sink) and its volume, and the server's requests to
  // pause for another stream (module-role-cork and the like) or the server going away. The current
  // state is read at once and reported where it differs from what the watcher was last told; null
  // stops the reports (no call is under way once this returns).
  void watch(std::shared_ptr<DeviceWatcher> watcher);

 private:
  class Lock;
  // Connects again when the server went away since (not on the main loop's thread).
  bool reconnect_if_gone();
  pa_stream* start_stream(bool capture);
  void stop_stream(pa_stream*& stream);
  void disconnect();
  static void on_context_state(pa_context* c, void* self);
  static void on_stream_state(pa_stream* s, void* self);
  static void on_read(pa_stream* s, std::size_t bytes, void* self);
  static void on_write(pa_stream* s, std::size_t bytes, void* self);
  // The device watch (PulseDevice.cpp), on the main loop's thread or under its lock.
  friend struct PulseWatch;
  // Once, from the first callback: real-time priority for the server's thread where allowed.
  void raise_priority();

  Options options_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* capture_stream_ = nullptr;
  pa_stream* render_stream_ = nullptr;
  audio_format capture_{}, render_{};
  int period_ms_ = 20;
  bool opened_ = false;
  DeviceCallbacks cb_;
  std::vector<std::int16_t> capture_scratch_;  // for captured data that is not whole aligned frames
  std::string error_;
  bool priority_tried_ = false;  // touched on the main loop's thread only
  std::atomic<std::int64_t> rendered_{0};
  // The watch (under the main loop's lock), and what the watcher was last told.
  std::shared_ptr<DeviceWatcher> watcher_;
  struct Seen {
    int source = -1;            // -1 not told yet, else 0/1
    bool source_found = false;  // in the answer being read
    std::string route;
    bool route_told = false;
    std::uint32_t sink_index = 0xffffffffu;
    bool sink_gone = false;  // the sink of the route told was removed
    double volume = -1;
    int interruption = 0;
  } seen_;
  // Playback paused while another stream has the device is corked, not ended: the server tells a
  // stream it asked to cork, once corked, when the device is ours again.
  bool render_corked_ = false;
  // Corks or uncorks the playback stream and waits for the server to have done it (not on the main
  // loop's thread; under its lock).
  void cork_render(bool cork);
};

// Whether a sound server may answer without asking one (which loads libpulse): true for a named
// server, a server named by PULSE_SERVER or a client.conf, or a socket where libpulse looks for
// the user's or the system's server ($PULSE_RUNTIME_PATH, $XDG_RUNTIME_DIR/pulse, ~/.config/pulse/
// *-runtime, /run/pulse). A server announced only on the X display's root window is not seen.
bool pulse_server_may_answer(const std::string& server);

}  // namespace zorva::media
