#pragma once
// What the room's screens read and ask beyond the room controller: the members heard on the
// microphone, the store's tree of sub-channels and member lists, the top channel's face, online
// counts, the flower request, a member's profile, logo files and the back and join actions of the
// channel tab. The standard port reads the process's shared objects; tests and pictures put their
// own in its place.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/model/ChannelRecords.h"
#include "channel/room/LogoSource.h"
#include "store/channel/ChannelRecords.h"

namespace zorva::channel {

class RoomScreenPort : public LogoSource {
 public:
  virtual ~RoomScreenPort() = default;

  // Members now heard on the microphone of a sub-channel, in the order the media reports them.
  virtual std::vector<std::int32_t> currentMikeUids(std::int32_t sid) = 0;
  // The member list of a sub-channel as the store holds it; none until it has arrived.
  virtual std::optional<std::vector<std::shared_ptr<ChannelMember>>> memberList(std::int32_t sid) = 0;
  // The top channel the user is in, as the channel directory stores it.
  virtual std::optional<DBTChannel> topChannel() = 0;
  // The children of a sub-channel in display order (none: not known), and whether it has any.
  virtual std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> children(std::int32_t sid) = 0;
  virtual bool isParentSubChannel(std::int32_t sid) = 0;
  // Users online in a sub-channel and its children; the count the service gave for a sub-channel.
  virtual std::int32_t subChannelOnlineCount(std::int32_t sid) = 0;
  // The tree is to be fetched again.
  virtual void markSubChannelsNotFetched() = 0;
  // The device is on Wi-Fi (a channel recording then keeps its higher quality).
  virtual bool isWifi() = 0;

  // Gives flowers to a member (the service answers with flower notices).
  virtual void flowerGiftReq(std::int32_t count, std::int32_t peerUid) = 0;
  virtual void openProfile(std::int32_t uid) = 0;
  // The application's login screen, and its registration (a guest's answer to the login sheet).
  virtual void openLogin() = 0;
  virtual void openRegistration() = 0;
  // A text said in a channel (top channel, the sub-channel's style plus one).
  virtual void textSentStatistic(std::int32_t topSid, std::int32_t mode) = 0;

  // The logos of the room's header come through LogoSource's logoFile and fetchLogo.

  // The channel tab: back to the screen under the room (the channel stays joined), the own
  // speaking timer of the navigation controller.
  virtual void popRoom() = 0;
  virtual void startSelfSpeakTimer() = 0;
  virtual void stopSelfSpeakTimer() = 0;
  // The account parameter "recordingGuide" of the recording guide, and whether the account is a
  // registered one (a guest never sees it).
  virtual std::optional<std::string> readParam(const std::string& key) = 0;
  virtual void writeParam(const std::string& key, const std::string& value) = 0;
};

// The port on the process's media facade, store, messaging core and transfer manager.
std::shared_ptr<RoomScreenPort> makeStandardRoomScreenPort();

}  // namespace zorva::channel
