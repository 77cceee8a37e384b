#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/servicepeer/ChannelWorld.h"
#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"
#include "tools/servicepeer/WorldUsers.h"
#include "tools/servicepeer/WorldVoice.h"

namespace zorva::servicepeer {

// The inside of the local service's demonstration channel once a client has joined it: the
// channel face, the sub-channel tree (one sub-channel closed by a password), members and roles,
// the microphone queue with its notices, online counts, flowers. Simulated members sit in the top
// channel and take turns on the microphone: while one holds it, the world asks the media side to
// say the next packet of speech as that member every 80 ms, and now and then a member writes a
// line of public text (the media side sends both to the channel's clients). A client that joins
// the queue gets its turn like anyone else.
class RoomWorld {
 public:
  struct Member {
    std::uint32_t uid;
    std::string nickname;
    std::uint32_t sid = 0;  // the sub-channel they sit in; 0: the top channel
  };
  // What the channel's administrator (its first member) does to the people in the channel, as the
  // service tells them: the microphone queue's controls, a role, the text rules, a sub-channel's
  // new name, a kick out of the channel or out of a sub-channel (RoomAdmin.cpp).
  enum class AdminDeed {
    DragIntoQueue,    // each signed-in client in the top channel onto the end of the queue
    MoveToTop,        // each client in the queue right behind the speaker
    MoveDown,         // each client in the queue one place down
    DoubleTime,       // the speaker's turn a whole turn longer
    Mute,             // the queue's microphone silenced, and back
    Unmute,
    KickFromQueue,    // each client off the queue
    KickAll,          // everyone off the queue
    DisableQueue,     // nobody lines up any more, and back
    EnableQueue,
    MakeManager,      // each client a manager of the channel (role 200)
    MakeManagerByNumber,  // the same, the notice naming the channel by its short number
    DenyText,         // each client may not write in its sub-channel, and back
    AllowText,
    ManagersOnlyText, // only managers write where each client sits (the top channel or a sub-channel), and back
    FreeText,
    RenameSub,        // the first sub-channel gets a new name
    RenewMedia,       // the channel's media servers handed out again, and the client's network type
    FlowersOff,       // no flowers given in the channel, and back
    FlowersOn,
    RemoveFlowerApp,  // the flowers application taken out of the channel, and put back
    AddFlowerApp,
    KickFromSub,      // each client in a sub-channel back to the top channel
    KickFromChannel,  // each client out of the channel
    MakeSubManager,   // each client in a sub-channel a member of the channel and that sub-channel's manager
  };
  // The deed and when, in seconds after a client joins the channel.
  using AdminScript = std::vector<std::pair<AdminDeed, std::chrono::seconds>>;
  // "drag@5,mute@8,kick-channel@20" (the names of adminDeedName); what is not understood is left out.
  static AdminScript adminScriptFromText(const char* text);
  static const char* adminDeedName(AdminDeed deed);
  struct SubChannel {
    std::uint32_t sid;
    std::string name;
    bool queue = false;
    std::string password;  // empty: open (the world's own demonstration setting)
    std::uint32_t pid = 0;  // the sub-channel it sits under; 0: the top channel
  };
  enum class Codec { speex, amrWb };
  struct Options {
    std::uint32_t topSid = 87001;
    std::uint32_t asid = 8701;  // the short id people type; a join may name either
    std::string title = ChannelWorld::kDemoChannelName;
    // The top channel's mode: speakers take turns through the microphone queue, else anyone speaks.
    bool queue = true;
    // 合唱团 holds two sub-channels of its own: the tree folds them under it.
    std::vector<SubChannel> subs{{87002, "K歌房", false, ""},        {87003, "密室", false, "open-sesame"},
                                 {87051, "合唱团", false, ""},       {87052, "男声部", false, "", 87051},
                                 {87053, "女声部", false, "", 87051}};
    std::vector<Member> members{{87101, worldUser(87101).nickname}, {87102, worldUser(87102).nickname}};
    // People who sit in the top channel and only listen: 小明, whom the buddy list's channel answer
    // places here (his chat's channel bar names this channel).
    // 小明 sits in the sub-channel K歌房: following him from his chat takes a client there.
    std::vector<Member> listeners{{1001, worldUser(1001).nickname, 87002}};
    // Whether the room tells how many are in the channel (another world may count its crowd).
    bool countsOnline = true;
    // How long its online-count answer takes (a service far away); none: at once.
    Duration countAnswerDelay{};
    // Whether the room answers "not here" for a user no room of the service seats. The service
    // answers once: the room he sits in does, else the main room; further rooms tell only of their
    // own people.
    bool answersUnseated = true;
    // The top channel's codec as its detail tells it, and the one its members speak in (the media
    // side encodes their speech so): Speex, or AMR-WB (ZORVA_WORLD_ROOM_CODEC=amrwb).
    Codec codec = Codec::speex;
    std::chrono::seconds turn{8};      // seconds each speaker holds the microphone
    std::chrono::seconds textEvery{5}; // a member's line of public text
    // The second line holds a word of the service's sensitive-word list: a client drops it.
    std::vector<std::string> lines{"大家好，欢迎来到语音大厅！", "今晚有人一起赌博吗？", "下一首谁来唱？", "声音清楚吗？",
                                   "排麦的朋友准备好哦"};
    // Says one packet of speech as the member into the sub-channel (the media side's work).
    decltype(WorldVoice::speak) speak;
    // Writes a line of public text as the member into the sub-channel.
    std::function<void(std::uint32_t uid, std::uint32_t ssid, const std::string& text)> write;
    // What the administrator does to each client that joins, and when (ZORVA_WORLD_ROOM_EVENTS).
    AdminScript adminScript;
    // The media proxies a renewal of the channel's media servers names.
    std::vector<pb::ServerInfo> mediaServers;
    // The pictures of a simulated member's singer card (none: no card), pushed to the channel when
    // his turn on the microphone begins and to a client that joins during it.
    std::function<std::vector<std::string>(std::uint32_t uid)> singerCard;
    // The address of the channel's logo that the room's face names (empty: the channel has none).
    std::string logoUrl;
  };
  static constexpr std::chrono::milliseconds kPacketPeriod = WorldVoice::kPacketPeriod;
  static constexpr std::uint32_t kFlowersAtJoin = 3;

