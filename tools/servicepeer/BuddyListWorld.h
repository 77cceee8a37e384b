#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/servicepeer/ChannelWorld.h"
#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// A buddy list with something going on, for an account login against the local peer: half a second
// after each successful login answer, the users' names, a buddy list in friend groups and two offline
// messages; presence answered when asked for; then every few seconds one buddy goes on- or
// offline, and now and then an online buddy sends a message. Handlers and timers on the peer's
// loop.
class BuddyListWorld {
 public:
  struct Person {
    std::uint32_t uid;
    std::string nickname;
    std::string signature;
    std::uint32_t group;
    bool online;
  };
  struct Group {
    std::uint32_t fid;
    std::string remark;
  };
  struct Options {
    Duration presencePeriod = std::chrono::seconds(7);
    Duration messagePeriod = std::chrono::seconds(23);
    // How many buddies the account has: the eight people first, then made-up ones (uids from
    // kFirstMadeUpUid) spread over the friend groups; fewer than eight keeps the eight.
    std::size_t buddies = 0;
    // The signed-in account's own record as the account world keeps it (with its kept profile
    // updates); null, or none for the uid: the world's table of users.
    std::function<std::optional<pb::ImUserInfo>(std::uint32_t uid)> ownRecord = nullptr;
    // Told on the peer's loop when a person who was away comes back (none: nobody is told).
    std::function<void(std::uint32_t uid)> cameBack = nullptr;
    // The address of a person's portrait (none, or an empty address: he has none).
    std::function<std::string(std::uint32_t uid)> portraitOf = nullptr;
  };
  static constexpr std::uint32_t kFirstMadeUpUid = 50001;

  static const std::vector<Person>& initialPeople();
  // The eight people and made-up buddies up to `count` in all.
  static std::vector<Person> peopleOf(std::size_t count);
  // The buddy count a setting asks for ("500"); 0 for none or a value that is no count.
  static std::size_t buddiesFromText(const char* text);
  static const std::vector<Group>& groups();

  explicit BuddyListWorld(ServicePeer& peer) : BuddyListWorld(peer, Options{}) {}
  BuddyListWorld(ServicePeer& peer, Options options);
  ~BuddyListWorld() = default;
  BuddyListWorld(const BuddyListWorld&) = delete;
  BuddyListWorld& operator=(const BuddyListWorld&) = delete;

  // The envelopes sent after a successful account login of `self`, in order; the names that come
  // first hold the account's own when the world knows it (its header shows it).
  std::vector<pb::ZProto> afterLogin(std::uint32_t self = 0) const;
  // The presence of the asked people (every buddy for an empty list), none the account black-listed.
  pb::ZProto statusAnswer(const pb::ImUserStatusReq& request, std::uint32_t account = 0) const;
  // How many buddies the account has (fixed at construction; from any thread).
  std::size_t buddyCount() const { return people_.size(); }
  // The answer to the query of the buddies' channels: 小明 is in the demo channel (its room lists
  // him among its listeners), which the channel world lets the user join from the chat's channel bar.
  static constexpr std::uint32_t kChannelOfFirst = ChannelWorld::kDemoChannel.topSid;
  static constexpr const char* kChannelName = ChannelWorld::kDemoChannelName;
  // An account that black-listed 小明 hears of nobody's channel.
  pb::ZProto channelAnswer(std::uint32_t account = 0) const;
  // One presence change: the next person in turn flips; the notice that tells it.
  pb::ZProto flipNext();
  // A message from the next online person, or nothing when nobody is online.
  std::optional<pb::ZProto> nextMessage();

