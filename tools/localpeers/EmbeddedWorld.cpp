#include "tools/localpeers/EmbeddedWorld.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string_view>

#include "foundation/transfer/TransferSettings.h"
#include "foundation/transfer/UpdateHost.h"
#include "platform/Value.h"
#include "service/contacts/PhoneBook.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/BindingWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/ChannelListsWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"
#include "tools/servicepeer/ChatWorld.h"
#include "tools/servicepeer/FriendsWorld.h"
#include "tools/servicepeer/GroupWorld.h"
#include "tools/servicepeer/GuestWorld.h"
#include "tools/servicepeer/StatisticsWorld.h"

namespace zorva::localpeers {

namespace {

// The update file the client fetches once a day: the newest version and where to get it.
std::string worldUpdateFile(const std::string& version, const std::string& downloadPage) {
  Value file = Value::object();
  file["izorva_version"] = version;
  file["izorva_version_jailbreak"] = version;
  file["izorva_down_url"] = downloadPage;
  return file.dump();
}

}  // namespace

EmbeddedWorld::EmbeddedWorld() = default;

EmbeddedWorld::~EmbeddedWorld() {
  if (chatMedia_) chatMedia_->setAlbumListener(nullptr);
  // The upload check reads the accounts, which go first.
  if (chatMedia_) chatMedia_->setUploadCheck(nullptr);
  PhoneBook::setProcessAddressBook(nullptr);
  statistics_.reset();
  channelLists_.reset();
  friends_.reset();
  bindings_.reset();
  accounts_.reset();
  buddies_.reset();
  chats_.reset();
  group_.reset();
  guests_.reset();
  peers_.reset();
  if (chatMedia_) setEmbeddedUpdateHost({});
  if (transferBefore_) TransferSettings::setShared(transferBefore_);
  chatMedia_.reset();
}

const char* EmbeddedWorld::address() { return LocalPeers::kAddress; }

std::uint16_t EmbeddedWorld::servicePort() const { return peers_->servicePort(); }

std::string EmbeddedWorld::registrationPage() const { return chatMedia_ ? chatMedia_->registrationPage() : std::string(); }

namespace {

// Sends each link signed in as the uid the login event, after recording the deed.
bool sendLoginEvent(servicepeer::ServicePeer& peer, std::uint32_t uid, const pb::LoginEvent& event,
                    const std::string& deed) {
  const auto sessions = peer.sessionsOf(uid);
  if (sessions.empty()) return false;
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeLoginEvent);
  *envelope.mutable_loginevent() = event;
  peer.recordDeed(deed);
  for (const auto session : sessions) peer.send(session, envelope);
  return true;
}

}  // namespace

bool EmbeddedWorld::signInElsewhere(std::uint32_t uid) {
  pb::LoginEvent kick;
  kick.set_event(pb::LoginEventEventKick);
  return sendLoginEvent(peers_->service(), uid, kick, "account " + std::to_string(uid) + " signed in elsewhere");
}

bool EmbeddedWorld::blockAccount(std::uint32_t uid, bool frozen, const std::string& note) {
  pb::LoginEvent block;
  block.set_event(frozen ? pb::LoginEventEventFreeze : pb::LoginEventEventBan);
  block.set_kicknote(note);
  return sendLoginEvent(peers_->service(), uid, block, "account " + std::to_string(uid) + (frozen ? " frozen" : " disabled"));
}

bool EmbeddedWorld::writeTo(std::uint32_t from, std::uint32_t to, const std::string& text) {
  auto& peer = peers_->service();
  const auto sessions = peer.sessionsOf(to);
  if (sessions.empty()) return false;
  // The service keeps the account's black list: what a black-listed user writes reaches it no more.
  if (buddies_ && buddies_->onBlackList(to, from)) {
    peer.recordDeed("line of " + std::to_string(from) + " to " + std::to_string(to) + " held back: on its black list");
    return false;
  }
  // Ids of their own, apart from those of the world's answers.
  static std::atomic<std::uint32_t> nextMsgId{90000};
  const auto envelope = servicepeer::ChatWorld::messageEnvelope(++nextMsgId, from, text);
  peer.recordDeed(std::to_string(from) + " wrote to " + std::to_string(to) + ": " + text);
  for (const auto session : sessions) peer.send(session, envelope);
  return true;
}

