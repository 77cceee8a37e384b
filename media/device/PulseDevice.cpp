#include "media/device/PulseDevice.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/subscribe.h>
#include <pulse/volume.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <pthread.h>
#include <sched.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "media/base/MediaLog.h"

namespace zorva::media {

// The main loop's lock, except on the main loop's own thread (inside a callback), which holds it.
class PulseDevice::Lock {
 public:
  explicit Lock(pa_threaded_mainloop* loop) : loop_(loop && !pa_threaded_mainloop_in_thread(loop) ? loop : nullptr) {
    if (loop_) pa_threaded_mainloop_lock(loop_);
  }
  ~Lock() {
    if (loop_) pa_threaded_mainloop_unlock(loop_);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

namespace {

struct Deadline {
  pa_threaded_mainloop* loop;
  bool passed = false;
};

void on_deadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
  auto* d = static_cast<Deadline*>(user);
  d->passed = true;
  pa_threaded_mainloop_signal(d->loop, 0);
}

// Waits (main loop lock held) until done() or the deadline; the deadline event is freed here.
template <typename Done>
bool wait_until(pa_threaded_mainloop* loop, pa_context* context, int timeout_ms, Done done) {
  Deadline deadline{loop};
  pa_time_event* event =
      pa_context_rttime_new(context, pa_rtclock_now() + static_cast<pa_usec_t>(timeout_ms) * 1000, on_deadline, &deadline);
  while (!done() && !deadline.passed) pa_threaded_mainloop_wait(loop);
  if (event) pa_threaded_mainloop_get_api(loop)->time_free(event);
  return done();
}

std::uint32_t period_bytes(const audio_format& f, int period_ms) {
  return static_cast<std::uint32_t>(f.rate) * static_cast<std::uint32_t>(f.channels) * 2 * static_cast<std::uint32_t>(period_ms) / 1000;
}

bool servable(const audio_format& f) { return f.bits == 16 && f.channels >= 1 && f.channels <= 2 && f.rate > 0; }

}  // namespace

namespace {

std::string pulse_env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool is_unix_socket(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// A client.conf line "default-server = <something>" or "auto-connect-localhost = yes".
bool names_a_server(const std::filesystem::path& conf) {
  std::ifstream in(conf);
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    auto trimmed = [](std::string text) {
      const auto first = text.find_first_not_of(" \t\r");
      const auto last = text.find_last_not_of(" \t\r");
      return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    const std::string key = trimmed(line.substr(0, equals)), value = trimmed(line.substr(equals + 1));
    if (key == "default-server" && !value.empty()) return true;
    if (key == "auto-connect-localhost" && (value == "yes" || value == "true" || value == "on" || value == "1")) return true;
  }
  return false;
}

}  // namespace

bool pulse_server_may_answer(const std::string& server) {
  namespace fs = std::filesystem;
  if (!server.empty() || !pulse_env("PULSE_SERVER").empty()) return true;
  const std::string home = pulse_env("HOME");
  const fs::path config = !pulse_env("XDG_CONFIG_HOME").empty() ? fs::path(pulse_env("XDG_CONFIG_HOME"))
                          : !home.empty()                        ? fs::path(home) / ".config"
                                                                 : fs::path();
  std::vector<fs::path> confs{"/etc/pulse/client.conf"};
  if (!pulse_env("PULSE_CLIENTCONFIG").empty()) confs.emplace_back(pulse_env("PULSE_CLIENTCONFIG"));
  if (!config.empty()) confs.push_back(config / "pulse" / "client.conf");
  if (!home.empty()) confs.push_back(fs::path(home) / ".pulse" / "client.conf");
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/etc/pulse/client.conf.d", error)) confs.push_back(entry.path());
  for (const auto& conf : confs) {
    if (names_a_server(conf)) return true;
  }

  std::vector<fs::path> sockets{"/run/pulse/native", "/var/run/pulse/native"};
  if (!pulse_env("PULSE_RUNTIME_PATH").empty()) sockets.push_back(fs::path(pulse_env("PULSE_RUNTIME_PATH")) / "native");
  if (!pulse_env("XDG_RUNTIME_DIR").empty()) sockets.push_back(fs::path(pulse_env("XDG_RUNTIME_DIR")) / "pulse" / "native");
  if (!config.empty()) {
    for (const auto& entry : fs::directory_iterator(config / "pulse", error)) {
      if (entry.path().filename().string().ends_with("-runtime")) sockets.push_back(entry.path() / "native");
    }
  }
  for (const auto& socket : sockets) {
    if (is_unix_socket(socket)) return true;
  }
  return false;
}


// The device watch. A change event of the server starts a fresh read of the server's defaults, of the
// source in use and of the sink in use; what differs from what the watcher was last told is told.
// Replies come in the order of the requests, so each source answer ends (eol) before the next begins.
// Everything here runs on the main loop's thread, or under its lock.
struct PulseWatch {
  static void unref(pa_operation* op) {
    if (op) pa_operation_unref(op);
  }

