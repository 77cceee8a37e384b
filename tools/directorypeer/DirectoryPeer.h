#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace zorva::directorypeer {

// The channel directory of the embedded world on loopback HTTP: the five category lists
// ("/commend_channel/recommendcell.php?cid=N", JSON, with Last-Modified and 304 for a matching
// If-Modified-Since), the recommended channels ("/recommendcell1") and the second list
// ("/recommendcell2"). Bodies are gzip- or
// deflate-compressed when the client accepts it. The channels are ones the embedded service knows,
// the demonstration channel among them, each with its logo on the same host ("/logo/<sid>.png", a
// picture the peer draws). The same host publishes the service's sensitive-word list
// ("/HighKWordlist.txt": Base64 of the UTF-16 list, one word a CR LF line, with Last-Modified).
class DirectoryPeer {
 public:
  struct Channel {
    std::uint32_t sid;
    std::uint32_t asid;
    std::string nick;
    std::uint32_t users;
    // The room the service keeps for it: its mode (the microphone queue, else anyone speaks) and
    // its one sub-channel. The demonstration channel's room is a world of its own (no sub-channel
    // named here).
    bool queue = true;
    std::uint32_t subSid = 0;
    std::string subName;
  };
  // The channels the lists name, for the service peer's channel world.
  static const std::vector<Channel>& channels();
  // The list of a category id as JSON text (the category of cid 4 is one object, not a list); each
  // channel's "logoUrl" names its logo on `host` ("http://127.0.0.1:<port>").
  static std::string categoryJson(int cid, const std::string& host);
  static std::string recommendJson(const std::string& host);
  static std::string amusementJson(const std::string& host);
  // A listed channel's logo: a PNG of kLogoSide pixels square, a rounded tile in a tone of the
  // channel's own with a white microphone or pair of notes; empty for a channel not listed.
  static std::string logoPng(std::uint32_t sid);
  static std::string logoPath(std::uint32_t sid) { return "/logo/" + std::to_string(sid) + ".png"; }
  static constexpr int kLogoSide = 80;
  // The words of the sensitive-word list (UTF-8), and the list as it is published.
  static const std::vector<std::string>& sensitiveWords();
  static std::string wordListBody();
  static constexpr const char* kWordListPath = "/HighKWordlist.txt";
  // gzip (RFC 1952) of the bytes.
  static std::string gzip(const std::string& bytes);

  DirectoryPeer();
  ~DirectoryPeer();
  DirectoryPeer(const DirectoryPeer&) = delete;
  DirectoryPeer& operator=(const DirectoryPeer&) = delete;

  // Serves on a server of the caller.
  void install(httplib::Server& server);
  // Pages of other worlds served beside the lists (added before start).
  void addPages(std::function<void(httplib::Server&)> pages) { pages_.push_back(std::move(pages)); }
  // Serves on its own server on 127.0.0.1: on the port written in portFile by its last run when that
  // is free (so the client's stored stamps, keyed by address, hold across runs), else on any; 0
  // when it cannot listen.
  std::uint16_t start(const std::filesystem::path& portFile = {});
  // "http://127.0.0.1:<port>"
  std::string url() const;
  // The lists change (a new Last-Modified stamp).
  void bumpVersion();
  int fullAnswers() const { return full_; }
  int notModified() const { return notModified_; }

 private:
  std::string stamp() const;

  mutable std::mutex mutex_;
  int version_ = 0;
  std::atomic<int> full_{0}, notModified_{0};
  std::vector<std::function<void(httplib::Server&)>> pages_;
  std::unique_ptr<httplib::Server> own_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

}  // namespace zorva::directorypeer