std::vector<std::string> EmbeddedWorld::deeds() { return peers_->service().deeds(); }

std::string EmbeddedWorld::portraitFile(int version) { return "portrait_1001_" + std::to_string(version) + ".png"; }

std::string EmbeddedWorld::portraitAddress(int version) const {
  return chatMedia_ ? chatMedia_->downloadPrefix() + portraitFile(version) : std::string();
}

bool EmbeddedWorld::did(std::string_view text) { return peers_->service().did(text); }

std::unique_ptr<EmbeddedWorld> EmbeddedWorld::start(const Options& options) {
  std::unique_ptr<EmbeddedWorld> world(new EmbeddedWorld());
  LocalPeers::Options local;
  local.buddies.clear();
  for (const auto& person : servicepeer::GuestWorld::people()) local.buddies.push_back(person.uid);
  local.behaviour = servicepeer::AccountWorld::behaviour();
  local.behaviour.challengeAfterLogin = true;  // as the service does, a challenge follows the login
  local.room = true;  // the demonstration channel's living room
  // Turns long enough that the room counts the speaker's seconds down (it shows turns over 10 s).
  local.roomOptions.turn = std::chrono::seconds(12);
  // What the demo channel's administrator does after a client joins, e.g.
  // ZORVA_WORLD_ROOM_EVENTS=drag@5,mute@10,unmute@15,kick-channel@30 (RoomWorld::AdminDeed).
  local.roomOptions.adminScript = servicepeer::RoomWorld::adminScriptFromText(std::getenv("ZORVA_WORLD_ROOM_EVENTS"));
  // ZORVA_WORLD_ROOM_CODEC=amrwb: the demo channel's codec is AMR-WB, and its members speak in it.
  if (const char* codec = std::getenv("ZORVA_WORLD_ROOM_CODEC"); codec && std::string_view(codec) == "amrwb")
    local.roomOptions.codec = servicepeer::RoomWorld::Codec::amrWb;
  local.callWorld.emplace();
  // A user of the world calls once, this many seconds after the login.
  if (const char* ring = std::getenv("ZORVA_WORLD_CALL_AFTER"))
    local.callWorld->ringAfterLogin = std::chrono::seconds(std::atoi(ring));
  // How the called users answer the client's calls, in order, e.g.
  // ZORVA_WORLD_CALL_ANSWERS=refuse,busy,take@8 (CallWorld::answersFromText).
  local.callWorld->answers = servicepeer::CallWorld::answersFromText(std::getenv("ZORVA_WORLD_CALL_ANSWERS"));
  // The world's user hangs up this many seconds after a call is taken (default: CallWorld's).
  if (const char* hangUp = std::getenv("ZORVA_WORLD_CALL_HANGUP"); hangUp && std::atoi(hangUp) > 0)
    local.callWorld->hangUpAfter = std::chrono::seconds(std::atoi(hangUp));
  local.uploadFolder = options.caches / "world-uploads";
  local.directoryPortFile = options.caches / "world-directory.port";
  world->chatMedia_ = servicepeer::ChatMediaServer::start();
  if (world->chatMedia_) {
    local.behaviour.mediaUploadUrls = {world->chatMedia_->uploadUrl()};
    local.behaviour.mediaDownloadUrls = {world->chatMedia_->downloadPrefix()};
    local.behaviour.pictureDownloadUrls = {world->chatMedia_->pictureDownloadBase()};
    local.behaviour.pictureUploadUrls = {world->chatMedia_->pictureUploadBase()};
    // The update host's files (the secretary's greeting, the update file) come from the world's
    // media server.
    setEmbeddedUpdateHost(world->chatMedia_->url(""));
    const char* newest = std::getenv("ZORVA_WORLD_UPDATE_VERSION");
    world->chatMedia_->put(kUpdateFileName, worldUpdateFile(newest && *newest ? newest : kProgramVersion,
                                                            world->chatMedia_->registrationPage()));
    // The demonstration channel's singers each have a card of two pictures on the world's media server.
    std::map<std::uint32_t, std::vector<std::string>> cards;
    for (const auto& member : local.roomOptions.members) {
      for (int picture = 1; picture <= 2; ++picture) {
        const auto name = "card_" + std::to_string(member.uid) + "_" + std::to_string(picture) + ".png";
        world->chatMedia_->put(name, servicepeer::sunsetPng(160 * picture, 120));
        cards[member.uid].push_back(world->chatMedia_->url("/media/" + name));
      }
    }
    // The performers' photos for the recordings' cards, put on the media server as they are named.
    local.singerPhoto = [media = world->chatMedia_.get()](std::uint32_t uid) {
      const auto name = servicepeer::RecordingsWorld::singerPhotoName(uid);
      if (!media->get(name)) media->put(name, servicepeer::sunsetPng(120, 120));
      return media->url("/media/" + name);
    };
    // The channel's logo, which the room's face names: the one the directory's lists name.
    world->chatMedia_->put(kChannelLogoFile, directorypeer::DirectoryPeer::logoPng(servicepeer::ChannelWorld::kDemoChannel.topSid));
    local.roomOptions.logoUrl = world->chatMedia_->url(std::string("/media/") + kChannelLogoFile);
    local.roomOptions.singerCard = [cards](std::uint32_t uid) {
      const auto card = cards.find(uid);
      return card == cards.end() ? std::vector<std::string>{} : card->second;
    };
    // Feedback reports go to the world too.
    world->transferBefore_ = TransferSettings::shared();
    auto transfer = std::make_shared<TransferSettings>(*world->transferBefore_);
    transfer->feedbackHost = world->chatMedia_->hostPort();
    TransferSettings::setShared(std::move(transfer));
  }
  world->peers_ = LocalPeers::start(local);
  if (!world->peers_) return nullptr;
  auto& peer = world->peers_->service();
  // The window's world runs as long as the window: its record of received envelopes keeps the
  // latest, which is all that anyone waiting on it reads.
  peer.keepLatestReceived(kReceivedKept);
  world->guests_ = std::make_unique<servicepeer::GuestWorld>(peer);
  // The demo account's buddies, e.g. ZORVA_WORLD_BUDDIES=500 for a long list (default: the eight).
  servicepeer::BuddyListWorld::Options buddyOptions;
  buddyOptions.buddies = servicepeer::BuddyListWorld::buddiesFromText(std::getenv("ZORVA_WORLD_BUDDIES"));
  // The account's own record after a login is the one its kept profile updates made.
  buddyOptions.ownRecord = [w = world.get()](std::uint32_t uid) -> std::optional<pb::ImUserInfo> {
    return w->accounts_ ? w->accounts_->infoOf(uid) : std::nullopt;
  };
  // A buddy back from away gets what was written to him meanwhile (the chats are made just below,
  // before anyone can come back).
  // 小明 has a portrait on the world's media server (and a second one, for when he changes it).
  if (world->chatMedia_) {
    for (int version = 1; version <= 2; ++version)
      world->chatMedia_->put(portraitFile(version), servicepeer::sunsetPng(64 * version, 64 * version));
    buddyOptions.portraitOf = [url = world->chatMedia_->downloadPrefix() + portraitFile(1)](std::uint32_t uid) {
      return uid == 1001 ? url : std::string();
    };
  }
  buddyOptions.cameBack = [self = world.get()](std::uint32_t uid) {
    if (self->chats_) self->chats_->deliverSaved(uid);
  };
  world->buddies_ = std::make_unique<servicepeer::BuddyListWorld>(peer, buddyOptions);
  // An album picture the client sends joins its owner's album.
  if (world->chatMedia_)
    world->chatMedia_->setAlbumListener([buddies = world->buddies_.get()](std::uint32_t uid, std::int32_t pictureId,
                                                                          std::size_t) {
      buddies->addPicture(uid, pictureId);
    });
  world->peers_->responder().setAway([buddies = world->buddies_.get()](std::uint32_t uid) { return buddies->away(uid); });
  // Every user a client can chat with answers: the guest's three and the demo account's buddies.
  std::vector<std::uint32_t> talkers = local.buddies;
  for (const auto& person : servicepeer::BuddyListWorld::peopleOf(buddyOptions.buddies))
    if (std::find(talkers.begin(), talkers.end(), person.uid) == talkers.end()) talkers.push_back(person.uid);
  servicepeer::ChatWorld::Options chatOptions{talkers, local.buddies.front(), std::chrono::milliseconds(1500),
                                              world->chatMedia_.get(), world->peers_->worldVoiceNote(),
                                              [buddies = world->buddies_.get()](std::uint32_t uid) { return buddies->away(uid); }};
  // The demo account's buddy 张三 answers the first message with an animated picture.
  chatOptions.animationSender = 1004;
  world->chats_ = std::make_unique<servicepeer::ChatWorld>(peer, std::move(chatOptions));
  servicepeer::GroupWorld::Options groupOptions;
  // Scripted group events, e.g. ZORVA_WORLD_GROUP_EVENTS=bar@30,kick@90 (seconds after a login).
  if (const char* events = std::getenv("ZORVA_WORLD_GROUP_EVENTS"))
    groupOptions.events = servicepeer::GroupWorld::eventsFromText(events);
  world->group_ = std::make_unique<servicepeer::GroupWorld>(peer, groupOptions);
  world->accounts_ = servicepeer::AccountWorld::withDemoAccount(peer);
  world->accounts_->setLeaveBindingRequests(true);
  world->accounts_->setMediaServers(local.behaviour);
  // The world's upload server takes a form only with the account's password digest.
  if (world->chatMedia_) {
    world->chatMedia_->setUploadCheck([accounts = world->accounts_.get()](const std::string& passport,
                                                                          const std::string& digest) {
      return accounts->passwordDigestIs(passport, digest);
    });
  }
  if (!options.account.empty() && !world->accounts_->hasAccount(options.account))
    world->accounts_->addAccount(options.account, options.password, 20001);
  servicepeer::AccountScript bindingScript;
  bindingScript.onlyBindingRequests = true;
  bindingScript.answerPasswordChanges = false;  // the account world changes the account's own
  bindingScript.recordingUpload = {world->peers_->uploadUrl()};
  // A number bound to alice's account: binding it to another account asks to take it over. The
  // one-key account (below) logs in with its number, so taking that one over would lock it out.
  bindingScript.boundElsewhere = {{"13900000002", "alice"}, {"13800138000", bindingScript.passport}};
  // Bindings take the world's one SMS code, and a number gets at most two codes in three minutes.
  bindingScript.code = servicepeer::AccountWorld::kVerifyCode;
  bindingScript.codesPerWindow = 2;
  world->bindings_ = std::make_unique<servicepeer::BindingWorld>(peer, bindingScript);
  // The account a one-key registration's query hands out signs in, as the service's does.
  if (!world->accounts_->hasAccount(bindingScript.passport))
    world->accounts_->addAccount(bindingScript.passport, bindingScript.password, 20002);
  // The buddies an account makes are kept in its buddy list for its later logins.
  servicepeer::FriendsWorld::Options friendOptions;
  friendOptions.befriended = [buddies = world->buddies_.get()](std::uint32_t account,
                                                               const servicepeer::FriendsWorld::User& user) {
    buddies->addBuddy(account, {user.uid, user.nickname, user.signature, 0, false});
  };
  world->friends_ = std::make_unique<servicepeer::FriendsWorld>(peer, std::move(friendOptions));
  PhoneBook::setProcessAddressBook(servicepeer::FriendsWorld::addressBook());
  // The demo account's own channels; every other account and a guest have none.
  world->channelLists_ = std::make_unique<servicepeer::ChannelListsWorld>(
      peer, std::map<std::uint32_t, servicepeer::ChannelListsWorld::Lists>{
                {servicepeer::ChannelListsWorld::kDemoUid, servicepeer::ChannelListsWorld::demoAccountLists()}});
  world->statistics_ = std::make_unique<servicepeer::StatisticsWorld>(peer);
  return world;
}

}  // namespace zorva::localpeers
