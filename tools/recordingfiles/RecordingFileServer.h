#pragma once
// The embedded world's recordings download service: a loopback HTTP server serving the world's
// recordings as ".m4a" files (AAC-LC made from the committed speech the first time each is asked
// for), and, beside the local service peer, the answer that names it as the recordings download
// address and the world's upload service as the upload address (the client configuration asked
// after a login).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/servicepeer/PeerHandlers.h"

namespace httplib {
class Server;
}

namespace zorva::recordingfiles {

class RecordingFileServer {
 public:
  struct File {
    std::string path;  // "/rec/1001.m4a"
    double seconds;
  };

  // Listening on 127.0.0.1 and an ephemeral port, or nothing when no port could be had. With a
  // peer, its client-configuration answers name this server; `speechFile` is the raw speech.
  static std::unique_ptr<RecordingFileServer> start(std::vector<File> files, std::filesystem::path speechFile,
                                                    servicepeer::ServicePeer* peer);
  ~RecordingFileServer();
  RecordingFileServer(const RecordingFileServer&) = delete;
  RecordingFileServer& operator=(const RecordingFileServer&) = delete;

  // "http://127.0.0.1:<port>": the download address recording paths are appended to.
  std::string address() const;
  // The recordings upload address the configuration answers name beside the download address.
  void setUploadAddress(std::string url);
  std::string uploadAddress();
  // The bytes served for a path (made on first use); empty for a path that is not served.
  std::vector<std::uint8_t> fileBytes(const std::string& path);

 private:
  RecordingFileServer() = default;

  std::map<std::string, double> seconds_;
  std::filesystem::path speechFile_;
  std::mutex lock_;  // the files made so far and the upload address
  std::string uploadAddress_;
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> made_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::unique_ptr<servicepeer::PeerHandlers> handlers_;
};

}  // namespace zorva::recordingfiles
