#include "tools/localpeers/LocalPeers.h"

#include <unistd.h>

#include "media/protocol/Messages.h"

namespace zorva::localpeers {

std::unique_ptr<LocalPeers> LocalPeers::start(Options options) {
  std::unique_ptr<LocalPeers> peers(new LocalPeers());
  peers->media_ = std::make_unique<mediapeer::PeerServer>();
  auto& media = *peers->media_;
  if (media.tcp_port() == 0 || media.udp_port(0) == 0 || media.udp_port(1) == 0) return nullptr;
  peers->proxy_ = {kAddress, {media.tcp_port()}, {media.udp_port(0), media.udp_port(1)}};

  peers->service_ = std::make_unique<servicepeer::ServicePeer>();
  peers->servicePort_ = peers->service_->listen(kAddress, 0, options.behaviour);
  if (peers->servicePort_ == 0) return nullptr;
  peers->buddies_ = std::make_unique<servicepeer::BuddyResponder>(*peers->service_, std::move(options.buddies));
  servicepeer::ChannelWorld::Options world;
  world.proxies = {peers->proxy_};
  world.channels = std::move(options.channels);
  world.acceptCalls = options.acceptCalls;
  peers->channels_ = std::make_unique<servicepeer::ChannelWorld>(peers->service_.get(), std::move(world));
  peers->recordings_ = std::make_unique<servicepeer::RecordingsWorld>(*peers->service_);
  if (options.uploadFolder.empty()) {
    peers->temporaryUploads_ = std::filesystem::temp_directory_path() /
                               ("zorva-uploads-" + std::to_string(::getpid()) + "-" + std::to_string(peers->servicePort_));
    options.uploadFolder = peers->temporaryUploads_;
  }
  peers->uploads_ = std::make_unique<uploadpeer::UploadPeer>(options.uploadFolder);
  if (peers->uploads_->start() == 0) return nullptr;
  return peers;
}

LocalPeers::~LocalPeers() {
  uploads_.reset();
  if (!temporaryUploads_.empty()) {
    std::error_code error;
    std::filesystem::remove_all(temporaryUploads_, error);
  }
}

int LocalPeers::voicePacketsFrom(std::uint32_t uid) {
  int n = 0;
  media_->inspect([&](const mediapeer::PeerServer::State& s) {
    for (const auto& seen : s.seen)
      n += seen.datagram && seen.number == media::kMsgQualityVoice && s.core.client_uid(seen.client) == uid ? 1 : 0;
  });
  return n;
}

}  // namespace zorva::localpeers
