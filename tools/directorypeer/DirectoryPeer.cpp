#include "tools/directorypeer/DirectoryPeer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Text.h"

namespace zorva::directorypeer {
namespace {

// Which categories list which channels (by index into channels()).
const std::map<int, std::vector<std::size_t>>& categories() {
  static const std::map<int, std::vector<std::size_t>> lists{
      {1, {0, 1, 2}}, {4, {3}}, {3, {4, 0}}, {7, {5, 1}}, {8, {6}},
  };
  return lists;
}

std::string escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// One channel object; odd-numbered channels carry their ids as strings, as the service does too.
std::string channelJson(std::size_t index) {
  const auto& c = DirectoryPeer::channels().at(index);
  std::ostringstream out;
  const bool text = index % 2 == 1;
  out << "{\"sid\":" << (text ? "\"" : "") << c.sid << (text ? "\"" : "") << ",\"nick\":\"" << escape(c.nick)
      << "\",\"logoUrl\":null,\"asid\":" << c.asid << ",\"users\":" << (text ? "\"" : "") << c.users
      << (text ? "\"" : "") << "}";
  return out.str();
}

std::string deflateWith(const std::string& bytes, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// UTF-16LE bytes of a UTF-8 text.
void appendUtf16(std::string& out, const std::string& utf8) {
  for (const char16_t unit : text::toUtf16(utf8)) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
}

}  // namespace

const std::vector<std::string>& DirectoryPeer::sensitiveWords() {
  static const std::vector<std::string> words{"赌博", "代开发票", "办证"};
  return words;
}

std::string DirectoryPeer::wordListBody() {
  std::string list = "\xFF\xFE";
  for (const auto& word : sensitiveWords()) {
    appendUtf16(list, word);
    appendUtf16(list, "\r\n");
  }
  std::string encoded(4 * ((list.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                     reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
  encoded.resize(static_cast<std::size_t>(length));
  return encoded;
}

const std::vector<DirectoryPeer::Channel>& DirectoryPeer::channels() {
  // 语音大厅 is the service's demonstration room: its count is the people the room's member list
  // holds before anyone joins (the service answers the same count).
  static const std::vector<Channel> all{
      {87001, 8701, "语音大厅", 3}, {87004, 8704, "午夜K歌房", 56}, {87009, 8709, "原创音乐人", 17},
      {87005, 8705, "MC天团", 33},   {87006, 8706, "深夜电台", 21},  {87007, 8707, "英语角", 12},
      {87008, 8708, "篮球之夜", 45},
  };
  return all;
}

std::string DirectoryPeer::categoryJson(int cid) {
  const auto found = categories().find(cid);
  if (found == categories().end()) return "[]";
  if (cid == 4) return channelJson(found->second.front());  // answered as one object, not a list
  std::string out = "[";
  for (std::size_t i = 0; i < found->second.size(); ++i) {
    if (i) out += ",";
    out += channelJson(found->second[i]);
  }
  return out + "]";
}

std::string DirectoryPeer::recommendJson() { return "[" + channelJson(0) + "," + channelJson(1) + "," + channelJson(4) + "]"; }

std::string DirectoryPeer::amusementJson() { return "[" + channelJson(2) + "," + channelJson(3) + "]"; }

std::string DirectoryPeer::gzip(const std::string& bytes) { return deflateWith(bytes, 31); }

DirectoryPeer::DirectoryPeer() = default;

DirectoryPeer::~DirectoryPeer() {
  if (thread_.joinable()) {
    own_->stop();
    thread_.join();
  }
}

std::string DirectoryPeer::stamp() const {
  std::lock_guard lock(mutex_);
  char text[64];
  std::snprintf(text, sizeof text, "Sun, 13 Dec 2026 08:%02d:00 GMT", version_ % 60);
  return text;
}

void DirectoryPeer::bumpVersion() {
  std::lock_guard lock(mutex_);
  ++version_;
}

void DirectoryPeer::install(httplib::Server& server) {
  // The type with its charset: the HTTP library compresses only bare "application/json" itself, so
  // the bodies go out exactly as compressed here.
  static constexpr const char* kType = "application/json; charset=utf-8";
  const auto answer = [](const httplib::Request& request, httplib::Response& response, const std::string& body) {
    const auto accept = request.get_header_value("Accept-Encoding");
    if (accept.find("gzip") != std::string::npos) {
      response.set_header("Content-Encoding", "gzip");
      response.set_content(gzip(body), kType);
    } else if (accept.find("deflate") != std::string::npos) {
      response.set_header("Content-Encoding", "deflate");
      response.set_content(deflateWith(body, 15), kType);
    } else {
      response.set_content(body, kType);
    }
  };
  server.Get("/commend_channel/recommendcell.php", [this, answer](const httplib::Request& request, httplib::Response& response) {
    const auto current = stamp();
    response.set_header("Last-Modified", current);
    if (request.get_header_value("If-Modified-Since") == current) {
      ++notModified_;
      response.status = 304;
      return;
    }
    const int cid = std::atoi(request.get_param_value("cid").c_str());
    ++full_;
    answer(request, response, categoryJson(cid));
  });
  server.Get("/recommendcell1", [answer](const httplib::Request& request, httplib::Response& response) {
    answer(request, response, recommendJson());
  });
  server.Get("/recommendcell2", [answer](const httplib::Request& request, httplib::Response& response) {
    answer(request, response, amusementJson());
  });
  server.Get(kWordListPath, [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Last-Modified", "Sun, 13 Dec 2026 07:00:00 GMT");
    response.set_content(wordListBody(), "text/plain");
  });
  for (const auto& pages : pages_) pages(server);
}

std::uint16_t DirectoryPeer::start(const std::filesystem::path& portFile) {
  own_ = std::make_unique<httplib::Server>();
  install(*own_);
  int port = 0;
  if (!portFile.empty()) {
    std::ifstream in(portFile);
    int last = 0;
    if (in >> last && last > 0 && last < 65536 && own_->bind_to_port("127.0.0.1", last)) port = last;
  }
  if (port == 0) port = own_->bind_to_any_port("127.0.0.1");
  if (port <= 0) return 0;
  port_ = static_cast<std::uint16_t>(port);
  if (!portFile.empty()) std::ofstream(portFile, std::ios::trunc) << port;
  thread_ = std::thread([this] { own_->listen_after_bind(); });
  while (!own_->is_running()) std::this_thread::yield();
  return port_;
}

std::string DirectoryPeer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

}  // namespace zorva::directorypeer
