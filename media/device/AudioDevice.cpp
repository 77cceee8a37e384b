#include "media/device/AudioDevice.h"

#include <algorithm>
#include <cstring>

#include "media/base/MediaLog.h"
#include "media/device/PulseDevice.h"
#include "media/device/Wav.h"

namespace zorva::media {

namespace {
std::atomic<int> g_running_paced{0};
}  // namespace

PacedDevice::PacedDevice(std::shared_ptr<Clock> clock) : clock_(clock ? std::move(clock) : Clock::system()) {}

PacedDevice::~PacedDevice() {
  stop_thread();
  std::lock_guard guard(lock_);
  capturing_ = rendering_ = false;
  count_running();
}

int PacedDevice::running_devices() { return g_running_paced.load(); }

void PacedDevice::count_running() {
  const bool running = capturing_ || rendering_;
  if (running == counted_) return;
  counted_ = running;
  g_running_paced.fetch_add(running ? 1 : -1);
}

bool PacedDevice::open(const audio_format& capture, const audio_format& render, int period_ms, DeviceCallbacks cb) {
  if (period_ms <= 0 || capture.bits != 16 || render.bits != 16 || capture.rate <= 0 || render.rate <= 0 ||
      capture.channels < 1 || capture.channels > 2 || render.channels < 1 || render.channels > 2)
    return false;
  std::lock_guard guard(lock_);
  capture_ = capture;
  render_ = render;
  period_ms_ = period_ms;
  cb_ = cb;
  // Buffers for one period are made here, so the periods themselves allocate nothing.
  capture_buf_.assign(static_cast<std::size_t>(capture.rate * period_ms / 1000 * capture.channels), 0);
  render_buf_.assign(static_cast<std::size_t>(render.rate * period_ms / 1000 * render.channels), 0);
  opened_ = true;
  next_ = clock_->now();
  return true;
}

bool PacedDevice::start_capture() {
  std::lock_guard guard(lock_);
  if (!opened_) return false;
  if (!capturing_ && !rendering_) next_ = clock_->now();
  capturing_ = true;
  count_running();
  wake_thread();
  return true;
}

void PacedDevice::stop_capture() {
  std::lock_guard guard(lock_);
  capturing_ = false;
  count_running();
}

bool PacedDevice::start_render() {
  std::lock_guard guard(lock_);
  if (!opened_) return false;
  if (!capturing_ && !rendering_) next_ = clock_->now();
  rendering_ = true;
  count_running();
  wake_thread();
  return true;
}

void PacedDevice::stop_render() {
  std::lock_guard guard(lock_);
  rendering_ = false;
  count_running();
}

bool PacedDevice::read_capture(std::int16_t* samples, int frames) {
  std::fill(samples, samples + frames * capture_.channels, 0);
  return true;
}

void PacedDevice::run_period() {
  ++periods_;
  if (capturing_) {
    int frames = capture_.rate * period_ms_.load() / 1000;
    if (!read_capture(capture_buf_.data(), frames)) {
      capturing_ = false;
      count_running();
    } else if (cb_.capture) {
      cb_.capture(cb_.user, capture_buf_.data(), frames);
    }
  }
  if (rendering_) {
    int frames = render_.rate * period_ms_.load() / 1000;
    std::fill(render_buf_.begin(), render_buf_.end(), 0);
    if (cb_.render) cb_.render(cb_.user, render_buf_.data(), frames);
    write_render(render_buf_.data(), frames);
  }
}

int PacedDevice::pump() {
  std::lock_guard guard(lock_);
  if (!opened_ || (!capturing_ && !rendering_)) return 0;
  const auto period = std::chrono::milliseconds(period_ms_.load());
  TimePoint now = clock_->now();
  int ran = 0;
  while (next_ + period <= now) {
    run_period();
    next_ += period;
    ++ran;
  }
  return ran;
}

void PacedDevice::pump_periods(int periods) {
  std::lock_guard guard(lock_);
  if (!opened_) return;
  for (int i = 0; i < periods; ++i) run_period();
}

std::optional<Duration> PacedDevice::until_next_period() {
  std::lock_guard guard(lock_);
  if (!opened_ || (!capturing_ && !rendering_)) return std::nullopt;
  const auto due = next_ + std::chrono::milliseconds(period_ms_.load());
  return std::max<Duration>(due - clock_->now(), Duration::zero());
}

void PacedDevice::wake_thread() {
  {
    std::lock_guard lk(thread_lock_);
    ++thread_kicks_;
  }
  wake_.notify_all();
}

void PacedDevice::start_thread() {
  if (thread_.joinable()) return;
  thread_stop_ = false;
  thread_ = std::thread([this] {
    std::unique_lock lk(thread_lock_);
    while (!thread_stop_) {
      const auto kicks = thread_kicks_;
      lk.unlock();
      pump();
      const auto wait = until_next_period();
      lk.lock();
      const auto woken = [&] { return thread_stop_ || thread_kicks_ != kicks; };
      // An idle device sleeps until it is started again; a running one until its next period is due.
      if (!wait) {
        wake_.wait(lk, woken);
      } else if (*wait > Duration::zero()) {
        wake_.wait_for(lk, *wait, woken);
      }
    }
  });
}

void PacedDevice::stop_thread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lk(thread_lock_);
    thread_stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

FileDevice::FileDevice(std::string capture_path, std::string render_path, std::shared_ptr<Clock> clock)
    : PacedDevice(std::move(clock)), capture_path_(std::move(capture_path)), render_path_(std::move(render_path)) {}

FileDevice::~FileDevice() {
  stop_thread();
  close_output();
}

bool FileDevice::open(const audio_format& capture, const audio_format& render, int period_ms, DeviceCallbacks cb) {
  if (!capture_path_.empty()) {
    WavRead r = wav_read_file(capture_path_);
    if (!r.wav) {
      error_ = r.error;
      return false;
    }
    if (r.wav->format.rate != capture.rate || r.wav->format.channels != capture.channels) {
      error_ = "the capture file's format differs from the capture format";
      return false;
    }
    input_ = std::move(r.wav->samples);
    input_pos_ = 0;
  }
  if (!render_path_.empty()) {
    close_output();
    output_ = std::fopen(render_path_.c_str(), "wb");
    if (!output_) {
      error_ = "cannot create " + render_path_;
      return false;
    }
    auto header = wav_header(render, 0);
    std::fwrite(header.data(), 1, header.size(), output_);
    output_bytes_ = 0;
  }
  return PacedDevice::open(capture, render, period_ms, cb);
}

bool FileDevice::read_capture(std::int16_t* samples, int frames) {
  if (capture_path_.empty()) return PacedDevice::read_capture(samples, frames);
  std::size_t want = static_cast<std::size_t>(frames * capture_format().channels);
  if (input_pos_ >= input_.size()) {
    capture_ended_ = true;
    return false;
  }
  std::size_t n = std::min(want, input_.size() - input_pos_);
  std::copy_n(input_.begin() + static_cast<long>(input_pos_), n, samples);
  std::fill(samples + n, samples + want, 0);
  input_pos_ += n;
  return true;
}

void FileDevice::write_render(const std::int16_t* samples, int frames) {
  if (!output_) return;
  std::size_t n = static_cast<std::size_t>(frames * render_format().channels);
  std::fwrite(samples, 2, n, output_);
  output_bytes_ += static_cast<std::uint32_t>(n * 2);
}

void FileDevice::close_output() {
  if (!output_) return;
  auto header = wav_header(render_format(), output_bytes_);
  std::fseek(output_, 0, SEEK_SET);
  std::fwrite(header.data(), 1, header.size(), output_);
  std::fclose(output_);
  output_ = nullptr;
}

std::unique_ptr<AudioDevice> make_audio_device(const std::string& name, const std::string& capture_file,
                                               const std::string& render_file, const std::string& pulse_server) {
  if (name == "file") return std::make_unique<FileDevice>(capture_file, render_file);
  if (name == "pulse" || name.empty() || name == "default") {
    // Where no server can be, libpulse is not even loaded.
    if (!pulse_server_may_answer(pulse_server)) {
      media_log("no sound server (no socket or setting names one), using the null device");
      return std::make_unique<NullDevice>();
    }
    PulseDevice::Options options;
    options.server = pulse_server;
    auto pulse = std::make_unique<PulseDevice>(options);
    if (pulse->connect()) return pulse;
    media_log("no sound server (%s), using the null device", pulse->error().c_str());
    return std::make_unique<NullDevice>();
  }
  if (name != "null") media_log("sound device \"%s\" is not available, using the null device", name.c_str());
  return std::make_unique<NullDevice>();
}

}  // namespace zorva::media