  static void subscribe(PulseDevice& d) {
    pa_context_set_subscribe_callback(d.context_, on_change, &d);
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                          PA_SUBSCRIPTION_MASK_SERVER);
    unref(pa_context_subscribe(d.context_, mask, nullptr, nullptr));
  }

  static void refresh(PulseDevice& d) {
    if (d.watcher_ && d.context_) unref(pa_context_get_server_info(d.context_, on_server_info, &d));
  }

  static void on_change(pa_context*, pa_subscription_event_type_t event, std::uint32_t index, void* self) {
    auto& d = *static_cast<PulseDevice*>(self);
    const int facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK, type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK && type == PA_SUBSCRIPTION_EVENT_REMOVE && index == d.seen_.sink_index)
      d.seen_.sink_gone = true;
    refresh(d);
  }

  static void on_server_info(pa_context* c, const pa_server_info* info, void* self) {
    auto& d = *static_cast<PulseDevice*>(self);
    if (!info || !d.watcher_) return;
    auto chosen = [](const std::string& option, const char* fallback) {
      return !option.empty() ? option : fallback ? fallback : "";
    };
    const std::string source = chosen(d.options_.source, info->default_source_name);
    const std::string sink = chosen(d.options_.sink, info->default_sink_name);
    if (source.empty()) tell_source(d, false);
    else unref(pa_context_get_source_info_by_name(c, source.c_str(), on_source_info, self));
    if (!sink.empty()) unref(pa_context_get_sink_info_by_name(c, sink.c_str(), on_sink_info, self));
  }

  static void on_source_info(pa_context*, const pa_source_info* info, int eol, void* self) {
    auto& d = *static_cast<PulseDevice*>(self);
    if (info) d.seen_.source_found = true;
    if (eol == 0) return;
    const bool found = d.seen_.source_found;
    d.seen_.source_found = false;
    tell_source(d, found);
  }

  static void tell_source(PulseDevice& d, bool found) {
    if (!d.watcher_ || d.seen_.source == (found ? 1 : 0)) return;
    d.seen_.source = found ? 1 : 0;
    media_log("sound server: the capture source is %s", found ? "there" : "gone");
    d.watcher_->microphone(found);
  }

  static void on_sink_info(pa_context*, const pa_sink_info* info, int, void* self) {
    auto& d = *static_cast<PulseDevice*>(self);
    if (!info || !d.watcher_) return;
    // The active port names what is heard ("Headphones", "Speakers"); a sink without ports, itself.
    const char* name = info->active_port && info->active_port->description ? info->active_port->description
                       : info->description                                   ? info->description
                                                                             : info->name;
    const std::string route = name ? name : "";
    if (!d.seen_.route_told || route != d.seen_.route || info->index != d.seen_.sink_index) {
      const int reason = d.seen_.sink_gone ? 2 : 1;
      d.seen_.sink_gone = false;
      d.seen_.route = route;
      d.seen_.sink_index = info->index;
      d.seen_.route_told = true;
      d.watcher_->route(route, reason);
    }
    const double level = info->mute ? 0.0
                                    : std::min(1.0, static_cast<double>(pa_cvolume_avg(&info->volume)) /
                                                        static_cast<double>(PA_VOLUME_NORM));
    if (std::fabs(level - d.seen_.volume) >= 0.005) {
      d.seen_.volume = level;
      d.watcher_->volume(level);
    }
  }

