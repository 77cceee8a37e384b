#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
}

namespace zorva::servicepeer {

// The embedded world's picture and voice-note server on 127.0.0.1 and an ephemeral port: it takes
// the client's chat uploads (a multipart form whose file part names the file) and serves every file
// it holds by its name, under "/get/<any address ending in the name>" (the client's download
// prefix), "/media/<name>" (the world's own files) and "/m/<folders>/<name>" (the files the update
// host serves), and album pictures under "/get_pic.php". Files are kept in memory. It is also the world's feedback host: it takes the
// feedback reports ("/post.action", a multipart form of text fields and an optional log file).
class ChatMediaServer {
 public:
  // Listening, or null when no port could be had.
  static std::unique_ptr<ChatMediaServer> start();
  ~ChatMediaServer();
  ChatMediaServer(const ChatMediaServer&) = delete;
  ChatMediaServer& operator=(const ChatMediaServer&) = delete;

  // "http://127.0.0.1:<port><path>"
  std::string url(const std::string& path) const;
  // The client's upload proxy and download prefix, as the login answers name them.
  std::string uploadUrl() const { return url("/upload"); }
  // The registration page of the world's account web host.
  static constexpr const char* kRegistrationPath = "/m_register.do";
  std::string registrationPage() const { return url(kRegistrationPath); }
  // How many times the registration page was asked for.
  int registrationPageLoads() const;
  std::string downloadPrefix() const { return url("/get/"); }
  // The album pictures' download base: any owner's picture, "small" or "full", is a sunset.
  std::string pictureDownloadBase() const { return url("/get_pic.php"); }
  // The album pictures' upload base; a portrait goes to "/upload_portrait.php" of its host, which
  // keeps it for download and answers its address as JSON ("original").
  std::string pictureUploadBase() const { return url("/put_pic.php"); }
  // An album picture the client sent to "/put_pic.php" (a form with "uid", "picid" — none for the
  // portrait's id 1 — and the picture as "orig" or "full"): kept, served from then on by
  // "/get_pic.php" for that owner and id, and told to the listener (owner, picture id, bytes), on
  // the server's thread (the listener must not call back into this server).
  void setAlbumListener(std::function<void(std::uint32_t uid, std::int32_t pictureId, std::size_t bytes)> listener);
  // While held, an album picture sent waits before it is kept and answered (what a slow store does);
  // releasing lets the waiting ones through.
  void holdAlbumUploads();
  void releaseAlbumUploads();
  // While held, a download of the named kept file waits before it is answered (a slow media host);
  // releasing lets every waiting one through. waitingDownloads counts those waiting now.
  void holdDownloadsOf(const std::string& name);
  void releaseDownloads();
  int waitingDownloads(const std::string& name) const;
  // The stored album picture of an owner, if one was sent.
  std::optional<std::string> albumPicture(std::uint32_t uid, std::int32_t pictureId) const;
  // The ids of the album pictures an owner sent, in ascending order.
  std::vector<std::int32_t> albumPictureIds(std::uint32_t uid) const;

  void put(const std::string& name, std::string bytes);
  std::optional<std::string> get(const std::string& name) const;
  // How many times a kept file was downloaded, by its name.
  int downloads(const std::string& name) const;
  // The first file uploaded whose name ends in the suffix (".aud", ".jpg").
  std::optional<std::string> firstUploadEndingWith(const std::string& suffix) const;

  // The account check of the upload forms ("/upload", "/upload_portrait.php", "/put_pic.php"), as the service's
  // upload servers make it: the form's "passport" and its "password" part, which carries the
  // digest the login sends (never the password). A form the check refuses is answered 403 and
  // kept nowhere. Without a check every form is taken.
  using UploadCheck = std::function<bool(const std::string& passport, const std::string& passwordDigest)>;
  void setUploadCheck(UploadCheck check);
  // How many upload forms the check refused.
  int refusedUploads() const;

  // "127.0.0.1:<port>", the feedback host.
  std::string hostPort() const;
  // One feedback report as received: its text fields by name, and whether a log came with it.
  struct Feedback {
    std::map<std::string, std::string> fields;
    bool withLog = false;
  };
  std::vector<Feedback> feedbacks() const;

 private:
  ChatMediaServer();
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::vector<std::string> uploads_;
  std::map<std::string, int> downloads_;
  std::vector<Feedback> feedbacks_;
  std::map<std::pair<std::uint32_t, std::int32_t>, std::string> album_;  // by owner and picture id
  std::function<void(std::uint32_t, std::int32_t, std::size_t)> albumListener_;
  mutable std::mutex gateMutex_;
  std::condition_variable gateOpened_;
  bool albumHeld_ = false;
  std::set<std::string> heldDownloads_;       // under gateMutex_
  std::map<std::string, int> waitingDownloads_;  // under gateMutex_
  UploadCheck uploadCheck_;
  int refusedUploads_ = 0;
  // Whether the form passes the upload check (counted when it does not).
  bool formAllowed(const httplib::Request& request);
  bool accountAllowed(const std::string& passport, const std::string& passwordDigest);
};

// A small PNG of a sunset over water (width × height), for the world's picture message.
std::string sunsetPng(int width, int height);
// An animated GIF of width × height that shows each colour (0xRRGGBB, at most four) in turn over
// the whole picture, for `delay` hundredths of a second each, and loops for ever.
std::string blinkingGif(int width, int height, const std::vector<std::uint32_t>& colours, int delay);

}  // namespace zorva::servicepeer
