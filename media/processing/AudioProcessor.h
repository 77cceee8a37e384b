#pragma once
// Voice processing of captured speech on webrtc-audio-processing: mobile echo control against
// what the loudspeaker plays, automatic gain, noise suppression and voice detection, on 10 ms
// blocks. Callers hand buffers of any size; whole blocks are processed and the rest is carried
// to the next call, on both the near (captured) and the far (played) side.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace webrtc {
class AudioProcessing;
class AudioFrame;
}  // namespace webrtc

namespace zorva::media {

class CFarChannel;

class IAudioProcessor {
 public:
  virtual ~IAudioProcessor() = default;
  // Creates and configures the library instance; 1 on success, 0 on failure.
  virtual int Init(int sample_rate, int channels, int third) = 0;
  // Recreates the instance when any of the three values changed; 1.
  virtual int ReInit(int sample_rate, int channels, int third) = 0;
  // Samples in one 10 ms block (channels × rate / 100).
  virtual int GetBlockSize() = 0;
  virtual void EnableAecM(bool on, int mode) = 0;
  virtual void EnableVoiceDetect(bool on) = 0;
  // mode: 0 adaptive analog, 1 adaptive digital, 2 fixed digital.
  virtual void EnableAgc(bool on, int mode, int level) = 0;
  // level: 0 low .. 3 very high; -1 keeps the level.
  virtual void EnableNoiseSuppression(bool on, int level) = 0;
  // A new far channel for played audio of that format (replacing the one before); null when
  // there is no instance.
  virtual void* GetProcessFarHandle(int far_rate, int far_channels) = 0;
  // The far channel's 10 ms block in samples; 0 for a handle that is not the current one.
  virtual int GetFarBlockSize(void* handle) = 0;
  // Feeds played audio (samples of the far format) as echo reference; delay_ms is the output
  // latency. 1; 0 for a handle that is not the current one.
  virtual int ProcessFar(void* handle, std::int16_t* samples, int count, int delay_ms) = 0;
  virtual void ReleaseProcessFarHandle(void* handle) = 0;
  // Processes captured audio into out (at most out_capacity samples; out may overlap in);
  // returns the bytes written. Whole blocks only: the rest waits for the next call.
  virtual int ProcessNear(std::int16_t* in, int count, std::int16_t* out, int out_capacity, int delay_ms) = 0;
  // True when the last processed call found no voice.
  virtual bool IsSilence() = 0;
  virtual void DeInit() = 0;
};

class CAudioProcessor : public IAudioProcessor {
 public:
  CAudioProcessor();
  ~CAudioProcessor() override;
  CAudioProcessor(const CAudioProcessor&) = delete;
  CAudioProcessor& operator=(const CAudioProcessor&) = delete;

  int Init(int sample_rate, int channels, int third) override;
  int ReInit(int sample_rate, int channels, int third) override;
  int GetBlockSize() override;
  void EnableAecM(bool on, int mode) override;
  void EnableVoiceDetect(bool on) override;
  void EnableAgc(bool on, int mode, int level) override;
  void EnableNoiseSuppression(bool on, int level) override;
  void* GetProcessFarHandle(int far_rate, int far_channels) override;
  int GetFarBlockSize(void* handle) override;
  int ProcessFar(void* handle, std::int16_t* samples, int count, int delay_ms) override;
  void ReleaseProcessFarHandle(void* handle) override;
  int ProcessNear(std::int16_t* in, int count, std::int16_t* out, int out_capacity, int delay_ms) override;
  bool IsSilence() override;
  void DeInit() override;

  // State a caller or a test may look at.
  bool initialised() const;
  bool echo_control_on() const;
  int sample_rate() const;
  int near_pending() const;
  // The stream delay the next processed block will be given (near delay + far delay, clamped to
  // 20..200 ms when the echo mode is 0). Advances the far-delay average like processing does.
  int stream_delay(int near_delay_ms);
  // Blocks given to the library as echo reference since the instance was made.
  std::int64_t far_blocks() const;
  int analog_level() const;
  // Puts the instance back to the set-up it had when made (no echo control, adaptive digital
  // gain, noise suppression very high), keeping the instance and what it has collected.
  void RestoreCaptureSetup();

 protected:
  // The lock that guards reconfiguration, the far channel and processing.
  std::mutex& lock() { return lock_; }
  // Collects processor-format samples into 10 ms reverse blocks; 1 when a block completed.
  int FeedFarLocked(const std::int16_t* samples, int count);
  int StreamDelayLocked(int near_delay_ms);
  CFarChannel* far_locked() const { return far_.get(); }

 private:
  int InitLocked(int sample_rate, int channels, int third);
  void CaptureSetupLocked();
  void EnableAgcLocked(bool on, int mode, int level);
  void EnableVoiceDetectLocked(bool on);
  void EnableNoiseSuppressionLocked(bool on, int level);
  void DeInitLocked();

  std::unique_ptr<webrtc::AudioProcessing> apm_;
  int sample_rate_ = 0;
  int third_ = 0;
  int channels_ = 1;
  std::unique_ptr<webrtc::AudioFrame> far_frame_;
  std::unique_ptr<webrtc::AudioFrame> near_frame_;
  int analog_level_ = 250;
  bool voice_seen_ = true;
  bool echo_on_ = false;
  std::unique_ptr<CFarChannel> far_;
  mutable std::mutex lock_;
  int block_ = 0;
  int far_pending_ = 0;
  // Captured samples waiting for a whole block (and, briefly, the input of a call being
  // processed, so that output written over the input never overtakes what is still to be read).
  std::vector<std::int16_t> near_carry_;
  int near_pending_ = 0;
  int far_delay_latest_ = 0;
  int far_delay_previous_ = 0;
  int echo_mode_ = 0;
  std::int64_t far_blocks_ = 0;
};

}  // namespace zorva::media
