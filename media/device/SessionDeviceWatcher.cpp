#include "media/device/SessionDeviceWatcher.h"

#include <utility>

namespace zorva::media {

SessionDeviceWatcher::SessionDeviceWatcher(AudioSession& session, AudioControl& control, Post post)
    : target_(std::make_shared<Target>(session, control)), post_(std::move(post)) {}

void SessionDeviceWatcher::run(std::function<void(Target&)> change) {
  post_([target = target_, change = std::move(change)] {
    if (target->attached.load()) change(*target);
  });
}

void SessionDeviceWatcher::microphone(bool present) {
  run([present](Target& t) {
    t.session.set_input_available(present, [&t, present] { t.control.on_microphone(present); });
  });
}

void SessionDeviceWatcher::route(const std::string& name, int reason) {
  run([name, reason](Target& t) { t.session.set_route(name, reason); });
}

void SessionDeviceWatcher::volume(double level) {
  run([level](Target& t) { t.session.set_volume(level); });
}

void SessionDeviceWatcher::interruption(int state) {
  run([state](Target& t) { t.control.on_interrupt(state); });
}

void SessionDeviceWatcher::detach() { target_->attached = false; }

}  // namespace zorva::media
