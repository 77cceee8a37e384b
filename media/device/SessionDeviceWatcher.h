#pragma once
// Hands what the sound server says of its devices to the audio session and the
// playback/capture state machine, as a phone's session listeners would: the
// microphone coming or going (a running capture is paused when it goes), the
// route and the volume (device events 0, 1 and 3), and interruptions (event 4;
// the playback is paused and resumed around them). The server's thread must not
// wait on a stream, so every change runs as work handed to `post` (the main run
// loop in the program).
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "media/device/AudioControl.h"
#include "media/device/AudioDevice.h"
#include "media/device/AudioSession.h"

namespace zorva::media {

class SessionDeviceWatcher final : public DeviceWatcher {
 public:
  using Post = std::function<void(std::function<void()>)>;
  SessionDeviceWatcher(AudioSession& session, AudioControl& control, Post post);

  void microphone(bool present) override;
  void route(const std::string& name, int reason) override;
  void volume(double level) override;
  void interruption(int state) override;

  // Work handed on but not run yet does nothing once this was called (on the
  // thread `post` runs on).
  void detach();

 private:
  struct Target {
    Target(AudioSession& s, AudioControl& c) : session(s), control(c) {}
    std::atomic<bool> attached{true};
    AudioSession& session;
    AudioControl& control;
  };
  void run(std::function<void(Target&)> change);
  std::shared_ptr<Target> target_;
  Post post_;
};

}  // namespace zorva::media
