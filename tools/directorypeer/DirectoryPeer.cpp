#include "tools/directorypeer/DirectoryPeer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <sstream>

#include "platform/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"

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
std::string channelJson(std::size_t index, const std::string& host) {
  const auto& c = DirectoryPeer::channels().at(index);
  std::ostringstream out;
  const bool text = index % 2 == 1;
  out << "{\"sid\":" << (text ? "\"" : "") << c.sid << (text ? "\"" : "") << ",\"nick\":\"" << escape(c.nick)
      << "\",\"logoUrl\":\"" << escape(host + DirectoryPeer::logoPath(c.sid)) << "\",\"asid\":" << c.asid
      << ",\"users\":" << (text ? "\"" : "") << c.users << (text ? "\"" : "") << "}";
  return out.str();
}

// ---- the logos: shapes in a 96-unit square, sampled 4 x 4 per pixel

struct Point {
  double x, y;
};

// Whether p lies within r of the segment a-b (a round-ended stroke, or a disc when a is b).
bool nearSegment(Point p, Point a, Point b, double r) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  return ex * ex + ey * ey <= r * r;
}

bool inTile(Point p) {
  constexpr double kRadius = 20, kSide = 96;
  const double cx = std::clamp(p.x, kRadius, kSide - kRadius), cy = std::clamp(p.y, kRadius, kSide - kRadius);
  return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= kRadius * kRadius;
}

bool inMicrophone(Point p) {
  if (nearSegment(p, {48, 26}, {48, 46}, 12)) return true;  // the head
  const double ring = std::hypot(p.x - 48, p.y - 44);
  if (p.y >= 44 && std::abs(ring - 21) <= 3) return true;  // the holder
  return nearSegment(p, {48, 65}, {48, 75}, 3) || nearSegment(p, {37, 76}, {59, 76}, 3);
}

bool inNotes(Point p) {
  return nearSegment(p, {35, 68}, {35, 68}, 10) || nearSegment(p, {63, 62}, {63, 62}, 10) ||
         nearSegment(p, {43, 68}, {43, 26}, 3) || nearSegment(p, {71, 62}, {71, 20}, 3) ||
         nearSegment(p, {43, 24}, {71, 18}, 6);
}

std::uint32_t rgba(double r, double g, double b, double a) {
  const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | byte(a);
}

std::string drawLogo(std::size_t index) {
  constexpr int kSamples = 4;
  constexpr std::size_t kTones = std::size(ui::style::portraitColors);
  const ui::Color tone = ui::style::portraitColors[(index * 3) % kTones];
  const bool notes = index % 2 == 1;
  const int side = DirectoryPeer::kLogoSide;
  const double unit = 96.0 / side;
  ui::Bitmap bitmap(side, side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      int tile = 0, glyph = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Point p{(x + (sx + 0.5) / kSamples) * unit, (y + (sy + 0.5) / kSamples) * unit};
          if (!inTile(p)) continue;
          ++tile;
          if (notes ? inNotes(p) : inMicrophone(p)) ++glyph;
        }
      }
      if (tile == 0) continue;
      // The tone lightens towards the top; the glyph is white over it.
      const double light = 0.3 * (1.0 - static_cast<double>(y) / side);
      const double g = static_cast<double>(glyph) / tile;
      const auto mix = [&](double c) { return (c + (1 - c) * light) * (1 - g) + g; };
      bitmap.setPixel(x, y, rgba(mix(tone.red), mix(tone.green), mix(tone.blue),
                                 static_cast<double>(tile) / (kSamples * kSamples)));
    }
  }
  return bitmap.encodePng().value_or("");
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
      {87001, 8701, "语音大厅", 3, true, 0, ""},
      {87004, 8704, "午夜K歌房", 56, true, 87204, "点歌台"},
      {87009, 8709, "原创音乐人", 17, true, 87209, "作品试听"},
      {87005, 8705, "MC天团", 33, true, 87205, "喊麦练习"},
      {87006, 8706, "深夜电台", 21, true, 87206, "听众来电"},
      {87007, 8707, "英语角", 12, false, 87207, "口语练习"},
      {87008, 8708, "篮球之夜", 45, false, 87208, "赛事闲聊"},
  };
  return all;
}

std::string DirectoryPeer::categoryJson(int cid, const std::string& host) {
  const auto found = categories().find(cid);
  if (found == categories().end()) return "[]";
  if (cid == 4) return channelJson(found->second.front(), host);  // answered as one object, not a list
  std::string out = "[";
  for (std::size_t i = 0; i < found->second.size(); ++i) {
    if (i) out += ",";
    out += channelJson(found->second[i], host);
  }
  return out + "]";
}

std::string DirectoryPeer::recommendJson(const std::string& host) {
  return "[" + channelJson(0, host) + "," + channelJson(1, host) + "," + channelJson(4, host) + "]";
}

std::string DirectoryPeer::amusementJson(const std::string& host) {
  return "[" + channelJson(2, host) + "," + channelJson(3, host) + "]";
}

std::string DirectoryPeer::logoPng(std::uint32_t sid) {
  const auto& all = channels();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].sid == sid) return drawLogo(i);
  }
  return {};
}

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
  // The lists of earlier runs, without logos, carry stamps of hour 08: kept lists are fetched anew.
  std::snprintf(text, sizeof text, "Sun, 13 Dec 2026 09:%02d:00 GMT", version_ % 60);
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
  // The logos are named on the host the client asked.
  const auto host = [](const httplib::Request& request) { return "http://" + request.get_header_value("Host"); };
  std::map<std::string, std::string> logos;
  for (const auto& channel : channels()) logos[logoPath(channel.sid)] = logoPng(channel.sid);
  server.Get(R"(/logo/\d+\.png)", [logos = std::move(logos)](const httplib::Request& request, httplib::Response& response) {
    const auto found = logos.find(request.path);
    if (found == logos.end() || found->second.empty()) {
      response.status = 404;
      return;
    }
    response.set_content(found->second, "image/png");
  });
  server.Get("/commend_channel/recommendcell.php", [this, answer, host](const httplib::Request& request, httplib::Response& response) {
    const auto current = stamp();
    response.set_header("Last-Modified", current);
    if (request.get_header_value("If-Modified-Since") == current) {
      ++notModified_;
      response.status = 304;
      return;
    }
    const int cid = std::atoi(request.get_param_value("cid").c_str());
    ++full_;
    answer(request, response, categoryJson(cid, host(request)));
  });
  server.Get("/recommendcell1", [answer, host](const httplib::Request& request, httplib::Response& response) {
    answer(request, response, recommendJson(host(request)));
  });
  server.Get("/recommendcell2", [answer, host](const httplib::Request& request, httplib::Response& response) {
    answer(request, response, amusementJson(host(request)));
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
