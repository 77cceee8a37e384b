#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// The embedded world's group chat, for a guest or an account login: the user is a member of one
// group (the guest world's); its members write now and then; the group requests are answered (sends,
// the window state, the display mode and its query, the unread fetch, the answer to a join
// request); after each login one user asks to join the group, and after the first login one system
// notice arrives. While the group's display mode is off and its window closed, what the members
// write waits on the peer and is announced by its unread count, to be fetched when the window
// opens. Scripted events, each a number of seconds after a login's groups went out, bar the user
// (later sends are refused with result 3), kick the user out or dissolve the group: each goes to
// the link of the login that scheduled it, and only while that login is the link's latest (a
// guest's login followed by the account's tells the account once, not once per login). Handlers
// and timers on the peer's loop.
class GroupWorld {
 public:
  enum class EventKind { Bar, Kick, Dissolve };
  struct Event {
    EventKind kind;
    std::chrono::seconds after;
  };
  struct Member {
    std::uint32_t uid;
    std::string nickname;
  };
  struct Options {
    Duration chatterPeriod = std::chrono::seconds(19);
    Duration replyDelay = std::chrono::milliseconds(1500);
    Duration afterLoginDelay = std::chrono::milliseconds(700);
    std::vector<Event> events;
    // The system notice's own icon (empty: none).
    std::string noticeLogoUrl;
  };

  static constexpr std::uint32_t kGroupId = 3001;
  static constexpr const char* kGroupName = "周末K歌群";
  static constexpr const char* kTail = "—— 来自Zorva群聊";
  static constexpr std::uint32_t kApplicant = 1010;
  static constexpr const char* kApplicantName = "小K";
  static constexpr const char* kApplicantMessage = "我也喜欢唱歌，求加入~";
  static constexpr const char* kNoticeTitle = "社区消息";
  static constexpr const char* kNoticeText = "周末K歌大赛开始报名啦，快来参加！";

  static const std::vector<Member>& members();
  // "bar@20,kick@60" (kind, '@', seconds after the login); parts that do not parse are left out.
  static std::vector<Event> eventsFromText(const std::string& text);

  explicit GroupWorld(ServicePeer& peer) : GroupWorld(peer, Options{}) {}
  GroupWorld(ServicePeer& peer, Options options);
  ~GroupWorld() = default;
  GroupWorld(const GroupWorld&) = delete;
  GroupWorld& operator=(const GroupWorld&) = delete;

  // The envelopes sent after a login, in order (the notice only after the first).
  std::vector<pb::ZProto> afterLogin(bool first) const;
  // One member's line, as it would reach a client.
  pb::ZProto memberLine(const Member& member, const std::string& text, std::uint32_t seqId) const;
  // Runs a scripted event now for every link, on the peer's loop (from any thread).
  void fire(EventKind kind);
  // While held, the members' chatter stays silent (from any thread); a line written on purpose
  // (memberWrites) still reaches the group.
  void holdChatter(bool held) { chatterHeld_ = held; }
  // A member writes the line in the group now, on the peer's loop (from any thread): it reaches the
  // clients at once, or waits to be fetched while the group's display mode is off and its window closed.
  void memberWrites(std::uint32_t uid, const std::string& text);

 private:
  // The event, told to the one link, or to every link when none is named.
  void run(EventKind kind, std::optional<SessionId> to = std::nullopt);
  void tell(const pb::ZProto& notice, std::optional<SessionId> to);
  void onLogin(SessionId session);
  void say(const Member& member, const std::string& text);
  std::uint32_t now() const;

  Options options_;
  bool barred_ = false;
  bool autoDisplay_ = true;
  bool windowOpen_ = false;
  bool noticeSent_ = false;
  std::uint32_t nextSeq_ = 90000;
  std::size_t nextSpeaker_ = 0;
  std::size_t nextLine_ = 0;
  std::atomic<bool> chatterHeld_{false};
  std::deque<pb::ImForumReceivedMsg> waiting_;
  // Each link's latest login, by the order of logins: a scheduled event belongs to one of them.
  std::map<SessionId, std::uint64_t> loginOf_;
  std::uint64_t logins_ = 0;
  PeerHandlers handlers_;  // last: goes first
};

}  // namespace zorva::servicepeer
