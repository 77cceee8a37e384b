#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tools/directorypeer/DirectoryPeer.h"
#include "tools/mediapeer/PeerServer.h"
#include "tools/mediapeer/PeerSpeech.h"
#include "tools/recordingfiles/RecordingFileServer.h"
#include "tools/servicepeer/BasketballWorld.h"
#include "tools/servicepeer/BuddyResponder.h"
#include "tools/servicepeer/CallWorld.h"
#include "tools/servicepeer/ChannelWorld.h"
#include "tools/servicepeer/RecordingsWorld.h"
#include "tools/servicepeer/RoomWorld.h"
#include "tools/servicepeer/ServicePeer.h"
#include "tools/uploadpeer/UploadPeer.h"

namespace zorva::localpeers {

// The local service peer (with its buddies, channels and calls) and the local media proxy peer on
// ephemeral loopback ports; the service's channel-join and call answers name the media peer.
// Everything stops when the object goes.
class LocalPeers {
 public:
  struct Options {
    std::vector<std::uint32_t> buddies{1001, 1002, 1003};
    std::vector<servicepeer::ChannelWorld::Channel> channels{servicepeer::ChannelWorld::kDemoChannel};
    bool acceptCalls = true;
    // The world's users answer calls themselves (ring, answer, hang up later) instead of at once;
    // once a call is taken they speak the speech file into its media channel through the media peer
    // (unless the options bring a voice of their own).
    std::optional<servicepeer::CallWorld::Options> callWorld;
    // How the service peer answers what no watcher answers (e.g. account logins left to a world).
    servicepeer::PeerBehaviour behaviour;
    // The demonstration channel's room: its simulated members speak the speech file (16-bit mono
    // at 22050 Hz; empty: the shipped one) through the media peer.
    bool room = false;
    servicepeer::RoomWorld::Options roomOptions;
    std::string speechFile;
    // Where the performers' photos for the recordings' cards are served (none: no photos named).
    servicepeer::RecordingsWorld::PhotoOf singerPhoto;
    // Where the recordings upload service keeps what it received; a temporary folder when empty.
    std::filesystem::path uploadFolder;
    // The channel directory on loopback HTTP; its channels join the channel world. It takes the
    // port written in directoryPortFile by its last run when that is free.
    bool directory = true;
    std::filesystem::path directoryPortFile;
  };

  // Both peers listening, or none when a port could not be had.
  static std::unique_ptr<LocalPeers> start(Options options);
  static std::unique_ptr<LocalPeers> start() { return start(Options{}); }
  ~LocalPeers();
  LocalPeers(const LocalPeers&) = delete;
  LocalPeers& operator=(const LocalPeers&) = delete;

  // The service peer's address and port, for the client's server settings.
  static constexpr const char* kAddress = "127.0.0.1";
  std::uint16_t servicePort() const { return servicePort_; }
  // The media peer as the service's answers name it.
  const servicepeer::MediaProxy& mediaProxy() const { return proxy_; }

  // Voice datagrams the media peer has received from the clients of a member so far.
  int voicePacketsFrom(std::uint32_t uid);

  servicepeer::ServicePeer& service() { return *service_; }
  mediapeer::PeerServer& media() { return *media_; }
  servicepeer::ChannelWorld& channels() { return *channels_; }
  // The IM login, the buddy list of the login and the delivery of each buddy message.
  servicepeer::BuddyResponder& responder() { return *buddies_; }
  servicepeer::BasketballWorld& basketball() { return *basketball_; }
  servicepeer::RecordingsWorld& recordings() { return *recordings_; }
  servicepeer::RoomWorld* room() { return room_.get(); }
  recordingfiles::RecordingFileServer& recordingFiles() { return *recordingFiles_; }
  // The speech file as a voice note of the world's users (a whole ".aud" file; empty when the
  // speech cannot be read).
  std::string worldVoiceNote() { return speech().voice_note(); }
  // The recordings upload service on loopback HTTP, and the address its uploads go to.
  uploadpeer::UploadPeer& uploads() { return *uploads_; }
  std::string uploadUrl() const { return uploads_->url(); }
  // The channel directory's base address; empty when it does not run.
  std::string directoryUrl() const { return directory_ ? directory_->url() : std::string(); }
  directorypeer::DirectoryPeer* directory() { return directory_.get(); }
  // The people who sit in the top channel of a directory channel with no world of its own (all but
  // the demonstration channel): a crowd of simulated listeners, two more than the directory's list,
  // drawn up a while ago, says. The room lists them and counts them, so the directory's row (once the
  // service's count redraws it), the sub-channel list and the member list tell the same number.
  static std::vector<servicepeer::RoomWorld::Member> crowdOf(const directorypeer::DirectoryPeer::Channel& listed);
  static constexpr std::uint32_t kCameSinceTheList = 2;

 private:
  LocalPeers() = default;
  void startRoom(servicepeer::RoomWorld::Options room);
  void startListedRooms();
  // The world's users heard through the media peer, speaking the speech file (empty when it
  // cannot be read: they stay silent).
  servicepeer::WorldVoice worldVoice();
  // The speech file encoded once, on first use.
  const mediapeer::PeerSpeech& speech();
  // A member saying a packet of the given speech into a sub-channel through the media peer.
  decltype(servicepeer::WorldVoice::speak) speakerOf(std::weak_ptr<mediapeer::PeerSpeech> speech);

  // Declared in the order they start; they stop in reverse, the watchers before the peers.
  std::unique_ptr<mediapeer::PeerServer> media_;
  std::unique_ptr<servicepeer::ServicePeer> service_;
  std::unique_ptr<servicepeer::BuddyResponder> buddies_;
  std::unique_ptr<servicepeer::ChannelWorld> channels_;
  std::unique_ptr<servicepeer::BasketballWorld> basketball_;  // a game, the fans' club, the game list
  std::unique_ptr<servicepeer::RecordingsWorld> recordings_;
  std::string speechFile_;  // empty: the shipped one
  std::shared_ptr<mediapeer::PeerSpeech> speech_;
  std::shared_ptr<mediapeer::PeerSpeech> wideSpeech_;  // AMR-WB: the room's when its codec is that
  std::unique_ptr<servicepeer::RoomWorld> room_;
  std::unique_ptr<recordingfiles::RecordingFileServer> recordingFiles_;
  std::unique_ptr<servicepeer::CallWorld> calls_;
  std::filesystem::path temporaryUploads_;
  std::unique_ptr<uploadpeer::UploadPeer> uploads_;
  std::unique_ptr<directorypeer::DirectoryPeer> directory_;
  // The rooms of the directory's channels that have no world of their own.
  std::vector<std::unique_ptr<servicepeer::RoomWorld>> listedRooms_;
  std::uint16_t servicePort_ = 0;
  servicepeer::MediaProxy proxy_;
};

}  // namespace zorva::localpeers