  // A buddy changes his own record (his signature), from any thread: every link signed in with an
  // account hears of it at once (the changed record); when none is, the next account login is told
  // which buddies changed while it was away (their ids).
  void changeSignature(std::uint32_t uid, const std::string& signature);
  // A buddy sets a new portrait, from any thread: every link signed in with an account is told (the
  // portrait and its square form).
  void changePortrait(std::uint32_t uid, const std::string& address);
  // A buddy moves into another channel, from any thread: every link signed in with an account is told.
  void moveToChannel(std::uint32_t uid, std::uint32_t sid, const std::string& channelName);
  std::string signatureOf(std::uint32_t uid);
  // A person's album takes a new picture (under review), from any thread: his album lists it from
  // now on.
  void addPicture(std::uint32_t uid, std::int32_t pictureId);
  // A person becomes a buddy of the account (a friend request answered yes), on the peer's loop: the
  // account's buddy list holds him, in the first friend group, at each of its later logins.
  void addBuddy(std::uint32_t account, const Person& person);
  // The person signs out everywhere (away) or back in, now, and stays so: the presence turns pass him
  // by from then on (from any thread). The turns stand for a phone's client going to sleep and
  // waking, still reached by what is sent to it; an away person is reached by nothing.
  void holdPresence(std::uint32_t uid, bool online);
  // Whether the person is away (held offline). On the peer's loop.
  bool away(std::uint32_t uid) const;
  // The buddies stop (or go on) writing their lines now and then, from any thread: what a list shows
  // then changes only with what a step makes the world send.
  void stopWriting(bool stopped);

  // The remarks the service keeps for each account: what the account's clients set, and what the
  // account sets on another device (setRemarkElsewhere: no link hears of it until it asks). A remark
  // request answers the listed buddies, or with an empty list every buddy (an empty remark too).
  void setRemarkElsewhere(std::uint32_t account, std::uint32_t buddy, const std::string& remark);
  std::string remarkOf(std::uint32_t account, std::uint32_t buddy);
  pb::ZProto remarksAnswer(std::uint32_t account, const pb::ImBuddyRemarkReq& request) const;

  // The black list the service keeps for each account, for the rest of the run: a user the account
  // put on it (a granted ImMoveToBlackReq) is no buddy of it at its later logins, and nothing of him
  // reaches its links any more (his lines, his presence, his changes). Other accounts keep him.
  // From any thread.
  bool onBlackList(std::uint32_t account, std::uint32_t uid);

 private:
  std::vector<Person> people_;
  std::map<std::uint32_t, std::vector<Person>> added_;  // by account: the buddies it made here
  std::function<std::optional<pb::ImUserInfo>(std::uint32_t uid)> ownRecord_;
  // The own album pictures the signed-in account has removed.
  std::set<std::int32_t> removedPictures_;
  // The pictures people added to their albums, in order.
  std::map<std::uint32_t, std::vector<std::int32_t>> addedPictures_;
  std::size_t flipStride_;
  std::size_t nextFlip_ = 0;
  std::size_t nextSpeaker_ = 0;
  // When each person last went offline (seconds since 1970); who was offline from the start went an
  // hour before the world began.
  std::map<std::uint32_t, std::uint32_t> lastLogout_;
  std::uint32_t startedAt_ = 0;
  std::uint32_t nextMsgId_ = 7001;
  std::map<std::uint32_t, std::map<std::uint32_t, std::string>> remarks_;  // by account, then buddy
  std::map<std::uint32_t, std::set<std::uint32_t>> blackLists_;           // by account
  // On the peer's loop: whether the account black-listed the user.
  bool blackListed(std::uint32_t account, std::uint32_t uid) const;
  // Sends what concerns the user to every link (or every link signed in with an account) but those
  // of accounts that black-listed him.
  void tellAbout(std::uint32_t uid, const pb::ZProto& envelope, bool accountLinksOnly = false);
  std::function<void(std::uint32_t)> cameBack_;
  std::map<std::uint32_t, std::string> portraits_;  // the people's portrait addresses
  std::set<std::uint32_t> held_;  // the people whose presence the turns pass by
  bool writingStopped_ = false;
  std::set<SessionId> accountLinks_;             // the links signed in with an account
  std::vector<std::uint32_t> changedWhileAway_;  // buddies whose records changed while no link was signed in
  PeerHandlers handlers_;  // last: goes first
};

}  // namespace zorva::servicepeer
