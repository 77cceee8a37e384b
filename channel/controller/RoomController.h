#pragma once
// The controller of the voice channel the user is in (the "room"), without its screens: it
// listens to the messaging core's channel answers and notices and turns them into changes of the
// channel model, of its microphone queue, of the media facade and of what the room's screens
// draw (RoomView). It keeps the queue and the speakers, the public text per sub-channel (lines
// whose sender is not known yet wait for the member record), the sub-channel entry checks with the
// password dialog, the voice, text and idle switches and the idle-time correction.
//
// Everything runs on the main thread. Bounded: shown lines per sub-channel, waiting lines and the
// sub-channels with lines are capped; a burst of unknown senders is asked for in one request per
// main-loop turn. Sub-channel passwords live in the process's attributes, in memory only, for the
// life of the process (a leave and a re-join keep them), and are never logged.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "channel/basketball/BasketballModel.h"
#include "channel/controller/RoomPorts.h"
#include "channel/model/AskPacer.h"
#include "channel/model/CurrentChannelInfo.h"
#include "channel/room/ChannelFlowerModel.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"

namespace zorva::channel {

class RoomController : public ImBizNotificationToUIDelegate, public std::enable_shared_from_this<RoomController> {
 public:
  // The kinds the room listens to, in its registration order.
  static const std::vector<std::int32_t>& listenedUris();
  // The trace line the dispatcher writes for a kind (CHANNEL, DEBUG: the fixed filter keeps it
  // out of the log file): "<kind name> 处理" for a kind the room acts on, "<kind name> 没有处理"
  // for the four kinds it registers and passes over by name, "ZProto = <n> 没有处理" for any other.
  // None for the join answer (its handler writes the line itself, at INFO) and for the answer to
  // the idle push switch.
  static std::optional<std::string> dispatchTrace(std::int32_t uri);

  // The public text is kept for every sub-channel the user was in, so that it shows again on his
  // return. Kept without bounds it would grow for the whole session: a busy sub-channel whose text
  // page is not shown (another page, another tab) keeps every line it hears, lines of senders whose
  // record never comes wait for good, and a user who walks through many sub-channels leaves a list
  // in each. So: the newest lines per sub-channel (far more than the page's 30), and the lists of
  // the sub-channels left most recently; the one left longest ago goes first, never the current one.
  static constexpr std::size_t kMaxShownLines = 200;       // per sub-channel
  static constexpr std::size_t kMaxWaitingLines = 100;     // per sub-channel
  static constexpr std::size_t kMaxTextSubchannels = 32;   // sub-channels with lines kept
  static constexpr double kReJoinDelay = 10.0;
  static constexpr const char* kReJoinTask = "reLoginChannel";
  static constexpr double kOnlineCountDelay = 2.0;
  static constexpr double kVolumeOverlaySeconds = 2.0;
  static constexpr double kQuietVolume = 0.3125;

  // One row of the displayed queue and speakers.
  struct QueueEntry {
    std::shared_ptr<ChannelMember> member;
    std::shared_ptr<ChannelRole> role;
    bool isSpeaking = false;
    bool originalInMaixuBeforeAddSpeaking = false;  // a queue member (else only a speaker)
  };

  // Throws std::invalid_argument without a navigation.
  RoomController(std::shared_ptr<RoomPort> port, std::shared_ptr<CurrentChannelInfo> channel,
                 std::shared_ptr<RoomNavigation> nav);
  ~RoomController() override;

  void setView(std::weak_ptr<RoomView> view) { view_ = std::move(view); }
  RoomNavigation& nav() { return *nav_; }
  RoomPort& port() { return *port_; }
  CurrentChannelInfo& channel() { return *channel_; }

  // ---- the listener (every channel answer and notice of listenedUris)
  // Drops the re-join a refused join scheduled on the room's port: the navigator's own re-join, a
  // recorded channel and a reset each end it, so a link that comes back early joins once.
  void cancelReJoin();
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;

