#pragma once
// For fixtures whose store runs without the program's ports: a test store port (Base) that hands
// each public text line to the open room, as the program's store port does, so that lines from the
// media side and the channel model reach the room by the store's one road.
#include "channel/model/ChannelModelPort.h"
#include "store/channel/TextInPubType.h"

namespace zorva::channel::test {

template <class Base>
class RoomTextStorePort : public Base {
 public:
  void pubTextFromServer(const TextInPubType& line) override {
    Base::pubTextFromServer(line);
    if (const auto& room = ChannelModelHooks::shared().addNewTextInPub) room(line);
  }
};

}  // namespace zorva::channel::test
