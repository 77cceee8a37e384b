#pragma once
// The room's port on the process's shared objects: the messaging core (ImBiz), the store
// (DBCenter), the media facade (AudioMiddleBiz), the statistics, the attributes (MUser) and the
// main run loop. Installing a room also connects it to the channel model's hooks and the facade,
// and registers it as a listener; uninstalling removes every one of them again.
#include <memory>

#include "channel/controller/RoomController.h"

namespace zorva::media {
class AudioMgr;
}

namespace zorva::channel {

class MediaRoomPortBridge;

std::shared_ptr<RoomPort> makeStandardRoomPort(media::AudioMgr* audio = nullptr);

// The room as the process knows it while it lives.
class InstalledRoom {
 public:
  explicit InstalledRoom(std::shared_ptr<RoomController> room);
  ~InstalledRoom();
  InstalledRoom(const InstalledRoom&) = delete;
  InstalledRoom& operator=(const InstalledRoom&) = delete;
  RoomController& room() { return *room_; }

 private:
  std::shared_ptr<RoomController> room_;
  std::shared_ptr<MediaRoomPortBridge> media_;
};

}  // namespace zorva::channel