  // ---- joining
  bool joinEverSucceeded() const { return joinEverSucceeded_; }
  std::int32_t channelType() const { return channelType_; }
  bool isBasketballClub() const { return isBasketballClub_; }
  // The game of a basketball channel (set by the list page before the join), else none.
  const std::shared_ptr<BasketballModel>& myBasketballModel() const { return myBasketballModel_; }
  void setMyBasketballModel(std::shared_ptr<BasketballModel> model) { myBasketballModel_ = std::move(model); }
  // The top channel whose media was last opened by a successful join (all rooms of the process).
  // A basketball live channel asks for the channel's online count; the room view lays its tab row and
  // pages out for the channel's kind.
  void refreshForBasketball();
  static std::int32_t lastMediaOpenedTopSid();
  static void resetLastMediaOpenedTopSid();

  // ---- the microphone queue and speaking
  const std::optional<MyMicqueueInfo>& micqueueInfo() const { return micqueueInfo_; }
  const std::vector<QueueEntry>& maixuArray() const { return maixuArray_; }
  int foundUidInMicqueueInfo(std::int32_t uid) const;
  int foundUidInMaixuArray(std::int32_t uid) const;
  void addUidToMicqueueInFirst(std::int32_t uid);
  void addUidToMicqueue(std::int32_t uid);
  void removeMaixuMemberInMicqueue(std::int32_t uid);
  void removeMaixuMember(std::int32_t uid);
  void removeMaixuInAll(std::int32_t uid);
  // The view's countdown ran out: the first in line goes.
  void removeFirstMaixuBaby();
  void moveMaixuUid(std::int32_t uid, bool down);
  // The service's queue and the shown list emptied.
  void removeAllMaixu();
  // Only the shown list emptied (the service's queue stays).
  void removeAllMaixuArray();
  bool maixuUidArrayDo();
  bool addAllMemberToMaixuInData();
  void addAllMemberToMaixu();
  void addMember(const std::shared_ptr<ChannelMember>& member, const std::shared_ptr<ChannelRole>& role, bool speaking);
  void insertUidAryToFirst(const std::vector<std::int32_t>& uids);
  void changeToNotSpeak(bool notSpeaking);
  void removeSpeakingUserNotInMaixu();
  void removeSpeakingUserStateInMaixu();
  void removeSelfSpeakingUserNotInMaixu();
  // One tick of the own-speaking clock: while voice is heard from the user's microphone, the own
  // entry is among the speakers (the record asked for once when the store has none); while the
  // microphone is silent or closed it goes. Nothing changes while channel voice is off for a
  // recording. False once the microphone is closed (the clock stops then).
  bool refreshSelfSpeaking();
  std::optional<std::string> getMikeBabyNameOfSpeaking() const;
  void setNewMikeBaby(const std::string& name);
  // The media facade's report of a speaker starting (online) or stopping: handed unchanged to the
  // room view.
  void mikeBaby(std::int32_t uid, std::int32_t sid, bool online);
  const std::string& currMikeBabyName() const { return currMikeBabyName_; }
  // The speaker's name follows the rebuilt queue (queue mode): its first, or nobody.
  void followQueueSpeaker();
  bool selfIsFirstInMaixuArray();
  bool selfIsSecondInMaixuArray();
  bool selfIsManager();
  bool canJoinMicQueue();
  // 0: may join, 1: no queue action, 2: in the queue.
  int getMicQueueStatus();
  // The microphone button: stops the user's speaking, or starts it.
  void clickMike();
  // The queue button: joins the queue or leaves it.
  void clickQueue();
  void startMute();
  void stopMute();
  bool muted() const { return startMuteTime_.has_value(); }
  // Seconds left of the current turn (totalTime minus the unmuted time spent); none without a queue.
  std::optional<std::int64_t> turnSecondsLeft();
  bool alreadyAddSelfToMike = false;
  bool foundInSentDic(std::int32_t uid) const { return sentUserInfoDic_.count(uid) != 0; }
  void addUidToSentDic(std::int32_t uid) { sentUserInfoDic_.insert(uid); }
  void removeUidInSentDic(const std::vector<std::int32_t>& uids);