  static void on_stream_event(pa_stream* s, const char* name, pa_proplist*, void* self) {
    auto& d = *static_cast<PulseDevice*>(self);
    if (s != d.render_stream_ || !name) return;
    if (std::strcmp(name, PA_STREAM_EVENT_REQUEST_CORK) == 0) interruption(d, 1, "another stream takes the device");
    else if (std::strcmp(name, PA_STREAM_EVENT_REQUEST_UNCORK) == 0) interruption(d, 0, "the device is ours again");
  }

  static void interruption(PulseDevice& d, int state, const char* why) {
    if (d.seen_.interruption == state) return;
    d.seen_.interruption = state;
    media_log("sound server: %s", why);
    if (d.watcher_) d.watcher_->interruption(state);
  }
};

PulseDevice::PulseDevice(Options options) : options_(std::move(options)) {}

PulseDevice::~PulseDevice() { disconnect(); }

std::string PulseDevice::error() const { return error_; }

void PulseDevice::on_context_state(pa_context*, void* self) {
  pa_threaded_mainloop_signal(static_cast<PulseDevice*>(self)->loop_, 0);
}

void PulseDevice::on_stream_state(pa_stream* s, void* self) {
  auto* d = static_cast<PulseDevice*>(self);
  // The playback stream failing once running: the server went away, or took the stream from us.
  if (s == d->render_stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(s)))
    PulseWatch::interruption(*d, 1, "the playback stream ended under us");
  pa_threaded_mainloop_signal(d->loop_, 0);
}

