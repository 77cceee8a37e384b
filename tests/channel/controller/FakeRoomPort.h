#pragma once
// The room controller's outside world for tests: a store of members, roles and sub-channels, a
// manual clock, delayed work the test runs itself, and journals of every request, media call,
// statistic and warning; a navigation controller and a room view that count what they are told.
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "channel/controller/RoomController.h"
#include "platform/Clock.h"

namespace zorva::channel::test {

class FakeRoomPort : public RoomPort {
 public:
  explicit FakeRoomPort(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

  // ---- the store
  std::map<std::int32_t, std::shared_ptr<ChannelMember>> members;
  std::map<std::int32_t, std::shared_ptr<ChannelRole>> roles;
  std::map<std::int32_t, std::shared_ptr<DBTSubchannel>> subs;
  void addMember(std::int32_t uid, const std::string& nick, std::int32_t role = 100) {
    members[uid] = std::make_shared<ChannelMember>(ChannelMember{uid, nick, 0});
    auto r = std::make_shared<ChannelRole>();
    r->uid = uid;
    r->roleAndSidDic[0] = role;
    roles[uid] = r;
  }
  void addSub(std::int32_t sid, std::int32_t style, bool password = false) {
    auto s = std::make_shared<DBTSubchannel>();
    s->sid = sid;
    s->style = style;
    s->is_protect = password;
    s->title = "sub";
    subs[sid] = s;
  }

  // ---- state the test sets
  bool logined = true, guest = false, speakingNow = false, cancelled = false;
  std::optional<bool> voiceHeard;  // voice on the open microphone (unset: whenever it is open)
  bool channelVoiceOff = false;
  std::int32_t uid = 7;
  int mediaResult = 0;
  std::string frontIp = "127.0.0.1";
  std::map<std::string, std::int64_t> attrs;

  // ---- journals
  std::vector<std::string> calls;  // media, switches and queue requests, in order
  std::vector<std::vector<std::int32_t>> userInfoQueries;
  std::vector<std::pair<std::int32_t, std::optional<std::string>>> changes;
  std::vector<std::string> warnings;
  std::vector<std::string> stats;
  std::map<std::string, std::function<void()>> delayed;
  std::map<std::string, double> delays;

  void runDelayed(const std::string& name) {
    auto found = delayed.find(name);
    if (found == delayed.end()) return;
    auto work = std::move(found->second);
    delayed.erase(found);
    work();
  }

  bool loginedSuccess() override { return logined; }
  bool isGuestLogin() override { return guest; }
  std::int32_t myUid() override { return uid; }
  void querySessionFace() override { calls.push_back("face"); }
  void changeSubChannel(std::int32_t sid, const std::optional<std::string>& password) override {
    changes.emplace_back(sid, password);
  }
  void queryAllSubChannels() override { calls.push_back("allSubs"); }
  void querySubChannelNames(const std::vector<std::int32_t>&) override { calls.push_back("names"); }
  void querySubChannelDetail(std::int32_t) override { calls.push_back("detail"); }
  void querySubChannelUserList(std::int32_t) override { calls.push_back("userList"); }
  void queryChannelUserInfo(const std::vector<std::int32_t>& uids) override { userInfoQueries.push_back(uids); }
  void queryChannelOnlineCount(std::int32_t) override { calls.push_back("onlineCount"); }
  void sendUpdateSessionIgnorePushReq(bool ignore) override { calls.push_back(ignore ? "ignorePush" : "resumePush"); }
  void joinMicQueue(std::int32_t) override { calls.push_back("joinQueue"); }
  void leaveMicQueue(std::int32_t) override { calls.push_back("leaveQueue"); }

  std::shared_ptr<ChannelMember> memberOf(std::int32_t who) override {
    const auto f = members.find(who);
    return f == members.end() ? nullptr : f->second;
  }
  std::shared_ptr<ChannelRole> roleOf(std::int32_t who) override {
    const auto f = roles.find(who);
    return f == roles.end() ? nullptr : f->second;
  }
  std::shared_ptr<DBTSubchannel> subchannel(std::int32_t sid) override {
    const auto f = subs.find(sid);
    return f == subs.end() ? nullptr : f->second;
  }
  std::optional<DBTChannel> topChannel;  // the stored record of the channel the user is in
  std::optional<DBTChannel> getCurrentTopChannel() override { return topChannel; }
  // The role filed under the sid asked for; a record without one answers with its first role.
  std::int32_t effectiveRole(const ChannelRole* role, std::int32_t sid) override {
    if (!role || role->roleAndSidDic.empty()) return 25;
    const auto filed = role->roleAndSidDic.find(sid);
    return filed != role->roleAndSidDic.end() ? filed->second : role->roleAndSidDic.begin()->second;
  }
  int subState = 3;  // the store's sub-channel state: 3 the tree is held, 0 nothing asked yet
  std::int32_t subChannelGetState() override { return subState; }
  std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> subChannelArray(std::int32_t) override {
    return std::nullopt;
  }
  std::vector<std::int32_t> subChannelsWithoutNames() override { return {}; }
  std::set<std::int32_t> memberListsHeld;  // sub-channels whose member list the store holds
  bool hasMemberList(std::int32_t sid) override { return memberListsHeld.count(sid) != 0; }
  void removeMemberAndRoleBuffer() override { calls.push_back("dropMembers"); }
  void readBufferFromDisk() override {}
  void storeQueryChannelOnlineCount(std::int32_t) override {}

  int openChannelMedia() override {
    calls.push_back("openMedia");
    return mediaResult;
  }
  void switchAudio(bool on) override { calls.push_back(on ? "audioOn" : "audioOff"); }
  void switchText(bool on) override {
    calls.push_back(on ? "textOn" : "textOff");
    if (onSwitchText) onSwitchText(on);
  }
  // What the media side does on a switch (it writes the notice line into the public text).
  std::function<void(bool on)> onSwitchText;
  void guaji() override { calls.push_back("guaji"); }
  void cancelGuaji() override { calls.push_back("cancelGuaji"); }
  void resetSubChannelToAudio(std::int32_t) override {}
  bool startSpeak() override {
    speakingNow = true;
    calls.push_back("startSpeak");
    return true;
  }
  void stopSpeak() override {
    if (speakingNow) calls.push_back("stopSpeak");
    speakingNow = false;
  }
  bool speaking() override {
    if (onSpeakingAsked) onSpeakingAsked();
    return speakingNow;
  }
  // Told each time the speaking state is read (on the reader's thread).
  std::function<void()> onSpeakingAsked;
  // Voice on the open microphone: as the microphone unless a test says otherwise.
  bool voiceDetected() override { return voiceHeard.value_or(speakingNow); }
  bool channelVoiceTurnedOff() override { return channelVoiceOff; }
  std::string mediaFrontIp() override { return frontIp; }
  bool isSocRecording() override { return false; }
  void switchPrerecordOn(bool) override {}

  void joinChannelStatistic(const std::string& ip, std::int32_t sid, std::int64_t, std::int32_t) override {
    stats.push_back("join " + ip + " " + std::to_string(sid));
  }
  void joinChannelError(std::int32_t sid, std::int32_t code) override {
    stats.push_back("joinError " + std::to_string(sid) + " " + std::to_string(code));
  }
  void channelBeginGuaJi(std::int32_t topSid, std::int32_t) override {
    stats.push_back("beginGuaji " + std::to_string(topSid));
  }
  void channelExitGuaJi(std::int32_t topSid, std::int64_t seconds) override {
    stats.push_back("exitGuaji " + std::to_string(topSid) + " " + std::to_string(seconds));
  }

  std::optional<std::int64_t> attr(const std::string& key) override {
    const auto f = attrs.find(key);
    return f == attrs.end() ? std::nullopt : std::optional(f->second);
  }
  void setAttr(const std::string& key, std::int64_t value) override { attrs[key] = value; }
  std::map<std::string, std::string> textAttrs;
  std::optional<std::string> textAttr(const std::string& key) override {
    const auto f = textAttrs.find(key);
    return f == textAttrs.end() ? std::nullopt : std::optional(f->second);
  }
  void setTextAttr(const std::string& key, const std::string& value) override { textAttrs[key] = value; }
  void removeAttr(const std::string& key) override {
    attrs.erase(key);
    textAttrs.erase(key);
  }
  bool joinCancelled() override { return cancelled; }

  void performAfter(const std::string& name, double seconds, std::function<void()> work) override {
    delayed[name] = std::move(work);
    delays[name] = seconds;
  }
  void cancelPerform(const std::string& name) override { delayed.erase(name); }
  std::function<void()> volumeWatcher;  // set while the room watches the output volume
  int volumeWatchResult = 0;            // what registering the volume listener answers
  int watchOutputVolume(std::function<void()> changed) override {
    volumeWatcher = std::move(changed);
    return volumeWatchResult;
  }
  void stopWatchingOutputVolume() override { volumeWatcher = nullptr; }
  std::int64_t nowSeconds() override {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_->wallNow().time_since_epoch()).count();
  }
  std::int64_t uptimeMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now().time_since_epoch()).count();
  }
  void showWarning(const std::string& text) override { warnings.push_back(text); }

 private:
  std::shared_ptr<ManualClock> clock_;
};