  // ---- sub-channels and passwords
  void clickJoinSubChannel(std::int32_t sid);
  bool canJoinSubChannel(std::int32_t sid);
  void inputPassword(std::int32_t sid);
  // The password dialog's answer: index 1 "进入" with the text typed, any other index cancels.
  void passwordDialogAnswer(int index, const std::optional<std::string>& text);
  void joinSubChannelSid(std::int32_t sid, const std::optional<std::string>& password);
  std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> getCurrentSubChannelArray();
  bool getCurrentMajiaList();
  std::int32_t tempJoinSid() const { return tempJoinSid_; }
  // The process attributes of a sub-channel's password: the one last typed, the one last accepted.
  static std::string typedPasswordKey(std::int32_t sid);
  static std::string correctPasswordKey(std::int32_t sid);

  // ---- what the room lacks, asked of the service at a bounded pace (see AskPacer): a question
  // already out is not sent again, an unanswered one goes again after a growing pause, and after
  // the last paced try the list is overdue (its page says so) and still asked at the longest pause
  // until the answer comes, the user pulls the list or the room joins again.
  void queryChannelDetail(std::int32_t sid);
  // Member records of people speaking whom the store does not know yet.
  void askMemberRecord(std::int32_t uid);
  bool subChannelListOverdue() const;
  bool memberListOverdue() const;
  // The user pulled a list: the sub-channel tree and the member list asked again at once.
  void askListsAgain();
  const AskPacer& asks() const { return asks_; }

  // ---- public text
  // Every shown line, received or own, comes here.
  void pubTextFromServer(TextInPubType line);
  // The text page takes the newest shown lines; own says the last is the user's own line (the page
  // then scrolls to it whatever the user was reading).
  void sendTextInPub(bool own);
  void onSessionUserChanged(const ChannelMember& member);
  const std::deque<TextInPubType>* getTextAry() const;
  // The same list for the text page, which trims it and keeps the row heights it measured.
  std::deque<TextInPubType>* textAryForPage();
  const std::deque<TextInPubType>* getNotSentTextAry() const;
  bool sendTextOfUser(const std::string& text) { return channel_->sendTextOfUser(text); }

  // ---- life cycle, switches, overlays
  void viewDidLoad();
  void viewWillAppear();
  // volume: the system output volume 0..1 at the first appearance.
  void viewDidAppear(double volume);
  void viewDidDisappear();
  void clickOnVoice(bool on);
  void clickOnText(bool on);
  void restoreVoiceAndText();
  // The waiting overlay over the room (a sub-channel change): the text, or the room's own without
  // one; a shown overlay is replaced. removeSplashView takes it away.
  void addSplashText(const std::optional<std::string>& text);
  void removeSplashView();
  // The system-volume overlay, offered once at the first appearance: shown when the volume (0..1)
  // is quiet, for two seconds or until the volume is changed.
  void showVolumeView(double volume);
  void removeVolumeView();
  // Nothing to show: the room view is built and shown by its screen's life cycle.
  void showMyView() {}
  bool volumeViewShown() const { return volumeShown_; }
  void setNewGuajiTime_reLogin();
  void sendJoinSuccessStatistics();
  // The media proxy has told its address (its TCP login): a join statistic held back for want of
  // the address goes out now.
  void mediaAddressKnown();
  bool flagOfShowVoice() const { return flagOfShowVoice_; }
  bool flagOfShowText() const { return flagOfShowText_; }

  // ---- idle mode
  bool guajiFlag() const { return guajiFlag_; }
  std::int64_t guajiTime() const { return guajiTime_; }
  std::int64_t startOffline() const { return startOffline_; }
  // The link went away (now) or came back is told by the navigation controller.
  void setStartOffline(std::int64_t seconds) { startOffline_ = seconds; }
  void enterGuaji();
  void clickCancelGuaji();
  // The menu's quit: the channel is forgotten (no re-join after a login), the time in it reported,
  // the channel left when the user is in one, and the tab back at its list.
  void quitChannel();
  // The idle time as the cover shows it.
  static std::string guajiText(std::int64_t seconds);
  // The cover's clock at `now` (calendar seconds): the idle time, or "目前处于离线状态" while
  // signed out, which notes when the offline time began.
  std::string idleClockText(std::int64_t now, bool signedIn);

  ChannelFlowerModel& flowerModel() { return *flowerModel_; }
  const std::shared_ptr<ChannelFlowerModel>& flowerModelPtr() const { return flowerModel_; }

