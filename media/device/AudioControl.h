#pragma once
// The one state machine through which playback and capture are started, stopped, paused and
// resumed, across interruptions and the application's background periods. Playback and capture
// themselves are reached through AudioPorts (the output unit and the capture input).
#include <cstdint>
#include <mutex>

#include "media/device/AudioDevice.h"
#include "media/device/AudioSession.h"
#include "media/device/InputUnit.h"

namespace zorva::media {

inline constexpr int kControlStop = 0, kControlStart = 1, kControlPause = 2, kControlResume = 3, kControlReset = 4;
inline constexpr int kControlCapture = 1, kControlPlayback = 2;

class AudioPorts {
 public:
  virtual ~AudioPorts() = default;
  // Playback: the new state (1 running) or -1.
  virtual int output_start(int request, int output_stat) = 0;
  // Playback: the new state (0 stopped, 2 paused) or -1.
  virtual int output_stop(int request, int output_stat) = 0;
  // Capture: 1 running, or -1.
  virtual int start_input() = 0;
  // Capture: 0, or -1 for a failed stop (keep: the microphone is still there).
  virtual int stop_input(bool keep) = 0;
};

// Ports over a sound device: render for playback, capture for the input.
class DevicePorts final : public AudioPorts {
 public:
  explicit DevicePorts(AudioDevice& device) : device_(device), input_(&device) {}
  int output_start(int, int) override { return device_.start_render() ? 1 : -1; }
  int output_stop(int request, int) override {
    device_.stop_render();
    return request == kControlPause ? 2 : 0;
  }
  int start_input() override { return audio_start_input(input_); }
  int stop_input(bool keep) override { return audio_stop_input(input_, keep); }

 private:
  AudioDevice& device_;
  input_unit input_;
};

class AudioControl {
 public:
  AudioControl(AudioSession& session, AudioPorts& ports) : session_(session), ports_(ports) {}

  // request: kControl*; flags: kControlPlayback | kControlCapture. -1 on failure, else the
  // interrupted flag after the call.
  int audio_control(int request, int flags);
  // An interruption begins (state 1) or ends (any other state).
  void on_interrupt(int state);
  // Resumes playback after an interruption; level 1 may schedule one retry for the foreground.
  int audio_resume(int level);
  // The end of an interruption, asked by the client when it comes to the foreground: resumes what the
  // interruption paused, so that the next interruption is heard again.
  void trylock_audev();
  int sched_audio_start(int level);
  void app_active(int flag);
  // The microphone came or went: a running capture is paused when it went.
  void on_microphone(bool present);

  int output_stat() const;
  int in_stat() const;
  bool interrupted() const;

 private:
  // Under interrupt_lock_.
  void end_interruption();

  AudioSession& session_;
  AudioPorts& ports_;
  // Lock order: interrupt, app, control.
  std::mutex interrupt_lock_, app_lock_;
  mutable std::mutex control_lock_;
  int output_stat_ = 0, in_stat_ = 0;
  bool interrupted_ = false;
  std::uint32_t refused_ = 0;
  int active_ = 1, require_ = 0;
  int for_appl_bug_ = 0;
};

}  // namespace zorva::media
