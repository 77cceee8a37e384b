#include "tools/recordingfiles/RecordingFileServer.h"

#include <httplib.h>

#include <atomic>

#include "protocol/envelope/ZProto.pb.h"
#include "tools/recordingfiles/SpeechFiles.h"

namespace zorva::recordingfiles {

std::unique_ptr<RecordingFileServer> RecordingFileServer::start(std::vector<File> files, std::filesystem::path speechFile,
                                                                servicepeer::ServicePeer* peer) {
  std::unique_ptr<RecordingFileServer> s(new RecordingFileServer());
  for (const File& f : files) s->seconds_[f.path] = f.seconds;
  s->speechFile_ = std::move(speechFile);
  s->server_ = std::make_unique<httplib::Server>();
  RecordingFileServer* self = s.get();
  s->server_->Get(R"(/.*)", [self](const httplib::Request& request, httplib::Response& response) {
    const auto bytes = self->fileBytes(request.path);
    if (bytes.empty()) {
      response.status = 404;
      return;
    }
    response.set_content(std::string(bytes.begin(), bytes.end()), "audio/mp4");
  });
  s->port_ = s->server_->bind_to_any_port("127.0.0.1");
  if (s->port_ <= 0) return nullptr;
  auto listening = std::make_shared<std::atomic<bool>>(true);
  s->thread_ = std::thread([self, listening] {
    self->server_->listen_after_bind();
    *listening = false;
  });
  while (!s->server_->is_running() && *listening) std::this_thread::yield();
  if (!*listening) return nullptr;
  if (peer) {
    s->handlers_ = std::make_unique<servicepeer::PeerHandlers>(*peer);
    s->handlers_->on(pb::ZProto_TypeClientConfigReq, [self](const pb::ZProto& request, servicepeer::SessionId from) {
      const auto& asked = request.clientconfigreq();
      if (!asked.recordingdownload() && !asked.recordingupload()) return;
      pb::ZProto reply;
      reply.set_uri(pb::ZProto_TypeClientConfigAck);
      auto* ack = reply.mutable_clientconfigack();
      if (asked.recordingdownload()) ack->add_recordingdownload(self->address());
      if (const std::string upload = self->uploadAddress(); asked.recordingupload() && !upload.empty())
        ack->add_recordingupload(upload);
      self->handlers_->send(from, reply);
    });
  }
  return s;
}

RecordingFileServer::~RecordingFileServer() {
  // The answers read handlers_: stop them while it still points at the handlers.
  if (handlers_) handlers_->close();
  handlers_.reset();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string RecordingFileServer::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

void RecordingFileServer::setUploadAddress(std::string url) {
  std::lock_guard guard(lock_);
  uploadAddress_ = std::move(url);
}

std::string RecordingFileServer::uploadAddress() {
  std::lock_guard guard(lock_);
  return uploadAddress_;
}

std::vector<std::uint8_t> RecordingFileServer::fileBytes(const std::string& path) {
  const auto wanted = seconds_.find(path);
  if (wanted == seconds_.end()) return {};
  std::lock_guard lock(lock_);
  auto& made = made_[path];
  if (!made) {
    const auto speech = speech22050(speechFile_, wanted->second);
    if (speech.empty()) return {};  // no speech to make it from: not served
    auto file = encodeSpeech(Container::MP4FastStart, speech);
    made = std::make_shared<const std::vector<std::uint8_t>>(std::move(file.bytes));
  }
  return *made;
}

}  // namespace zorva::recordingfiles
