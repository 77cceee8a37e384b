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

// A change of one of the session's properties, as the session's listener is told it.
struct session_property_change {
  enum Property { kInputAvailable, kRoute, kVolume };
  Property property = kInputAvailable;
  bool present = true;  // kInputAvailable: a microphone is there
  std::string route;    // kRoute: the route's name now
  int reason = 1;       // kRoute: 1 a new device, 2 the old device gone; others change nothing
  double volume = 0;    // kVolume: 0..1
};

// The session's property listener: hands each change to the session. A microphone going away
// pauses a running capture once its absence is recorded and before it is reported (events 2, then
// 0); a route change for a new device or one gone raises event 1; a volume change event 3.
void audio_property_listener(AudioSession& session, AudioControl& control, const session_property_change& change);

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
  // Hands a property change to the session's listener on the posted thread.
  void notify(session_property_change change);
  std::shared_ptr<Target> target_;
  Post post_;
};

}  // namespace zorva::media
