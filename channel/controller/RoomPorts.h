#pragma once
// What the room controller reaches outside itself. RoomPort is the messaging core's requests, the
// store's channel buffers, the media facade, the statistics, the process attributes and the main
// run loop; RoomView is what the room's screens draw from. The standard port wires the process's
// shared objects; tests put their own in its place.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/model/ChannelRecords.h"
#include "store/channel/TextInPubType.h"

namespace zorva::channel {

class RoomPort {
 public:
  virtual ~RoomPort() = default;

  // ---- the messaging core
  virtual bool loginedSuccess() = 0;
  virtual bool isGuestLogin() = 0;
  virtual std::int32_t myUid() = 0;
  virtual void querySessionFace() = 0;
  // The password never goes to a log on this road.
  virtual void changeSubChannel(std::int32_t sid, const std::optional<std::string>& password) = 0;
  virtual void queryAllSubChannels() = 0;
  virtual void querySubChannelNames(const std::vector<std::int32_t>& sids) = 0;
  virtual void querySubChannelDetail(std::int32_t sid) = 0;
  virtual void querySubChannelUserList(std::int32_t sid) = 0;
  virtual void queryChannelUserInfo(const std::vector<std::int32_t>& uids) = 0;
  virtual void queryChannelOnlineCount(std::int32_t topSid) = 0;
  virtual void sendUpdateSessionIgnorePushReq(bool ignore) = 0;
  virtual void joinMicQueue(std::int32_t sid) = 0;
  virtual void leaveMicQueue(std::int32_t sid) = 0;

  // ---- the store's channel buffers
  virtual std::shared_ptr<ChannelMember> memberOf(std::int32_t uid) = 0;
  virtual std::shared_ptr<ChannelRole> roleOf(std::int32_t uid) = 0;
  virtual std::shared_ptr<DBTSubchannel> subchannel(std::int32_t sid) = 0;
  // The stored record of the top channel the user is in, if any.
  virtual std::optional<DBTChannel> getCurrentTopChannel() = 0;
  // The effective role of a record in a sub-channel of the current channel (none: a guest).
  virtual std::int32_t effectiveRole(const ChannelRole* role, std::int32_t sid) = 0;
  virtual std::int32_t subChannelGetState() = 0;
  virtual std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> subChannelArray(std::int32_t topSid) = 0;
  virtual std::vector<std::int32_t> subChannelsWithoutNames() = 0;
  // The member list of a sub-channel has arrived whole.
  virtual bool hasMemberList(std::int32_t sid) = 0;
  virtual void removeMemberAndRoleBuffer() = 0;
  virtual void readBufferFromDisk() = 0;
  virtual void storeQueryChannelOnlineCount(std::int32_t topSid) = 0;

  // ---- the media facade
  virtual int openChannelMedia() = 0;  // 0 or -1
  // Each switch writes its notice line into the public text.
  virtual void switchAudio(bool on) = 0;
  virtual void switchText(bool on) = 0;
  virtual void guaji() = 0;
  virtual void cancelGuaji() = 0;
  virtual void resetSubChannelToAudio(std::int32_t sid) = 0;
  virtual bool startSpeak() = 0;
  virtual void stopSpeak() = 0;
  virtual bool speaking() = 0;
  // The microphone is open and the last captured frame carried voice (not silence).
  virtual bool voiceDetected() = 0;
  // Channel voice is turned off while a recording or a voice note plays.
  virtual bool channelVoiceTurnedOff() = 0;
  virtual std::string mediaFrontIp() = 0;
  // The recorder's pre-record cache (off while idle or while a recording runs).
  virtual bool isSocRecording() = 0;
  virtual void switchPrerecordOn(bool on) = 0;

  // ---- statistics
  virtual void joinChannelStatistic(const std::string& ip, std::int32_t sid, std::int64_t ms, std::int32_t category) = 0;
  virtual void joinChannelError(std::int32_t sid, std::int32_t code) = 0;
  virtual void channelBeginGuaJi(std::int32_t topSid, std::int32_t category) = 0;
  virtual void channelExitGuaJi(std::int32_t topSid, std::int64_t seconds) = 0;

  // ---- process attributes (in memory, for the life of the process)
  virtual std::optional<std::int64_t> attr(const std::string& key) = 0;
  virtual void setAttr(const std::string& key, std::int64_t value) = 0;
  // Texts: the sub-channel passwords typed ("inputOfSid_%d") and accepted ("correctOfSid_%d"),
  // which never go to a log.
  virtual std::optional<std::string> textAttr(const std::string& key) = 0;
  virtual void setTextAttr(const std::string& key, const std::string& value) = 0;
  virtual void removeAttr(const std::string& key) = 0;
  // The user cancelled the join in progress ("clickCancelJoinChannelButton").
  virtual bool joinCancelled() = 0;

  // ---- the main run loop: work after a delay, replacing pending work of the same name
  virtual void performAfter(const std::string& name, double seconds, std::function<void()> work) = 0;
  virtual void cancelPerform(const std::string& name) = 0;
  // The hardware output volume: `changed` runs on the main run loop after each change until
  // stopWatchingOutputVolume (a port with no sound device never calls it). 0 when the listener is
  // registered, else the failure's result (-1: no sound session to listen to).
  virtual int watchOutputVolume(std::function<void()> changed) = 0;
  virtual void stopWatchingOutputVolume() = 0;
  // Calendar seconds since 1970 and a monotonic reading in milliseconds.
  virtual std::int64_t nowSeconds() = 0;
  virtual std::int64_t uptimeMs() = 0;

