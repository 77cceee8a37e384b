#pragma once
// The sound device of the media engine: one interface with a capture callback and a render
// callback (16-bit PCM, interleaved), and its backends:
//   null: paced by a clock, capture gives silence, render discards;
//   file: capture reads a WAV file, render writes one; paced by a clock, or as fast as pump_all.
// A paced backend runs every period that is due on its clock when pump() is called; with the
// system clock, start_thread() calls pump() from its own thread; tests drive a ManualClock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/device/AudioFormat.h"
#include "platform/Clock.h"

namespace zorva::media {

struct DeviceCallbacks {
  // Captured samples (frames × channels of the capture format).
  void (*capture)(void* user, const std::int16_t* samples, int frames) = nullptr;
  // Fills frames × channels samples of the render format.
  void (*render)(void* user, std::int16_t* samples, int frames) = nullptr;
  void* user = nullptr;
};

// What a sound server says changed about the devices in use, told from the server's own thread (which
// must not wait on a stream starting or stopping: pass the change on to another thread).
class DeviceWatcher {
 public:
  virtual ~DeviceWatcher() = default;
  // The capture source came (true) or went (false).
  virtual void microphone(bool present) = 0;
  // The playback route is now `name`: reason 1 a new device, 2 the old device went away.
  virtual void route(const std::string& name, int reason) = 0;
  // The playback volume, 0..1 (0 while muted).
  virtual void volume(double level) = 0;
  // Another use of the device asks us to pause (1) or lets us go on (0); 1 also when the server went away.
  virtual void interruption(int state) = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual const char* name() const = 0;
  // Formats of the two directions and the period in ms; false when the backend cannot serve them.
  virtual bool open(const audio_format& capture, const audio_format& render, int period_ms, DeviceCallbacks cb) = 0;
  virtual bool start_capture() = 0;
  virtual void stop_capture() = 0;
  virtual bool start_render() = 0;
  virtual void stop_render() = 0;
};

// A device whose periods follow a clock.
class PacedDevice : public AudioDevice {
 public:
  explicit PacedDevice(std::shared_ptr<Clock> clock);
  ~PacedDevice() override;
  bool open(const audio_format& capture, const audio_format& render, int period_ms, DeviceCallbacks cb) override;
  bool start_capture() override;
  void stop_capture() override;
  bool start_render() override;
  void stop_render() override;
  // Runs every period due by the clock; returns how many ran.
  int pump();
  // Runs `periods` periods at once, whatever the clock says (a test pulling as fast as it can).
  void pump_periods(int periods);
  // Real-time pacing from a thread of the device's own (on the system clock).
  void start_thread();
  void stop_thread();
  std::int64_t periods_run() const { return periods_.load(); }
  // Paced devices of the process that capture or render now (their periods run).
  static int running_devices();

 protected:
  // Fills one period of capture (default: silence); false ends capture (e.g. the file ran out).
  virtual bool read_capture(std::int16_t* samples, int frames);
  // Takes one period of rendered audio (default: discard).
  virtual void write_render(const std::int16_t*, int) {}
  const audio_format& capture_format() const { return capture_; }
  const audio_format& render_format() const { return render_; }

 private:
  void run_period();
  // How long until the next period is due, or nothing while the device neither captures nor renders.
  std::optional<Duration> until_next_period();
  // Tells the pacing thread that the device started.
  void wake_thread();
  // Counts the device among the running ones while it captures or renders (under lock_).
  void count_running();

  std::shared_ptr<Clock> clock_;
  std::mutex lock_;  // guards the running flags and the period work
  audio_format capture_{}, render_{};
  // Read by the pacing thread between periods, written by open on its caller's thread.
  std::atomic<int> period_ms_{20};
  DeviceCallbacks cb_;
  bool opened_ = false, capturing_ = false, rendering_ = false;
  bool counted_ = false;  // counted among the running devices
  TimePoint next_{};
  std::vector<std::int16_t> capture_buf_, render_buf_;
  std::atomic<std::int64_t> periods_{0};
  std::thread thread_;
  std::mutex thread_lock_;
  std::condition_variable wake_;
  bool thread_stop_ = false;
  std::uint64_t thread_kicks_ = 0;
};

class NullDevice final : public PacedDevice {
 public:
  explicit NullDevice(std::shared_ptr<Clock> clock = Clock::system()) : PacedDevice(std::move(clock)) {}
  const char* name() const override { return "null"; }
};

class FileDevice final : public PacedDevice {
 public:
  // capture_path: a 16-bit PCM WAV file (empty: silence); render_path: the WAV file written
  // (empty: discard).
  FileDevice(std::string capture_path, std::string render_path, std::shared_ptr<Clock> clock = Clock::system());
  ~FileDevice() override;
  const char* name() const override { return "file"; }
  bool open(const audio_format& capture, const audio_format& render, int period_ms, DeviceCallbacks cb) override;
  // Closes the rendered file, writing its final header.
  void close_output();
  bool capture_ended() const { return capture_ended_; }
  std::string error() const { return error_; }

 protected:
  bool read_capture(std::int16_t* samples, int frames) override;
  void write_render(const std::int16_t* samples, int frames) override;

 private:
  std::string capture_path_, render_path_;
  std::vector<std::int16_t> input_;
  std::size_t input_pos_ = 0;
  std::FILE* output_ = nullptr;
  std::uint32_t output_bytes_ = 0;
  bool capture_ended_ = false;
  std::string error_;
};

// The device the engine uses for a name: "null", "file", "pulse" (the sound server, `pulse_server`
// or the user's default), or "" / "default" (the sound server when one answers). When no sound
// server answers, one line is logged and the null device is used.
std::unique_ptr<AudioDevice> make_audio_device(const std::string& name, const std::string& capture_file = {},
                                               const std::string& render_file = {},
                                               const std::string& pulse_server = {});

}  // namespace zorva::media