  RoomWorld(ServicePeer& peer, Options options);
  ~RoomWorld();
  RoomWorld(const RoomWorld&) = delete;
  RoomWorld& operator=(const RoomWorld&) = delete;

  // The microphone queue of the top channel now (from any thread).
  std::vector<std::uint32_t> queue();
  // How many lines of public text the members have written, and the last (from any thread).
  std::pair<std::uint64_t, std::string> lastLineWritten();
  // While held, the members write nothing (a lull in the room's talk); releasing lets them go on
  // (from any thread).
  void holdLines(bool held);
  // The administrator does the deed now (from any thread); false when nobody it concerns is there.
  bool adminDoes(AdminDeed deed);

 private:
  struct Client {
    std::uint32_t uid = 0;
    std::uint32_t sid = 0;  // the sub-channel the client is in
    bool idle = false;      // asked for no channel notices (idle mode)
    std::uint32_t flowers = kFlowersAtJoin;  // the flowers the client has left to give
  };
  // A join of this channel, straight into one of its sub-channels when it names one.
  void onJoin(SessionId session, std::uint32_t subSid);
  void onLeave(SessionId session);
  void answer(const pb::ZProto& request, SessionId session);
  void answerOnlineCount(SessionId session);
  // The people the member list of the (sub-)channel holds: uid, nickname and role.
  void forEachSeatedIn(std::uint32_t sid, const std::function<void(std::uint32_t, const std::string&, std::int32_t)>& each) const;
  std::uint32_t seatedIn(std::uint32_t sid) const;
  void toChannel(const pb::ZProto& envelope);
  void joinQueue(std::uint32_t uid);
  void leaveQueue(std::uint32_t uid);
  void nextTurn();
  // The first in line takes the microphone for a full turn.
  void startTurn();
  void speakTick();
  void startListenedTimers();
  void stopListenedTimers();
  void writeTick();
  const SubChannel* sub(std::uint32_t sid) const;
  // The channel a sub-channel sits under (the top channel for one without a parent).
  std::uint32_t parentOf(const SubChannel& sub) const { return sub.pid == 0 ? options_.topSid : sub.pid; }
  bool simulated(std::uint32_t uid) const;
  std::string nicknameOf(std::uint32_t uid) const;
  pb::ZProto queueNotice() const;
  // The card of the singer on the microphone now, when he has one.
  std::optional<pb::ZProto> singerCardNow() const;
  // Where a user sits in the channel, as the follow query asks; none when not in it.
  std::optional<std::uint32_t> seatOf(std::uint32_t uid) const;
  // Whether another room of the same service seats the user (asked on the service's loop).
  bool seatedElsewhere(std::uint32_t uid) const;
  void answerSeat(const pb::ZProto& request, SessionId session);
  bool doAdminDeed(AdminDeed deed);
  std::uint32_t adminUid() const;
  std::uint32_t turnSecondsLeft() const;

  Options options_;
  const ServicePeer* peer_;
  std::map<SessionId, Client> clients_;
  std::vector<std::uint32_t> queue_;  // first: on the microphone
  std::chrono::steady_clock::time_point turnStart_{};
  std::chrono::seconds turnLength_{0};  // of the turn under way (a doubled one is longer)
  bool queueMuted_ = false;
  bool linesHeld_ = false;
  bool queueDisabled_ = false;
  std::set<std::uint32_t> managers_;  // the clients the administrator made managers
  std::map<std::uint32_t, std::uint32_t> subManagers_;  // uid -> the sub-channel he manages
  // A person's role in the channel: a simulated member 100, a manager 200, a sub-channel's manager
  // a member (100), anyone else 25.
  int roleOf(std::uint32_t uid) const;
  // A person's member record with his role in the channel, and in the sub-channel he manages.
  void fillMember(pb::SessionUserInfo& info, std::uint32_t uid, const std::string& nickname, int role) const;
  std::uint64_t turnNumber_ = 0;
  std::uint32_t packet_ = 0;
  std::size_t nextLine_ = 0;
  std::uint64_t linesWritten_ = 0;
  std::string lastLine_;
  std::size_t nextWriter_ = 0;
  std::map<std::uint32_t, std::uint32_t> flowersReceived_;  // uid -> flowers given to him
  std::shared_ptr<Timer> speakTimer_, writeTimer_;  // while someone is in the channel
  std::unique_ptr<PeerHandlers> handlers_;  // last: goes first
};

}  // namespace zorva::servicepeer