  // ---- what the room's screens keep here: the page shown (0 text, 1 sub-channels, 2 members),
  // whether the queue list is unfolded, the unfolded sub-channel of the tree (-1: none)
  int currentSubViewIndex = 0;
  bool unfoldMaixu = false;
  std::int32_t unFoldSubChannelSid = -1;
  // The room's screens while they are shown (the navigation's refresh timers draw through it).
  std::shared_ptr<RoomView> view() const { return view_.lock(); }

 private:
  template <class F>
  void withView(F&& f) const {
    if (auto v = view()) f(*v);
  }
  void onJoinAnswer(std::int32_t result, const BizDataArray& data);
  // The stored title of the top channel, for the log.
  std::string currentTopChannelTitle();
  void onSubsessionChanged(std::int32_t result);
  void onSessionEvent(std::int32_t code);
  void onRoleChanged(const BizDataArray& data);
  void onFollowAnswer(std::int32_t result, const BizDataArray& data);
  void onFlowerNotice(std::int32_t uri, const BizDataArray& data);
  void onBasketballPush(const BizDataArray& data);
  void onQueueNotice(std::int32_t uri, const BizDataArray& data);
  void onMemberRecords(const BizDataArray& data);
  void subChannelListWentOverdue();
  void memberListWentOverdue();
  void onMemberList(std::int32_t result, const BizDataArray& data);
  void stopOwnVoice(bool affected);
  void rebuildAndRefresh(bool refresh);
  void setMuteTimeToNow();
  void restartTurnClock();
  std::int64_t nowMs();
  std::int32_t myUid() { return port_->myUid(); }
  bool hasRecords(std::int32_t uid);
  void askMembers(std::int32_t uid);
  void flushMemberAsks();
  std::deque<TextInPubType>& linesOf(std::map<std::int32_t, std::deque<TextInPubType>>& lists, std::int32_t sid);
  // Notes the current sub-channel; the one the text followed before is stamped as left now.
  void followTextSubchannel();
  bool hasTextOf(std::int32_t sid) const { return dicOfChannelMessage_.count(sid) || dicOfNotSentMessage_.count(sid); }

  std::shared_ptr<RoomPort> port_;
  std::shared_ptr<CurrentChannelInfo> channel_;
  std::shared_ptr<RoomNavigation> nav_;
  std::weak_ptr<RoomView> view_;
  std::shared_ptr<ChannelFlowerModel> flowerModel_;

  std::int32_t channelType_ = 0;
  bool isBasketballClub_ = false;
  std::shared_ptr<BasketballModel> myBasketballModel_;
  bool joinEverSucceeded_ = false;
  bool flagOfShowVoice_ = true;
  bool flagOfShowText_ = true;
  bool guajiFlag_ = false;
  bool joinStatisticAwaitsMedia_ = false;  // the join succeeded before the media proxy's address came
  std::int64_t guajiTime_ = 0;
  std::int64_t startOffline_ = 0;
  bool volumeShown_ = false;
  bool hasShownVolumeView_ = false;

  std::optional<MyMicqueueInfo> micqueueInfo_;
  std::vector<QueueEntry> maixuArray_;
  std::set<std::int32_t> maixuSendRequestDic_;
  std::set<std::int32_t> sentUserInfoDic_;
  // Turn clock in milliseconds of the run loop's clock.
  std::optional<std::int64_t> timeOfGetMicqueuInfo_;
  std::optional<std::int64_t> startMuteTime_;
  std::string currMikeBabyName_;

  std::map<std::int32_t, std::deque<TextInPubType>> dicOfChannelMessage_;
  std::map<std::int32_t, std::deque<TextInPubType>> dicOfNotSentMessage_;
  std::vector<std::int32_t> sendersToAsk_;  // unknown senders, asked together
  // The sub-channel the text lists followed last, and when each sub-channel with lines was left (a
  // count of leaves: the higher, the more recent).
  std::int32_t textSid_ = 0;
  std::map<std::int32_t, std::uint64_t> textLeftAt_;
  std::uint64_t textLeaves_ = 0;
  std::int32_t tempJoinSid_ = 0;
  // The password of the last attempt (the navigation controller's memory, kept here).
  std::optional<std::string> lastPassword_;
  // The room's questions about what it lacks; the first appearance asks the channel face only once.
  AskPacer asks_;
};

}  // namespace zorva::channel