// Counts what the room asks of its navigation controller.
class FakeNav : public RoomNavigation {
 public:
  bool shown = false;
  int pushes = 0, reLogins = 0, leaves = 0, pops = 0, refreshGuajis = 0, forgets = 0;
  int clocksStarted = 0, clocksStopped = 0, guajiStarts = 0, guajiStops = 0, selfSpeakStarts = 0, selfSpeakStops = 0;
  std::vector<int> loginFails;
  std::string listError;
  std::vector<std::string> newSpeakers;
  bool roomShown() override { return shown; }
  void pushRoom() override {
    shown = true;
    ++pushes;
  }
  void popToRoot() override { ++pops; }
  void reLoginChannel() override { ++reLogins; }
  void leaveChannel() override { ++leaves; }
  void setListError(const std::string& text) override { listError = text; }
  void loginFail(int code) override { loginFails.push_back(code); }
  void refreshGuaji() override { ++refreshGuajis; }
  void startGuajiTimer(double) override { ++guajiStarts; }
  void stopGuajiTimer() override { ++guajiStops; }
  void startRefreshTimers() override { ++clocksStarted; }
  void releaseRefreshTimers() override { ++clocksStopped; }
  void resetAllChannelSid() override { ++forgets; }
  void setNewMikeBaby(const std::string& name) override { newSpeakers.push_back(name); }
  void refreshChannelBar() override { ++barRefreshes; }
  int barRefreshes = 0;
  void startSelfSpeakTimer() override { ++selfSpeakStarts; }
  void stopSelfSpeakTimer() override { ++selfSpeakStops; }
  int flowerTimerStarts = 0;
  void startFlowerTimer() override { ++flowerTimerStarts; }
};

