#include "tools/servicepeer/ChatMediaServer.h"

#include <httplib.h>
#include <zlib.h>

#include <charconv>
#include <map>
#include <climits>
#include <vector>

namespace zorva::servicepeer {

namespace {

// The most an album picture may hold.
constexpr std::size_t kAlbumPictureLimit = 8 * 1024 * 1024;

// The whole text as a decimal number, or nothing.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return value;
}

// A safe single name: what follows the last "/" of an address, without a query.
std::string lastComponent(const std::string& address) {
  std::string name = address.substr(address.rfind('/') + 1);
  name = name.substr(0, name.find('?'));
  if (name == "." || name == "..") return {};
  return name;
}

void putU32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  putU32(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  putU32(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string sunsetPng(int width, int height) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    const bool water = y > height * 6 / 10;
    for (int x = 0; x < width; ++x) {
      const int sky = 90 + 120 * y / height;
      raw += static_cast<char>(water ? 40 + x * 60 / width : 250 - sky / 3);
      raw += static_cast<char>(water ? 90 : sky);
      raw += static_cast<char>(water ? 150 : 200);
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(size);
  std::string header;
  putU32(header, static_cast<std::uint32_t>(width));
  putU32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  return png;
}

std::string blinkingGif(int width, int height, const std::vector<std::uint32_t>& colours, int delay) {
  std::string gif = "GIF89a";
  const auto put16 = [&gif](int value) {
    gif += static_cast<char>(value & 0xFF);
    gif += static_cast<char>((value >> 8) & 0xFF);
  };
  put16(width);
  put16(height);
  gif += '\x91';  // a global table of four colours, two bits of colour resolution
  gif += std::string("\0\0", 2);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint32_t rgb = i < colours.size() ? colours[i] : 0;
    gif += static_cast<char>((rgb >> 16) & 0xFF);
    gif += static_cast<char>((rgb >> 8) & 0xFF);
    gif += static_cast<char>(rgb & 0xFF);
  }
  gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);  // loop for ever
  const int pixels = width * height;
  for (std::size_t frame = 0; frame < colours.size() && frame < 4; ++frame) {
    gif += std::string("\x21\xF9\x04\x04", 4);  // kept in place (disposal 1)
    put16(delay);
    gif += std::string("\0\0", 2);
    gif += '\x2C';
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    gif += '\0';
    // LZW with a minimum code size of 2 kept at 3-bit codes: a clear code before every two pixels,
    // so the decoder's table never grows to a wider code.
    std::string codes;
    std::uint32_t bits = 0;
    int held = 0;
    const auto emit = [&](std::uint32_t code) {
      bits |= code << held;
      held += 3;
      while (held >= 8) {
        codes += static_cast<char>(bits & 0xFF);
        bits >>= 8;
        held -= 8;
      }
    };
    for (int i = 0; i < pixels; ++i) {
      if (i % 2 == 0) emit(4);
      emit(static_cast<std::uint32_t>(frame));
    }
    emit(5);
    if (held > 0) codes += static_cast<char>(bits & 0xFF);
    gif += '\x02';
    for (std::size_t at = 0; at < codes.size(); at += 255) {
      const std::string block = codes.substr(at, 255);
      gif += static_cast<char>(block.size());
      gif += block;
    }
    gif += '\0';
  }
  gif += '\x3B';
  return gif;
}

ChatMediaServer::ChatMediaServer() : server_(std::make_unique<httplib::Server>()) {}

void ChatMediaServer::setUploadCheck(UploadCheck check) {
  std::lock_guard lock(mutex_);
  uploadCheck_ = std::move(check);
}

int ChatMediaServer::refusedUploads() const {
  std::lock_guard lock(mutex_);
  return refusedUploads_;
}

bool ChatMediaServer::formAllowed(const httplib::Request& request) {
  const auto part = [&](const char* name) {
    const auto found = request.files.find(name);
    return found == request.files.end() ? std::string() : found->second.content;
  };
  return accountAllowed(part("passport"), part("password"));
}

bool ChatMediaServer::accountAllowed(const std::string& passport, const std::string& passwordDigest) {
  UploadCheck check;
  {
    std::lock_guard lock(mutex_);
    check = uploadCheck_;
  }
  if (!check) return true;
  if (check(passport, passwordDigest)) return true;
  std::lock_guard lock(mutex_);
  ++refusedUploads_;
  return false;
}

std::unique_ptr<ChatMediaServer> ChatMediaServer::start() {
  std::unique_ptr<ChatMediaServer> media(new ChatMediaServer());
  auto* self = media.get();
  media->server_->Post("/upload", [self](const httplib::Request& request, httplib::Response& response) {
    if (!self->formAllowed(request)) {
      response.status = 403;
      return;
    }
    for (const auto& [field, file] : request.files) {
      const std::string name = lastComponent(file.filename);
      if (name.empty()) continue;
      self->put(name, file.content);
      std::lock_guard lock(self->mutex_);
      self->uploads_.push_back(name);
    }
    response.set_content("ok", "text/plain");
  });
  // The portrait store: keeps the picture and answers where it is.
  media->server_->Post("/upload_portrait.php", [self](const httplib::Request& request, httplib::Response& response) {
    if (!self->formAllowed(request)) {
      response.status = 403;
      return;
    }
    std::string name;
    for (const auto& [field, file] : request.files) {
      if (file.filename.empty() || file.content.empty()) continue;
      {
        std::lock_guard lock(self->mutex_);
        name = "portrait_" + std::to_string(self->uploads_.size() + 1) + ".jpg";
        self->uploads_.push_back(name);
      }
      self->put(name, file.content);
      break;
    }
    if (name.empty()) {
      response.status = 400;
      return;
    }
    response.set_content("{\"original\":\"" + self->downloadPrefix() + name + "\"}", "application/json");
  });
  media->server_->Post("/post.action", [self](const httplib::Request& request, httplib::Response& response) {
    Feedback feedback;
    for (const auto& [field, part] : request.files) {
      if (part.filename.empty()) {
        feedback.fields[field] = part.content;
      } else {
        feedback.withLog = !part.content.empty();
      }
    }
    {
      std::lock_guard lock(self->mutex_);
      self->feedbacks_.push_back(std::move(feedback));
    }
    response.set_content("ok", "text/plain");
  });
  const auto serve = [self](const httplib::Request& request, httplib::Response& response) {
    const auto name = lastComponent(request.path);
    const auto bytes = self->get(name);
    if (!bytes) {
      response.status = 404;
      return;
    }
    {
      std::unique_lock gate(self->gateMutex_);
      if (self->heldDownloads_.count(name)) {
        ++self->waitingDownloads_[name];
        self->gateOpened_.wait(gate, [self, &name] { return !self->heldDownloads_.count(name); });
        --self->waitingDownloads_[name];
      }
    }
    {
      std::lock_guard lock(self->mutex_);
      ++self->downloads_[name];
    }
    response.set_content(*bytes, "application/octet-stream");
  };
  // The account web host's registration page, which the login screen's browser opens.
  media->server_->Get(kRegistrationPath, [self](const httplib::Request&, httplib::Response& response) {
    {
      std::lock_guard lock(self->mutex_);
      ++self->downloads_[kRegistrationPath];
    }
    response.set_content(
        "<html><head><title>Zorva注册</title></head><body><h1>注册Zorva帐号</h1>"
        "<p>这是本地演示世界的注册页。</p></body></html>",
        "text/html; charset=utf-8");
  });
  // The album store: keeps a picture under its owner and id. The client's form may end in a part
  // with nothing in it (a boundary line before the closing line, where no full-size picture goes):
  // the form is read part by part, and what came before that end is what counts.
  media->server_->Post("/put_pic.php", [self](const httplib::Request&, httplib::Response& response,
                                              const httplib::ContentReader& reader) {
    std::map<std::string, std::string> parts;
    std::string current;
    reader(
        [&](const httplib::MultipartFormData& part) {
          current = part.name;
          parts[current].clear();
          return parts.size() <= 32;
        },
        [&](const char* data, std::size_t length) {
          parts[current].append(data, length);
          return parts[current].size() <= kAlbumPictureLimit;
        });
    const auto field = [&](const std::string& name) -> std::optional<std::int64_t> {
      const auto part = parts.find(name);
      if (part == parts.end()) return std::nullopt;
      return wholeNumber(part->second);
    };
    const auto uid = field("uid");
    const auto picid = parts.count("picid") ? field("picid") : std::optional<std::int64_t>(1);
    const std::string* picture = nullptr;
    for (const char* name : {"orig", "full"}) {
      const auto part = parts.find(name);
      if (part != parts.end() && !part->second.empty()) {
        picture = &part->second;
        break;
      }
    }
    if (!uid || !picid || *uid <= 0 || *uid > UINT32_MAX || *picid < 1 || *picid > INT32_MAX || !picture) {
      response.status = 400;
      return;
    }
    const auto text = [&](const char* name) {
      const auto part = parts.find(name);
      return part == parts.end() ? std::string() : part->second;
    };
    if (!self->accountAllowed(text("passport"), text("password"))) {
      response.status = 403;
      return;
    }
    {
      std::unique_lock gate(self->gateMutex_);
      self->gateOpened_.wait(gate, [self] { return !self->albumHeld_; });
    }
    const auto owner = static_cast<std::uint32_t>(*uid);
    const auto id = static_cast<std::int32_t>(*picid);
    {
      // Told under the lock, so that a listener taken away is never called afterwards.
      std::lock_guard lock(self->mutex_);
      self->album_[{owner, id}] = *picture;
      if (self->albumListener_) self->albumListener_(owner, id, picture->size());
    }
    response.status = 200;
    response.set_content("ok", "text/plain");
  });
  media->server_->Get("/get_pic.php", [self](const httplib::Request& request, httplib::Response& response) {
    const auto uid = wholeNumber(request.get_param_value("uid"));
    const auto picid = wholeNumber(request.get_param_value("picid"));
    if (uid && picid && *uid > 0 && *uid <= UINT32_MAX && *picid >= INT32_MIN && *picid <= INT32_MAX) {
      if (auto kept = self->albumPicture(static_cast<std::uint32_t>(*uid), static_cast<std::int32_t>(*picid))) {
        response.set_content(std::move(*kept), "application/octet-stream");
        return;
      }
    }
    // Any other picture is a sunset.
    const int side = request.get_param_value("size") == "full" ? 320 : 80;
    response.set_content(sunsetPng(side, side), "image/png");
  });
  media->server_->Get("/get/.*", serve);
  media->server_->Get("/media/.*", serve);
  media->server_->Get("/m/.*", serve);
  media->port_ = media->server_->bind_to_any_port("127.0.0.1");
  if (media->port_ <= 0) return nullptr;
  media->thread_ = std::thread([self] { self->server_->listen_after_bind(); });
  return media;
}

ChatMediaServer::~ChatMediaServer() {
  releaseAlbumUploads();
  releaseDownloads();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void ChatMediaServer::setAlbumListener(std::function<void(std::uint32_t, std::int32_t, std::size_t)> listener) {
  std::lock_guard lock(mutex_);
  albumListener_ = std::move(listener);
}

void ChatMediaServer::holdAlbumUploads() {
  std::lock_guard gate(gateMutex_);
  albumHeld_ = true;
}

void ChatMediaServer::releaseAlbumUploads() {
  {
    std::lock_guard gate(gateMutex_);
    albumHeld_ = false;
  }
  gateOpened_.notify_all();
}

void ChatMediaServer::holdDownloadsOf(const std::string& name) {
  std::lock_guard gate(gateMutex_);
  heldDownloads_.insert(name);
}

void ChatMediaServer::releaseDownloads() {
  {
    std::lock_guard gate(gateMutex_);
    heldDownloads_.clear();
  }
  gateOpened_.notify_all();
}

int ChatMediaServer::waitingDownloads(const std::string& name) const {
  std::lock_guard gate(gateMutex_);
  const auto found = waitingDownloads_.find(name);
  return found == waitingDownloads_.end() ? 0 : found->second;
}

std::optional<std::string> ChatMediaServer::albumPicture(std::uint32_t uid, std::int32_t pictureId) const {
  std::lock_guard lock(mutex_);
  const auto found = album_.find({uid, pictureId});
  if (found == album_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::int32_t> ChatMediaServer::albumPictureIds(std::uint32_t uid) const {
  std::lock_guard lock(mutex_);
  std::vector<std::int32_t> ids;
  for (const auto& [key, bytes] : album_)
    if (key.first == uid) ids.push_back(key.second);
  return ids;
}

std::string ChatMediaServer::hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<ChatMediaServer::Feedback> ChatMediaServer::feedbacks() const {
  std::lock_guard lock(mutex_);
  return feedbacks_;
}

std::string ChatMediaServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void ChatMediaServer::put(const std::string& name, std::string bytes) {
  std::lock_guard lock(mutex_);
  files_[name] = std::move(bytes);
}

std::optional<std::string> ChatMediaServer::get(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(name);
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

int ChatMediaServer::registrationPageLoads() const { return downloads(kRegistrationPath); }

int ChatMediaServer::downloads(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = downloads_.find(name);
  return found == downloads_.end() ? 0 : found->second;
}

std::optional<std::string> ChatMediaServer::firstUploadEndingWith(const std::string& suffix) const {
  std::lock_guard lock(mutex_);
  for (const auto& name : uploads_)
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) return name;
  return std::nullopt;
}

}  // namespace zorva::servicepeer