  virtual void showWarning(const std::string& text) = 0;
};

// The navigation controller as the room reaches it: the channel list, the room's timers, and what
// it remembers across a re-join (the last sub-channel and the password tried there).
class RoomNavigation {
 public:
  virtual ~RoomNavigation() = default;
  virtual bool roomShown() = 0;
  virtual void pushRoom() = 0;
  virtual void popToRoot() = 0;
  virtual void reLoginChannel() = 0;
  // Leaves media, store buffers and service and drops the room.
  virtual void leaveChannel() = 0;
  virtual void setListError(const std::string& text) = 0;
  virtual void loginFail(int code) = 0;
  virtual void refreshGuaji() = 0;
  virtual void startGuajiTimer(double firstSeconds) = 0;
  virtual void stopGuajiTimer() = 0;
  virtual void startRefreshTimers() = 0;
  virtual void releaseRefreshTimers() = 0;
  virtual void resetAllChannelSid() = 0;
  // A new speaker: the list's channel bar shows the room again.
  virtual void setNewMikeBaby(const std::string& name) = 0;
  // The game's score or state changed: the channel bar shows it again.
  virtual void refreshChannelBar() = 0;
  // The clock that keeps the user's own entry among the speakers while the user speaks.
  virtual void startSelfSpeakTimer() = 0;
  virtual void stopSelfSpeakTimer() = 0;
  // Flowers were switched on in the channel: the clock that grows them (every 10 s) starts.
  virtual void startFlowerTimer() = 0;

  // Nothing to go back to at a re-join.
  void forgetReJoin() {
    lastCurrentSid = 0;
    lastPasswordSubChannelId = 0;
    passwordIsRight = false;
  }
  std::int32_t lastCurrentSid = 0;
  std::int32_t lastPasswordSubChannelId = 0;
  bool passwordIsRight = false;
};

// What the room's screens draw from; the controller tells it what changed.
class RoomView {
 public:
  virtual ~RoomView() = default;
  virtual void refreshSubViews() = 0;
  virtual void setNewChannelImage() = 0;
  virtual void refreshSubChannelView() = 0;
  // The sub-channel tree's visible rows drawn again (which one the user is in).
  virtual void refreshCurrVisableCellInSubChannel() = 0;
  virtual void refreshOnlineCount() = 0;
  virtual void refreshMajiaView() = 0;
  virtual void refreshMaixuTableView() = 0;
  // Merges the microphone holders into the queue; `force` also reloads the list (the two-second
  // merge passes false, so the list stays where the user scrolled it).
  virtual void refreshMikeBaby(bool force) = 0;
  // A speaker started (online) or stopped on the microphone, as the media reports it.
  virtual void mikeBaby(std::int32_t uid, std::int32_t sid, bool online) = 0;
  virtual void refreshMuteMike() = 0;
  // The microphone button's action: speaking toggled through the room, and with it the button, the
  // own-speaking clock and the user's own speaker entry (nothing in idle mode).
  virtual void clickMike() = 0;
  // The queue's count and the speaker's seconds left (once a second while the room is shown).
  virtual void refreshMikeCountAndTime() = 0;
  virtual void refreshGeCi() = 0;
  virtual void refreshFlowerView() = 0;
  virtual void refreshForBasketball() = 0;
  // The sub-channel and member lists whose pull-to-refresh still shows loading (the link went
  // away under it) ask the service again.
  virtual void refreshListsStillLoading() = 0;
  virtual void showTextPage() = 0;
  // A public text line to append (own: the user's own line).
  virtual void addNewText(bool own) = 0;
  // The waiting overlay during a sub-channel change, with the text or the room's own.
  virtual void showSplash(const std::optional<std::string>& text) = 0;
  virtual void removeSplash() = 0;
  // The password dialog for a protected sub-channel; the answer comes back through
  // RoomController::passwordDialogAnswer.
  virtual void showPasswordDialog(std::int32_t sid) = 0;
  // The room is about to show: in idle mode its idle cover (made on the first call) with the idle
  // clock running, else no cover and no clock; the idle time written either way.
  virtual void showGuajiView() = 0;
  // The room has gone off screen: a cover's idle clock stops, the cover stays for the return.
  virtual void hideGuajiView() = 0;
  virtual void removeGuajiCover() = 0;
  // The idle clock's text for the cover.
  virtual void setGuajiText(const std::string& text) = 0;
  virtual void closeKeyboard() = 0;
  // The system-volume overlay (level 0..1) and its removal.
  virtual void showVolumeOverlay(double volume) = 0;
  virtual void removeVolumeOverlay() = 0;
  virtual void addGuestActionSheet() = 0;
  // The service's login answer: the public text's input bar redraws what a guest and a signed-in
  // user may do there.
  virtual void loginSuccessOrNot() = 0;
  // A pushed update reached the basketball channel's game: its live text, and its head when the
  // score or the game's state changed.
  virtual void refreshBasketball(bool scoreChanged) = 0;
};

}  // namespace zorva::channel