// Counts what the room tells its screens; the rest of the view's operations are taken and dropped.
class FakeView : public RoomView {
 public:
  int texts = 0, splashes = 0, splashRemovals = 0, mikeBabies = 0, flowers = 0, treeRefreshes = 0, countdowns = 0;
  int volumesRemoved = 0, loadingListsRefreshes = 0, loginRedraws = 0;
  std::vector<std::int32_t> passwordDialogs;
  std::vector<double> volumes;
  std::vector<std::optional<std::string>> splashTexts;
  std::vector<bool> basketballRefreshes;  // whether each changed the score
  std::string idleText;
  bool cover = false;
  std::vector<bool> textOwns;  // what each hand-over to the text page said of its last line
  void addNewText(bool own) override {
    ++texts;
    textOwns.push_back(own);
  }
  void showSplash(const std::optional<std::string>& text) override {
    ++splashes;
    splashTexts.push_back(text);
  }
  void removeSplash() override { ++splashRemovals; }
  std::vector<bool> mikeBabyForces;  // each merge's force flag
  void refreshMikeBaby(bool force) override {
    ++mikeBabies;
    mikeBabyForces.push_back(force);
  }
  struct SpeakerReport {
    std::int32_t uid, sid;
    bool online;
    bool operator==(const SpeakerReport&) const = default;
  };
  std::vector<SpeakerReport> speakerReports;
  void mikeBaby(std::int32_t uid, std::int32_t sid, bool online) override { speakerReports.push_back({uid, sid, online}); }
  void refreshFlowerView() override { ++flowers; }
  void refreshCurrVisableCellInSubChannel() override { ++treeRefreshes; }
  void refreshMikeCountAndTime() override { ++countdowns; }
  void showPasswordDialog(std::int32_t sid) override { passwordDialogs.push_back(sid); }
  void showVolumeOverlay(double volume) override { volumes.push_back(volume); }
  void removeVolumeOverlay() override { ++volumesRemoved; }
  int guajiShows = 0, guajiHides = 0;  // the room view's idle cover asked to show, and to hide
  void showGuajiView() override { ++guajiShows; }
  void hideGuajiView() override { ++guajiHides; }
  void loginSuccessOrNot() override { ++loginRedraws; }
  void removeGuajiCover() override { cover = false; }
  void setGuajiText(const std::string& text) override { idleText = text; }
  void refreshBasketball(bool scoreChanged) override { basketballRefreshes.push_back(scoreChanged); }
  void refreshSubViews() override {}
  void setNewChannelImage() override {}
  void refreshSubChannelView() override { ++treePages; }
  int treePages = 0, memberPages = 0;  // the sub-channel and member pages built again
  void refreshOnlineCount() override {}
  void refreshMajiaView() override { ++memberPages; }
  void refreshMaixuTableView() override {}
  void refreshMuteMike() override {}
  int mikeClicks = 0;  // the microphone button's action, as the room asked for it
  std::function<void()> onClickMike;
  void clickMike() override {
    ++mikeClicks;
    if (onClickMike) onClickMike();
  }
  void refreshGeCi() override {}
  int kindLayouts = 0;  // the tab row and pages laid out for the channel's kind
  void refreshForBasketball() override { ++kindLayouts; }
  void refreshListsStillLoading() override { ++loadingListsRefreshes; }
  void showTextPage() override {}
  void closeKeyboard() override {}
  void addGuestActionSheet() override {}
};

}  // namespace zorva::channel::test