bool PulseDevice::connect() {
  if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) return true;
  disconnect();
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) {
    error_ = "cannot make the sound server's main loop";
    return false;
  }
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "zorva");
  if (!context_) {
    error_ = "cannot make a sound server context";
    disconnect();
    return false;
  }
  pa_context_set_state_callback(context_, on_context_state, this);
  const char* server = options_.server.empty() ? nullptr : options_.server.c_str();
  if (pa_context_connect(context_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    error_ = std::string("sound server: ") + pa_strerror(pa_context_errno(context_));
    disconnect();
    return false;
  }
  if (pa_threaded_mainloop_start(loop_) < 0) {
    error_ = "cannot start the sound server's main loop";
    disconnect();
    return false;
  }
  bool ready = false;
  {
    Lock lock(loop_);
    ready = wait_until(loop_, context_, options_.connect_timeout_ms, [this] {
      const pa_context_state_t s = pa_context_get_state(context_);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    ready = ready && pa_context_get_state(context_) == PA_CONTEXT_READY;
    if (!ready) {
      const int err = pa_context_errno(context_);
      error_ = std::string("sound server: ") + (err ? pa_strerror(err) : "no answer in time");
    } else {
      // A new server (or the same one again) interrupts nothing until it says so.
      seen_.interruption = 0;
      seen_.sink_gone = false;
      PulseWatch::subscribe(*this);
      PulseWatch::refresh(*this);
    }
  }
  if (!ready) disconnect();
  return ready;
}

void PulseDevice::disconnect() {
  if (!loop_) return;
  {
    Lock lock(loop_);
    stop_stream(capture_stream_);
    stop_stream(render_stream_);
    render_corked_ = false;
    if (context_) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_set_subscribe_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
  }
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
}

bool PulseDevice::open(const audio_format& capture, const audio_format& render, int period_ms, DeviceCallbacks cb) {
  if (!servable(capture) || !servable(render) || period_ms <= 0) return false;
  if (!connect()) return false;
  Lock lock(loop_);
  if (capture_stream_ || render_stream_) return false;
  capture_ = capture;
  render_ = render;
  period_ms_ = period_ms;
  cb_ = cb;
  opened_ = true;
  return true;
}

pa_stream* PulseDevice::start_stream(bool capture) {
  const audio_format& f = capture ? capture_ : render_;
  const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(f.rate), static_cast<std::uint8_t>(f.channels)};
  pa_stream* s = pa_stream_new(context_, capture ? "capture" : "playback", &spec, nullptr);
  if (!s) {
    error_ = std::string("sound server stream: ") + pa_strerror(pa_context_errno(context_));
    return nullptr;
  }
  pa_stream_set_state_callback(s, on_stream_state, this);
  pa_stream_set_event_callback(s, PulseWatch::on_stream_event, this);
  const std::uint32_t period = period_bytes(f, period_ms_);
  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);  // (uint32_t)-1: the server's choice
  int r;
  if (capture) {
    attr.fragsize = period;
    pa_stream_set_read_callback(s, on_read, this);
    const char* source = options_.source.empty() ? nullptr : options_.source.c_str();
    r = pa_stream_connect_record(s, source, &attr, PA_STREAM_ADJUST_LATENCY);
  } else {
    attr.tlength = 2 * period;
    attr.minreq = period;
    pa_stream_set_write_callback(s, on_write, this);
    const char* sink = options_.sink.empty() ? nullptr : options_.sink.c_str();
    r = pa_stream_connect_playback(s, sink, &attr,
                                   static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                                  PA_STREAM_INTERPOLATE_TIMING),
                                   nullptr, nullptr);
  }
  const bool ready = r == 0 && wait_until(loop_, context_, options_.connect_timeout_ms, [s] {
                       const pa_stream_state_t st = pa_stream_get_state(s);
                       return st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st);
                     }) && pa_stream_get_state(s) == PA_STREAM_READY;
  if (!ready) {
    error_ = std::string("sound server stream: ") + pa_strerror(pa_context_errno(context_));
    stop_stream(s);
    return nullptr;
  }
  return s;
}

void PulseDevice::stop_stream(pa_stream*& stream) {
  if (!stream) return;
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa_stream_set_write_callback(stream, nullptr, nullptr);
  pa_stream_set_event_callback(stream, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
  pa_stream_unref(stream);
  stream = nullptr;
}

bool PulseDevice::reconnect_if_gone() {
  if (pa_threaded_mainloop_in_thread(loop_)) return true;
  {
    Lock lock(loop_);
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) return true;
  }
  media_log("sound server: gone; connecting again");
  return connect();
}

bool PulseDevice::start_capture() {
  if (!opened_ || !loop_ || !reconnect_if_gone()) return false;
  Lock lock(loop_);
  if (capture_stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(capture_stream_))) stop_stream(capture_stream_);
  if (capture_stream_) return true;
  capture_stream_ = start_stream(true);
  return capture_stream_ != nullptr;
}

void PulseDevice::stop_capture() {
  if (!loop_) return;
  Lock lock(loop_);
  stop_stream(capture_stream_);
}

bool PulseDevice::start_render() {
  if (!opened_ || !loop_ || !reconnect_if_gone()) return false;
  Lock lock(loop_);
  if (render_stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(render_stream_))) stop_stream(render_stream_);
  if (!render_stream_) render_corked_ = false;
  if (render_stream_ && render_corked_) cork_render(false);
  if (render_stream_) return true;
  render_stream_ = start_stream(false);
  return render_stream_ != nullptr;
}

void PulseDevice::stop_render() {
  if (!loop_) return;
  Lock lock(loop_);
  if (render_stream_ && seen_.interruption == 1 && PA_STREAM_IS_GOOD(pa_stream_get_state(render_stream_))) {
    cork_render(true);
    return;
  }
  render_corked_ = false;
  stop_stream(render_stream_);
}

