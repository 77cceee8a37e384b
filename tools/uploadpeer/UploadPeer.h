#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace zorva::uploadpeer {

// The recordings upload service of the embedded world. A recording comes in as multipart POSTs of
// its chunks (form field "block": the chunk index, file field "file1": the bytes, file name = the
// recording's name), each answered "block:<index>"; "?o=c&f=<name>" answers "progress:<next index>"
// or "progress:done" once saved, and "?o=s&f=<name>" joins the chunks received from 0 on into one
// file and answers "recpath:/recordings/<id>.rec". Everything is kept in a folder, so that a
// client cut off in the middle of an upload can go on after a restart of both.
class UploadPeer {
 public:
  static constexpr std::size_t kMaxChunkBytes = 1u << 20;
  static constexpr std::int64_t kMaxChunks = 1 << 20;
  static constexpr const char* kPath = "/upload";

  enum class Kind { kChunk, kProgress, kSave };
  struct Call {
    Kind kind;
    std::string name;
    std::int64_t block = -1;  // chunks only
  };
  struct Reply {
    int status = 200;
    std::string body;
  };
  // Answers a call instead of the service (tests: failures, foreign answers); nothing lets it through.
  using Override = std::function<std::optional<Reply>(const Call&)>;

  // Keeps its files in the folder (created).
  explicit UploadPeer(std::filesystem::path folder);
  ~UploadPeer();
  UploadPeer(const UploadPeer&) = delete;
  UploadPeer& operator=(const UploadPeer&) = delete;

  // Serves kPath on a server of the caller.
  void install(httplib::Server& server);
  // Serves on a server of its own on 127.0.0.1: on the port of its last run when that is free, else
  // on any; 0 when it cannot listen.
  std::uint16_t start();
  // "http://127.0.0.1:<port>/upload" of its own server.
  std::string url() const;

  void setOverride(Override override);
  // The bytes of a saved recording by the address its save answered.
  std::optional<std::string> savedRecording(const std::string& recpath) const;
  // The chunk indexes received for the name, in order.
  std::vector<std::int64_t> chunksOf(const std::string& name) const;
  std::size_t callCount(Kind kind) const;

  Reply handle(const Call& call, const std::string& bytes);

 private:
  std::filesystem::path partsOf(const std::string& name) const;
  std::int64_t nextMissing(const std::filesystem::path& parts) const;

  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  Override override_;
  std::map<Kind, std::size_t> calls_;
  std::unique_ptr<httplib::Server> own_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

}  // namespace zorva::uploadpeer
