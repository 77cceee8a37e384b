#include "tools/localpeers/LocalPeers.h"

#include <algorithm>

#include <unistd.h>

#include <atomic>
#include <iterator>
#include <string>

#include <httplib.h>

#include "platform/Files.h"

namespace zorva::localpeers {

std::unique_ptr<LocalPeers> LocalPeers::start(Options options) {
  std::unique_ptr<LocalPeers> peers(new LocalPeers());
  peers->media_ = std::make_unique<mediapeer::PeerServer>();
  auto& media = *peers->media_;
  if (media.tcp_port() == 0 || media.udp_port(0) == 0 || media.udp_port(1) == 0) return nullptr;
  peers->proxy_ = {kAddress, {media.tcp_port()}, {media.udp_port(0), media.udp_port(1)}};

  peers->speechFile_ = options.speechFile;
  peers->service_ = std::make_unique<servicepeer::ServicePeer>();
  peers->servicePort_ = peers->service_->listen(kAddress, 0, options.behaviour);
  if (peers->servicePort_ == 0) return nullptr;
  peers->buddies_ = std::make_unique<servicepeer::BuddyResponder>(*peers->service_, std::move(options.buddies));
  servicepeer::ChannelWorld::Options world;
  world.proxies = {peers->proxy_};
  world.channels = std::move(options.channels);
  if (options.directory) {
    for (const auto& listed : directorypeer::DirectoryPeer::channels()) {
      const bool known = std::any_of(world.channels.begin(), world.channels.end(),
                                     [&](const auto& channel) { return channel.topSid == listed.sid; });
      // The channel world answers its joins; its room (startListedRooms) counts who is in it.
      if (!known) world.channels.push_back({listed.sid, listed.asid});
    }
  }
  world.acceptCalls = options.acceptCalls && !options.callWorld;
  // The counts come a moment after the question, as from a service across the country: the list
  // that asked has been drawn and shows them only by redrawing its rows on the answer.
  world.countAnswerDelay = std::chrono::milliseconds(800);
  for (const auto& channel : {servicepeer::BasketballWorld::kGameChannel, servicepeer::BasketballWorld::kClubChannel,
                              servicepeer::ChannelWorld::kWaitingChannel})
    world.channels.push_back(channel);
  peers->channels_ = std::make_unique<servicepeer::ChannelWorld>(peers->service_.get(), std::move(world));
  peers->basketball_ = std::make_unique<servicepeer::BasketballWorld>(*peers->service_);
  if (options.callWorld) {
    if (!options.callWorld->voice.speak && !options.callWorld->voice.signal)
      options.callWorld->voice = peers->worldVoice();
    peers->calls_ = std::make_unique<servicepeer::CallWorld>(*peers->service_, *peers->channels_, *options.callWorld);
  }
  peers->recordings_ = std::make_unique<servicepeer::RecordingsWorld>(*peers->service_, std::move(options.singerPhoto));
  std::vector<recordingfiles::RecordingFileServer::File> files;
  for (const auto& r : servicepeer::RecordingsWorld::initialRecordings()) {
    if (r.id == servicepeer::RecordingsWorld::kLostRecording) continue;
    files.push_back({servicepeer::RecordingsWorld::audioPath(r.id), static_cast<double>(r.duration)});
  }
  const std::filesystem::path speech = options.speechFile.empty()
                                           ? AppFolders::shared().resources() / "codecs" / "speech_22050.raw"
                                           : std::filesystem::path(options.speechFile);
  peers->recordingFiles_ = recordingfiles::RecordingFileServer::start(std::move(files), speech, peers->service_.get());
  if (!peers->recordingFiles_) return nullptr;
  if (options.uploadFolder.empty()) {
    peers->temporaryUploads_ = std::filesystem::temp_directory_path() /
                               ("zorva-uploads-" + std::to_string(::getpid()) + "-" + std::to_string(peers->servicePort_));
    options.uploadFolder = peers->temporaryUploads_;
  }
  peers->uploads_ = std::make_unique<uploadpeer::UploadPeer>(options.uploadFolder);
  if (peers->uploads_->start() == 0) return nullptr;
  peers->recordingFiles_->setUploadAddress(peers->uploads_->url());
  if (options.room) {
    if (options.roomOptions.codec == servicepeer::RoomWorld::Codec::amrWb) {
      peers->wideSpeech_ = std::make_shared<mediapeer::PeerSpeech>(speech.string(), mediapeer::PeerSpeech::Codec::amrWb);
      if (!peers->wideSpeech_->empty()) options.roomOptions.speak = peers->speakerOf(peers->wideSpeech_);
    } else {
      options.roomOptions.speak = peers->worldVoice().speak;
    }
    peers->startRoom(std::move(options.roomOptions));
  }
  if (options.directory) {
    peers->directory_ = std::make_unique<directorypeer::DirectoryPeer>();
    auto* basketball = peers->basketball_.get();
    peers->directory_->addPages([basketball](httplib::Server& server) { basketball->installPages(server); });
    if (peers->directory_->start(options.directoryPortFile) == 0) return nullptr;
    peers->startListedRooms();
  }
  return peers;
}

const mediapeer::PeerSpeech& LocalPeers::speech() {
  if (!speech_) {
    speech_ = std::make_shared<mediapeer::PeerSpeech>(
        speechFile_.empty() ? (AppFolders::shared().resources() / "codecs" / "speech_22050.raw").string() : speechFile_);
  }
  return *speech_;
}

decltype(servicepeer::WorldVoice::speak) LocalPeers::speakerOf(std::weak_ptr<mediapeer::PeerSpeech> speech) {
  auto* media = media_.get();
  return [media, speech](std::uint32_t uid, std::uint32_t ssid, std::uint32_t packet) {
    const auto s = speech.lock();
    if (!s) return;
    const mediapeer::PeerCore core;
    // A member's voice reaches only the members in its sub-channel, as the media proxy relays it.
    media->send_udp_to_sub_channel(
        ssid, core.voice_message(uid, ssid, mediapeer::PeerCore::speaker_seq(packet), s->payload_type(), s->packet(packet)));
  };
}

servicepeer::WorldVoice LocalPeers::worldVoice() {
  servicepeer::WorldVoice voice;
  if (speech().empty()) return voice;
  auto* media = media_.get();
  voice.speak = speakerOf(speech_);
  // The call's signals go to the call's channel only: a round-trip report names no sub-channel.
  auto reports = std::make_shared<std::atomic<std::uint32_t>>(0);
  voice.signal = [media, reports](std::uint32_t uid, std::uint32_t ssid, servicepeer::WorldVoice::Signal signal) {
    const mediapeer::PeerCore core;
    switch (signal) {
      case servicepeer::WorldVoice::Signal::present:
        media->send_udp_to_channel(ssid, core.call_message(uid, ssid, 4, 0));
        break;
      case servicepeer::WorldVoice::Signal::accepted:
        media->send_udp_to_channel(ssid, core.call_message(uid, ssid, 2, 0));
        break;
      case servicepeer::WorldVoice::Signal::roundTrip:
        media->send_udp_to_channel(ssid, core.rtt_report(uid, ssid, (*reports)++, servicepeer::WorldVoice::kRoundTripMs));
        break;
    }
  };
  return voice;
}

// The room's members speak and write through the media peer, to every client of the channel.
void LocalPeers::startRoom(servicepeer::RoomWorld::Options room) {
  auto* media = media_.get();
  room.write = [media](std::uint32_t uid, std::uint32_t ssid, const std::string& text) {
    media->send_tcp(mediapeer::chat_text_message(uid, ssid, text, 0));
  };
  // A renewal of the channel's media servers names the media peer, as the join's answer does.
  if (room.mediaServers.empty()) {
    if (auto server = servicepeer::ChannelWorld::serverInfo(proxy_)) room.mediaServers.push_back(std::move(*server));
  }
  room_ = std::make_unique<servicepeer::RoomWorld>(*service_, std::move(room));
}

std::vector<servicepeer::RoomWorld::Member> LocalPeers::crowdOf(const directorypeer::DirectoryPeer::Channel& listed) {
  // Names made of a first and a second character, none a name the world's other people go by; a
  // crowd larger than the pairs gives the later ones a number.
  static const char* const kFirst[] = {"小", "阿", "老", "大"};
  static const char* const kSecond[] = {"峰", "琳", "涛", "静", "宇", "欣", "磊", "婷", "浩", "萌", "飞", "舟", "岚"};
  constexpr std::uint32_t kPairs = std::size(kFirst) * std::size(kSecond);
  std::vector<servicepeer::RoomWorld::Member> crowd;
  const auto people = listed.users + kCameSinceTheList;
  for (std::uint32_t n = 0; n < people; ++n) {
    // Numbers of their own, apart from every account and user of the world: the channel's id, then
    // the seat.
    const auto uid = listed.sid * 100 + n + 1;
    auto nickname = std::string(kFirst[(n / std::size(kSecond)) % std::size(kFirst)]) + kSecond[n % std::size(kSecond)];
    if (n >= kPairs) nickname += std::to_string(n / kPairs + 1);
    crowd.push_back({uid, std::move(nickname)});
  }
  return crowd;
}

// Every channel the directory lists is served: one with no world of its own gets a room with its
// name, mode and sub-channel, and its crowd (crowdOf) in the top channel. The room answers the
// count question: the people its member lists hold, the same number the directory's row shows once
// the answer comes (a moment after the question, as from a service across the country: the list
// that asked has been drawn and shows it only by redrawing its rows). The room names the
// directory's logo.
void LocalPeers::startListedRooms() {
  for (const auto& listed : directorypeer::DirectoryPeer::channels()) {
    if (listed.subSid == 0) continue;
    servicepeer::RoomWorld::Options room;
    room.topSid = listed.sid;
    room.asid = listed.asid;
    room.title = listed.nick;
    room.queue = listed.queue;
    room.subs = {{listed.subSid, listed.subName, false, ""}};
    room.members = {};
    room.listeners = crowdOf(listed);
    room.countsOnline = true;
    room.countAnswerDelay = std::chrono::milliseconds(800);
    room.answersUnseated = false;  // the main room answers for people who sit nowhere
    room.logoUrl = directory_->url() + directorypeer::DirectoryPeer::logoPath(listed.sid);
    listedRooms_.push_back(std::make_unique<servicepeer::RoomWorld>(*service_, std::move(room)));
  }
}

LocalPeers::~LocalPeers() {
  directory_.reset();
  uploads_.reset();
  if (!temporaryUploads_.empty()) {
    std::error_code error;
    std::filesystem::remove_all(temporaryUploads_, error);
  }
}

int LocalPeers::voicePacketsFrom(std::uint32_t uid) {
  int n = 0;
  media_->inspect([&](const mediapeer::PeerServer::State& s) {
    for (const auto& [client, count] : s.voice_datagrams)
      if (s.core.client_uid(client) == uid) n += static_cast<int>(count);
  });
  return n;
}

}  // namespace zorva::localpeers