void PulseDevice::cork_render(bool cork) {
  render_corked_ = cork;
  pa_operation* op = pa_stream_cork(
      render_stream_, cork ? 1 : 0,
      [](pa_stream*, int, void* self) { pa_threaded_mainloop_signal(static_cast<PulseDevice*>(self)->loop_, 0); }, this);
  if (!op) return;
  if (!pa_threaded_mainloop_in_thread(loop_))
    wait_until(loop_, context_, options_.connect_timeout_ms,
               [op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
  pa_operation_unref(op);
}

void PulseDevice::watch(std::shared_ptr<DeviceWatcher> watcher) {
  if (!loop_) {
    watcher_ = std::move(watcher);
    return;
  }
  Lock lock(loop_);
  watcher_ = std::move(watcher);
  seen_ = Seen{};
  PulseWatch::refresh(*this);
}

void PulseDevice::raise_priority() {
  if (priority_tried_) return;
  priority_tried_ = true;
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_RR) - 1;
  const int rc = pthread_setschedparam(pthread_self(), SCHED_RR, &param);
  if (rc != 0) media_log("sound thread runs at normal priority: real-time scheduling refused (%s)", std::strerror(rc));
}

void PulseDevice::on_read(pa_stream* s, std::size_t, void* self) {
  auto* d = static_cast<PulseDevice*>(self);
  d->raise_priority();
  const std::size_t frame = static_cast<std::size_t>(d->capture_.channels) * 2;
  while (d->capture_stream_ == s) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
    const int frames = static_cast<int>(bytes / frame);
    const std::int16_t* samples = static_cast<const std::int16_t*>(data);
    // A hole in the stream is delivered as silence; data not aligned for 16-bit samples is copied.
    if (!data || reinterpret_cast<std::uintptr_t>(data) % alignof(std::int16_t) != 0) {
      const std::size_t n = static_cast<std::size_t>(frames) * static_cast<std::size_t>(d->capture_.channels);
      if (d->capture_scratch_.size() < n) d->capture_scratch_.resize(n);
      if (data) std::memcpy(d->capture_scratch_.data(), data, n * 2);
      else std::memset(d->capture_scratch_.data(), 0, n * 2);
      samples = d->capture_scratch_.data();
    }
    if (frames > 0 && d->cb_.capture) d->cb_.capture(d->cb_.user, samples, frames);
    if (d->capture_stream_ == s) pa_stream_drop(s);
  }
}

void PulseDevice::on_write(pa_stream* s, std::size_t bytes, void* self) {
  auto* d = static_cast<PulseDevice*>(self);
  d->raise_priority();
  const std::size_t frame = static_cast<std::size_t>(d->render_.channels) * 2;
  void* data = nullptr;
  if (pa_stream_begin_write(s, &data, &bytes) < 0 || !data) return;
  const int frames = static_cast<int>(bytes / frame);
  if (frames <= 0) {
    pa_stream_cancel_write(s);
    return;
  }
  auto* samples = static_cast<std::int16_t*>(data);
  if (d->cb_.render) d->cb_.render(d->cb_.user, samples, frames);
  else std::memset(samples, 0, static_cast<std::size_t>(frames) * frame);
  d->rendered_ += frames;
  pa_stream_write(s, data, static_cast<std::size_t>(frames) * frame, nullptr, 0, PA_SEEK_RELATIVE);
}

int PulseDevice::render_latency_ms() {
  if (!loop_) return -1;
  Lock lock(loop_);
  if (!render_stream_) return -1;
  pa_usec_t usec = 0;
  int negative = 0;
  if (pa_stream_get_latency(render_stream_, &usec, &negative) < 0) return -1;
  return negative ? 0 : static_cast<int>(usec / 1000);
}

}  // namespace zorva::media
