#pragma once

// The small scripted world the program runs against when no service is named: the local service
// peer and media proxy peer with the guest's three users, the demo account's buddies, chats,
// group, accounts, bindings and friends, and the chat pictures' HTTP server. The program and the
// journey tests start it the same way. The world's own settings come from the environment
// ("ZORVA_WORLD_CALL_AFTER", "ZORVA_WORLD_CALL_ANSWERS", "ZORVA_WORLD_CALL_HANGUP", "ZORVA_WORLD_GROUP_EVENTS",
// "ZORVA_WORLD_ROOM_EVENTS", "ZORVA_WORLD_UPDATE_VERSION").

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {
struct TransferSettings;
}

namespace zorva::servicepeer {
class AccountWorld;
class BindingWorld;
class BuddyListWorld;
class ChannelListsWorld;
class ChatMediaServer;
class ChatWorld;
class FriendsWorld;
class GroupWorld;
class GuestWorld;
class StatisticsWorld;
}  // namespace zorva::servicepeer

namespace zorva::localpeers {

class LocalPeers;

class EmbeddedWorld {
 public:
  struct Options {
    // An account the world knows besides the demo account (the headless job's), with its password.
    std::string account;
    std::string password;
    // Where the world keeps its uploads and port files (the program's caches folder).
    std::filesystem::path caches;
  };

  // The update file's name on the update host, and the version it names unless
  // ZORVA_WORLD_UPDATE_VERSION names a newer one: the program's own, which asks for no update.
  static constexpr const char* kUpdateFileName = "iphone_update";
  static constexpr const char* kProgramVersion = "1.0.0";
  // The demonstration channel's logo on the world's media server, which the room's face names.
  static constexpr const char* kChannelLogoFile = "channel_logo_87001.png";

  // How many of the latest envelopes the service peer's record keeps (ServicePeer::received).
  static constexpr std::size_t kReceivedKept = 500;

  // The world on loopback ports, or null when its peers could not be started.
  static std::unique_ptr<EmbeddedWorld> start(const Options& options);
  ~EmbeddedWorld();
  EmbeddedWorld(const EmbeddedWorld&) = delete;
  EmbeddedWorld& operator=(const EmbeddedWorld&) = delete;

  LocalPeers& peers() { return *peers_; }
  static const char* address();
  std::uint16_t servicePort() const;
  // The world's account web page for registration (empty when its web server did not start).
  std::string registrationPage() const;
  // The accounts: logins, passwords, own information.
  servicepeer::AccountWorld& accounts() { return *accounts_; }
  // An account's buddies, their presence and messages, and the remarks the account keeps.
  servicepeer::BuddyListWorld& buddies() { return *buddies_; }
  // The address of 小明's portrait on the world's media server: 1 the one he has, 2 a new one he may
  // change to (empty when the media server did not start).
  std::string portraitAddress(int version) const;
  static std::string portraitFile(int version);
  // The group chat: its members, lines and display mode.
  servicepeer::GroupWorld& group() { return *group_; }
  // The chat pictures', voice notes' and feedback reports' HTTP server (null when it did not start).
  servicepeer::ChatMediaServer* chatMedia() { return chatMedia_.get(); }

  // The account signs in on another device: each link signed in as the uid is told so (the login
  // event of a kick-off). False when no link is signed in as the uid.
  bool signInElsewhere(std::uint32_t uid);
  // The service disables the account (or freezes it) for the reason in the note (HTML): each link
  // signed in as the uid is told so. False when no link is signed in as the uid.
  bool blockAccount(std::uint32_t uid, bool frozen, const std::string& note);
  // A user of the world writes a text to the account: each link signed in as `to` receives it.
  // False when no link is signed in as `to`, or when `to` black-listed `from` (the line is held back).
  bool writeTo(std::uint32_t from, std::uint32_t to, const std::string& text);
  // What the world received from the clients and did in answer, one line each, in order (see
  // ServicePeer::deeds), and whether a line holds the text.
  std::vector<std::string> deeds();
  bool did(std::string_view text);

 private:
  EmbeddedWorld();

  std::unique_ptr<servicepeer::ChatMediaServer> chatMedia_;  // chat pictures, voice notes, feedback
  std::shared_ptr<const TransferSettings> transferBefore_;   // given back when the world ends
  std::unique_ptr<LocalPeers> peers_;
  std::unique_ptr<servicepeer::GuestWorld> guests_;
  std::unique_ptr<servicepeer::BuddyListWorld> buddies_;  // an account's buddies, presence and messages
  std::unique_ptr<servicepeer::ChatWorld> chats_;         // the world's users answer chats
  std::unique_ptr<servicepeer::GroupWorld> group_;        // the group chat, its requests and notices
  std::unique_ptr<servicepeer::AccountWorld> accounts_;   // logins, resets and registrations
  std::unique_ptr<servicepeer::BindingWorld> bindings_;   // one-key registration, password and binding answers
  std::unique_ptr<servicepeer::FriendsWorld> friends_;    // users to find and add, a friend request, the phone book
  std::unique_ptr<servicepeer::ChannelListsWorld> channelLists_;  // the demo account's favourite and guild channels
  std::unique_ptr<servicepeer::StatisticsWorld> statistics_;      // the statistics packs the clients upload
};

}  // namespace zorva::localpeers
