#include "media/device/SessionDeviceWatcher.h"

#include <utility>

namespace zorva::media {

void audio_property_listener(AudioSession& session, AudioControl& control, const session_property_change& change) {
  switch (change.property) {
    case session_property_change::kInputAvailable: {
      const bool present = change.present;
      session.set_input_available(present, [&control, present] { control.on_microphone(present); });
      break;
    }
    case session_property_change::kRoute:
      session.set_route(change.route, change.reason);
      break;
    case session_property_change::kVolume:
      session.set_volume(change.volume);
      break;
  }
}

SessionDeviceWatcher::SessionDeviceWatcher(AudioSession& session, AudioControl& control, Post post)
    : target_(std::make_shared<Target>(session, control)), post_(std::move(post)) {}

void SessionDeviceWatcher::run(std::function<void(Target&)> change) {
  post_([target = target_, change = std::move(change)] {
    if (target->attached.load()) change(*target);
  });
}

void SessionDeviceWatcher::microphone(bool present) {
  session_property_change change;
  change.property = session_property_change::kInputAvailable;
  change.present = present;
  notify(std::move(change));
}

void SessionDeviceWatcher::route(const std::string& name, int reason) {
  session_property_change change;
  change.property = session_property_change::kRoute;
  change.route = name;
  change.reason = reason;
  notify(std::move(change));
}

void SessionDeviceWatcher::volume(double level) {
  session_property_change change;
  change.property = session_property_change::kVolume;
  change.volume = level;
  notify(std::move(change));
}

void SessionDeviceWatcher::notify(session_property_change change) {
  run([change = std::move(change)](Target& t) { audio_property_listener(t.session, t.control, change); });
}

void SessionDeviceWatcher::interruption(int state) {
  run([state](Target& t) { t.control.on_interrupt(state); });
}

void SessionDeviceWatcher::detach() { target_->attached = false; }

}  // namespace zorva::media
