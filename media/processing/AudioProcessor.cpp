#include "media/processing/AudioProcessor.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <cstring>

#include "media/base/MediaLog.h"
#include "media/processing/FarChannel.h"

namespace zorva::media {
namespace {

using webrtc::AudioProcessing;

// The 16-bit interface of the library runs only at its native rates; at any other rate every
// block would fail, and a failing block says nothing about voice.
bool native_rate(int rate) {
  return rate == AudioProcessing::kSampleRate8kHz || rate == AudioProcessing::kSampleRate16kHz ||
         rate == AudioProcessing::kSampleRate32kHz || rate == AudioProcessing::kSampleRate48kHz;
}

void set_frame(webrtc::AudioFrame& frame, int rate, int channels, int block) {
  frame.sample_rate_hz_ = rate;
  frame.num_channels_ = channels;
  frame.samples_per_channel_ = static_cast<std::size_t>(block / channels);
}

}  // namespace

CAudioProcessor::CAudioProcessor()
    : far_frame_(std::make_unique<webrtc::AudioFrame>()), near_frame_(std::make_unique<webrtc::AudioFrame>()) {}

CAudioProcessor::~CAudioProcessor() { DeInit(); }

int CAudioProcessor::Init(int sample_rate, int channels, int third) {
  std::lock_guard guard(lock_);
  return InitLocked(sample_rate, channels, third);
}

int CAudioProcessor::InitLocked(int sample_rate, int channels, int third) {
  apm_.reset();
  sample_rate_ = sample_rate;
  third_ = third;
  channels_ = channels;
  block_ = 0;
  far_pending_ = near_pending_ = 0;
  echo_mode_ = 0;
  echo_on_ = false;
  far_blocks_ = 0;
  const int max_block = static_cast<int>(webrtc::AudioFrame::kMaxDataSizeSamples);
  if (!native_rate(sample_rate) || channels < 1 || channels > 2 || channels * (sample_rate / 100) > max_block) {
    media_log("voice processing cannot run at %d Hz, %d channels: audio passes unprocessed", sample_rate, channels);
    return 0;
  }
  apm_.reset(AudioProcessing::Create());
  if (!apm_) return 0;
  const auto layout = channels == 2 ? AudioProcessing::kStereo : AudioProcessing::kMono;
  if (apm_->Initialize(sample_rate, sample_rate, sample_rate, layout, layout, layout) != AudioProcessing::kNoError) {
    apm_.reset();
    return 0;
  }
  block_ = channels * (sample_rate / 100);
  set_frame(*far_frame_, sample_rate, channels, block_);
  set_frame(*near_frame_, sample_rate, channels, block_);
  if (near_carry_.size() < static_cast<std::size_t>(2 * block_)) near_carry_.resize(static_cast<std::size_t>(2 * block_));

  CaptureSetupLocked();
  return 1;
}

void CAudioProcessor::CaptureSetupLocked() {
  echo_on_ = false;
  echo_mode_ = 0;
  apm_->echo_control_mobile()->Enable(false);
  apm_->echo_control_mobile()->enable_comfort_noise(false);
  apm_->echo_cancellation()->Enable(false);
  apm_->high_pass_filter()->Enable(false);
  apm_->voice_detection()->Enable(false);
  apm_->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
  apm_->gain_control()->enable_limiter(true);
  apm_->gain_control()->Enable(true);
  analog_level_ = 200;
  apm_->noise_suppression()->Enable(true);
  apm_->noise_suppression()->set_level(webrtc::NoiseSuppression::kVeryHigh);
}

void CAudioProcessor::RestoreCaptureSetup() {
  std::lock_guard guard(lock_);
  if (apm_) CaptureSetupLocked();
}

int CAudioProcessor::ReInit(int sample_rate, int channels, int third) {
  std::lock_guard guard(lock_);
  if (apm_ && sample_rate == sample_rate_ && third == third_ && channels == channels_) return 1;
  InitLocked(sample_rate, channels, third);
  if (far_) far_->ReCreate(sample_rate, channels);
  return 1;
}

int CAudioProcessor::GetBlockSize() {
  std::lock_guard guard(lock_);
  return block_;
}

void CAudioProcessor::EnableAecM(bool on, int mode) {
  std::lock_guard guard(lock_);
  if (!apm_) return;
  echo_on_ = on;
  echo_mode_ = mode;
  const auto layout = channels_ == 2 ? AudioProcessing::kStereo : AudioProcessing::kMono;
  apm_->Initialize(sample_rate_, sample_rate_, sample_rate_, layout, layout, layout);
  apm_->echo_control_mobile()->Enable(on);
  apm_->echo_control_mobile()->enable_comfort_noise(on);
  apm_->high_pass_filter()->Enable(on);
  // Gain control runs in fixed-digital mode whatever echo control does.
  EnableAgcLocked(true, 2, 220);
  EnableVoiceDetectLocked(on);
  EnableNoiseSuppressionLocked(on, 1);
  far_delay_previous_ = 0;
}

void CAudioProcessor::EnableVoiceDetect(bool on) {
  std::lock_guard guard(lock_);
  EnableVoiceDetectLocked(on);
}

void CAudioProcessor::EnableVoiceDetectLocked(bool on) {
  if (apm_) apm_->voice_detection()->Enable(on);
}

void CAudioProcessor::EnableAgc(bool on, int mode, int level) {
  std::lock_guard guard(lock_);
  EnableAgcLocked(on, mode, level);
}

void CAudioProcessor::EnableAgcLocked(bool on, int mode, int level) {
  if (!apm_) return;
  static constexpr webrtc::GainControl::Mode kModes[] = {webrtc::GainControl::kAdaptiveAnalog,
                                                         webrtc::GainControl::kAdaptiveDigital,
                                                         webrtc::GainControl::kFixedDigital};
  apm_->gain_control()->Enable(on);
  if (mode >= 0 && mode <= 2) apm_->gain_control()->set_mode(kModes[mode]);
  analog_level_ = level;
}

void CAudioProcessor::EnableNoiseSuppression(bool on, int level) {
  std::lock_guard guard(lock_);
  EnableNoiseSuppressionLocked(on, level);
}

void CAudioProcessor::EnableNoiseSuppressionLocked(bool on, int level) {
  if (!apm_) return;
  apm_->noise_suppression()->Enable(on);
  if (on && level >= 0 && level <= 3) apm_->noise_suppression()->set_level(static_cast<webrtc::NoiseSuppression::Level>(level));
}

void* CAudioProcessor::GetProcessFarHandle(int far_rate, int far_channels) {
  std::lock_guard guard(lock_);
  if (!apm_ || far_rate <= 0 || far_channels < 1 || far_channels > 2) return nullptr;
  auto far = std::make_unique<CFarChannel>(far_rate, far_channels, sample_rate_, channels_);
  if (!far->Init()) return nullptr;
  far_ = std::move(far);
  far_pending_ = 0;
  return far_.get();
}

int CAudioProcessor::GetFarBlockSize(void* handle) {
  std::lock_guard guard(lock_);
  return handle && handle == far_.get() ? far_->BlockSize() : 0;
}

int CAudioProcessor::ProcessFar(void* handle, std::int16_t* samples, int count, int delay_ms) {
  std::lock_guard guard(lock_);
  if (!handle || handle != far_.get()) return 0;
  far_delay_latest_ = delay_ms;
  if (!echo_on_ || !apm_ || !samples || count <= 0) return 1;
  const std::int16_t* converted = nullptr;
  const int n = far_->Convert(samples, count, &converted);
  FeedFarLocked(converted, n);
  return 1;
}

int CAudioProcessor::FeedFarLocked(const std::int16_t* samples, int count) {
  if (!apm_ || block_ <= 0) return 0;
  int completed = 0;
  while (count > 0) {
    const int take = std::min(count, block_ - far_pending_);
    std::memcpy(far_frame_->data_ + far_pending_, samples, static_cast<std::size_t>(take) * 2);
    far_pending_ += take;
    samples += take;
    count -= take;
    if (far_pending_ == block_) {
      set_frame(*far_frame_, sample_rate_, channels_, block_);
      apm_->AnalyzeReverseStream(far_frame_.get());
      far_pending_ = 0;
      ++far_blocks_;
      completed = 1;
    }
  }
  return completed;
}

void CAudioProcessor::ReleaseProcessFarHandle(void* handle) {
  std::lock_guard guard(lock_);
  if (handle && handle == far_.get()) far_.reset();
}

int CAudioProcessor::StreamDelayLocked(int near_delay_ms) {
  int far = far_delay_latest_;
  if (far > 0) {
    far = (far + far_delay_previous_) / 2;
    far_delay_previous_ = far_delay_latest_;
  }
  int delay = near_delay_ms + far;
  if (echo_mode_ == 0) delay = std::clamp(delay, 20, 200);
  return delay;
}

int CAudioProcessor::stream_delay(int near_delay_ms) {
  std::lock_guard guard(lock_);
  return StreamDelayLocked(near_delay_ms);
}

int CAudioProcessor::ProcessNear(std::int16_t* in, int count, std::int16_t* out, int out_capacity, int delay_ms) {
  std::lock_guard guard(lock_);
  if (!apm_ || !in || count <= 0 || !out) return 0;
  // The input joins the carried part first: output written over the input can then never
  // overtake what is still to be read, whatever room the caller left before it.
  const std::size_t total = static_cast<std::size_t>(near_pending_) + static_cast<std::size_t>(count);
  if (near_carry_.size() < total) near_carry_.resize(total);
  std::memmove(near_carry_.data() + near_pending_, in, static_cast<std::size_t>(count) * 2);
  near_pending_ = static_cast<int>(total);
  if (near_pending_ < block_) return 0;

  apm_->gain_control()->set_stream_analog_level(analog_level_);
  const int delay = StreamDelayLocked(delay_ms);
  const int blocks = std::min(near_pending_ / block_, std::max(out_capacity, 0) / block_);
  bool voice = false;
  int written = 0;
  for (int b = 0; b < blocks; ++b) {
    std::memcpy(near_frame_->data_, near_carry_.data() + written, static_cast<std::size_t>(block_) * 2);
    set_frame(*near_frame_, sample_rate_, channels_, block_);
    apm_->set_stream_delay_ms(delay);
    const int r = apm_->ProcessStream(near_frame_.get());
    if (r == AudioProcessing::kBadStreamParameterWarning) break;
    // A block the library could not process passes unchanged and counts as voice.
    if (r != AudioProcessing::kNoError || (apm_->voice_detection()->is_enabled() && apm_->voice_detection()->stream_has_voice()))
      voice = true;
    std::memcpy(out + written, near_frame_->data_, static_cast<std::size_t>(block_) * 2);
    written += block_;
  }
  // What was not handed out (less than a block, or what did not fit the output) waits; at most
  // one second of it, older samples giving way.
  const int keep = std::min(near_pending_ - written, std::max(sample_rate_ * channels_, block_));
  std::memmove(near_carry_.data(), near_carry_.data() + (near_pending_ - keep), static_cast<std::size_t>(keep) * 2);
  near_pending_ = keep;
  analog_level_ = apm_->gain_control()->stream_analog_level();
  voice_seen_ = apm_->voice_detection()->is_enabled() ? voice : true;
  return written * 2;
}

bool CAudioProcessor::IsSilence() {
  std::lock_guard guard(lock_);
  return !voice_seen_;
}

void CAudioProcessor::DeInit() {
  std::lock_guard guard(lock_);
  DeInitLocked();
}

void CAudioProcessor::DeInitLocked() {
  far_.reset();
  apm_.reset();
  block_ = 0;
  far_pending_ = near_pending_ = 0;
  echo_on_ = false;
}

bool CAudioProcessor::initialised() const {
  std::lock_guard guard(lock_);
  return apm_ != nullptr;
}
bool CAudioProcessor::echo_control_on() const {
  std::lock_guard guard(lock_);
  return echo_on_;
}
int CAudioProcessor::sample_rate() const {
  std::lock_guard guard(lock_);
  return sample_rate_;
}
int CAudioProcessor::near_pending() const {
  std::lock_guard guard(lock_);
  return near_pending_;
}
std::int64_t CAudioProcessor::far_blocks() const {
  std::lock_guard guard(lock_);
  return far_blocks_;
}
int CAudioProcessor::analog_level() const {
  std::lock_guard guard(lock_);
  return analog_level_;
}

}  // namespace zorva::media
