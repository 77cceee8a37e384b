#pragma once
// What the channel model reads and calls outside itself: the store's records of the channel, the
// user, the messaging core, the room and navigation controllers, the media facade and the
// statistics. ChannelModelPort::standard() wires the process's shared objects; tests and the
// controllers built later replace parts of it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/model/ChannelRecords.h"
#include "store/channel/TextInPubType.h"

namespace zorva::channel {

// The room controller's state that the model's rules read (the controller implements it).
struct RoomState {
  std::int32_t channelType = 0;              // 1: a basketball channel
  bool selfIsFirstInMaixuArray = false;      // the user holds the microphone
  std::int64_t guajiTime = 0;                // start of the idle mode, seconds since 1970; < 2: off
  std::int64_t startOffline = 0;             // start of the offline span; < 2: none
};

class ChannelModelPort {
 public:
  virtual ~ChannelModelPort() = default;
  // A copy of the store's record of a sub-channel.
  virtual std::optional<DBTSubchannel> subchannel(std::int32_t sid) = 0;
  // A copy of the store's role record of a member.
  virtual std::optional<ChannelRole> roleOf(std::int32_t uid) = 0;
  virtual std::int32_t myUid() = 0;
  virtual std::string myNickname() = 0;
  // A guest login (no account).
  virtual bool isGuestLogin() = 0;
  // The room controller's state, none while there is no room.
  virtual std::optional<RoomState> room() = 0;
  // The sensitive-word filter's form of a text.
  virtual std::string filteredOriginalString(const std::string& text) = 0;
  // Public text out through the media facade; false when it could not be queued.
  virtual bool sendText(const std::string& text) = 0;
  // A line for the public text (the store hands it to the room).
  virtual void addNewTextInPub(const TextInPubType& line) = 0;
  // The height of a notice in the 16-point system font within 278 x 1000 points.
  virtual double noticeTextHeight(const std::string& text) = 0;
  virtual void queryChannelUserInfo(const std::vector<std::int32_t>& uids) = 0;
  // The usage report of the time spent in a channel.
  virtual void channelExit(std::int32_t topSid, std::int64_t seconds, std::int32_t category) = 0;
  // The category the channel was entered from ("macro_channelCategoryString").
  virtual std::int32_t channelCategory() = 0;
  // The user cancelled the join that is confirmed now: true once (the marks are removed).
  virtual bool takeCancelledJoin() = 0;
  // The navigation controller's list page undoes a cancelled join / refreshes after a leave.
  virtual void cancelJoinChannelDo() = 0;
  virtual void refreshWhenLeave() = 0;
  // Performs work on the main run loop after a delay, replacing pending work of the same name.
  virtual void performAfterOnce(const std::string& name, double seconds, std::function<void()> work) = 0;
  // The time text of a line written now, "(HH:mm:ss)".
  virtual std::string timeText() = 0;

  // The process's shared objects: store, account, messaging core, word filter, statistics and
  // main run loop; the room, the media facade and the public text go to the hooks below.
  static std::shared_ptr<ChannelModelPort> standard();
};

// Where the standard port sends what only later parts of the client can take.
struct ChannelModelHooks {
  // The room's: set all together by the installed room and cleared with it. Outside a room they
  // are unset on purpose: there is no room state, no text is sent and no line shown.
  std::function<std::optional<RoomState>()> room;
  std::function<bool(const std::string&)> sendText;
  // The room's side of the store's addNewTextInPub: the program's store port hands it each line.
  std::function<void(const TextInPubType&)> addNewTextInPub;
  // The channel tab's: set by its navigator, which the program makes at start.
  std::function<void()> cancelJoinChannelDo;
  std::function<void()> refreshWhenLeave;
  static ChannelModelHooks& shared();
  // The channel tab's hooks left unset, by name.
  std::vector<std::string> missingTabHooks() const;
};

}  // namespace zorva::channel
