#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva {
class AddressBookSource;
}

namespace zorva::servicepeer {

// Users to find and add, for an account signed in to the local peer: searches by account number
// and their details, each user's verification rule and the answer to a request by that rule (the
// world's other users, met in a channel say, have set none: they confirm requests),
// the phone binding's query, the upload and matching of phone-book numbers, and one friend
// request from a user of the world after each account login, whose acceptance makes that user a
// buddy. Handlers and timers on the peer's loop.
class FriendsWorld {
 public:
  struct User {
    std::uint32_t uid;
    std::uint32_t imid;
    std::string nickname;
    std::string signature;
    int gender;
    // The rule: 0 none set (taken as 1), 1 asks to be confirmed, 2 nobody, 3 a least score, 4 a question.
    int verifyType;
    std::uint32_t minExp = 0;
    bool canAddByExp = false;
    std::string question;
    std::string answer;
    // The user's mobile number; empty when none.
    std::string phone;
    // Whether the answer with the rule leaves out the optional `uid` (some services do).
    bool ruleWithoutUid = false;
  };
  struct Options {
    std::vector<User> users = initialUsers();
    // The friend request sent this long after each successful account login; none when 0.
    std::uint32_t requester = kRequester;
    Duration requestAfter = std::chrono::milliseconds(1500);
    // A user asking to be confirmed (rule 0 or 1, or the right answer to a question) becomes a buddy after this;
    // one whose least score the asker reaches, at once.
    Duration confirmAfter = std::chrono::seconds(3);
    // The phone binding's query: 0 a bound number (boundMobile), 1 none, else a server error.
    int bindResult = 0;
    std::string boundMobile = "13800000000";
    // The matching's result: 0 the users among the numbers, 6 the account has no bound number.
    int matchResult = 0;
    // Requests of these uris get no answer (a service that has gone quiet).
    std::set<int> silentUris = {};
    // Told on the peer's loop when a user becomes an account's buddy (none: nobody is told).
    std::function<void(std::uint32_t account, const User& user)> befriended = nullptr;
  };

  static constexpr std::uint32_t kRequester = 30005;
  static constexpr const char* kRequestInviteCode = "inv:30005";
  static constexpr const char* kRequestText = "我是你的同事小雨";

  static const std::vector<User>& initialUsers();
  // The world's address book: some numbers of its users, some of people not on the service.
  static std::string contactsVCard();
  // An address book that reads "contacts.vcf" of the account's documents folder (the store's),
  // writing the world's address book there first when the file is missing.
  static std::shared_ptr<AddressBookSource> addressBook();

  explicit FriendsWorld(ServicePeer& peer) : FriendsWorld(peer, Options{}) {}
  FriendsWorld(ServicePeer& peer, Options options);
  ~FriendsWorld() = default;
  FriendsWorld(const FriendsWorld&) = delete;
  FriendsWorld& operator=(const FriendsWorld&) = delete;

  // Changes the script from any thread.
  void setBindResult(int result);
  void setMatchResult(int result);
  void setSilent(int uri, bool silent);
  // The friend request of a user, as the world sends it.
  static pb::ZProto friendRequest(const User& user, const std::string& inviteCode, const std::string& text);
  static pb::ZProto buddyAdded(const User& user);
  std::optional<User> userByUid(std::uint32_t uid) const;

 private:
  // Registers a handler that stays quiet while its uri is silent.
  void on(int uri, EnvelopeHandler handler);
  void answerAddBuddy(const pb::ImAddBuddyReq& request, SessionId session);
  // The user becomes the buddy of the account signed in on the link: the link hears of it, and the
  // world keeps it for as long as it runs.
  void befriend(SessionId session, const User& user);
  std::optional<User> userByImid(std::uint32_t imid) const;
  // Whom a friend request can be asked of: a user of the table, with the rule set there, else any
  // other user of the world (the channel's members, say), who has set no rule.
  std::optional<User> userWithRule(std::uint32_t uid) const;

  Options options_;
  // The signed-in account's own rule, as the last update left it (a verification text at first).
  pb::MyBuddyVerify ownRule_;
  std::map<std::uint32_t, std::set<std::uint32_t>> buddiesOf_;  // by account: the buddies made here
  PeerHandlers handlers_;  // last: goes first
};

}  // namespace zorva::servicepeer
