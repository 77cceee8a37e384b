#include "tools/uploadpeer/UploadPeer.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace zorva::uploadpeer {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxNameBytes = 255;

std::optional<std::string> readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool writeAll(const fs::path& file, const std::string& bytes) {
  const fs::path aside = file.string() + ".new";
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  }
  std::error_code error;
  fs::rename(aside, file, error);
  return !error;
}

// A chunk index as the client writes it: decimal digits only, within the bounds.
std::optional<std::int64_t> blockNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value >= UploadPeer::kMaxChunks) return std::nullopt;
  return value;
}

std::string hexOf(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  }
  return out;
}

fs::path partFile(const fs::path& parts, std::int64_t index) { return parts / (std::to_string(index) + ".part"); }

}  // namespace

UploadPeer::UploadPeer(fs::path folder) : folder_(std::move(folder)) {
  std::error_code error;
  fs::create_directories(folder_ / "parts", error);
  fs::create_directories(folder_ / "recordings", error);
}

UploadPeer::~UploadPeer() {
  if (thread_.joinable()) {
    own_->stop();
    thread_.join();
  }
}

void UploadPeer::install(httplib::Server& server) {
  server.Post(kPath, [this](const httplib::Request& request, httplib::Response& response) {
    Reply reply{400, "bad chunk"};
    if (request.is_multipart_form_data() && request.has_file("block") && request.has_file("file1")) {
      const auto block = blockNumber(request.get_file_value("block").content);
      const auto file = request.get_file_value("file1");
      if (block && !file.filename.empty() && file.filename.size() <= kMaxNameBytes &&
          file.content.size() <= kMaxChunkBytes)
        reply = handle({Kind::kChunk, file.filename, *block}, file.content);
    }
    response.status = reply.status;
    response.set_content(reply.body, "text/plain");
  });
  server.Get(kPath, [this](const httplib::Request& request, httplib::Response& response) {
    Reply reply{400, "bad query"};
    const std::string operation = request.get_param_value("o");
    const std::string name = request.get_param_value("f");
    if (!name.empty() && name.size() <= kMaxNameBytes && (operation == "c" || operation == "s"))
      reply = handle({operation == "c" ? Kind::kProgress : Kind::kSave, name}, {});
    response.status = reply.status;
    response.set_content(reply.body, "text/plain");
  });
}

std::uint16_t UploadPeer::start() {
  own_ = std::make_unique<httplib::Server>();
  install(*own_);
  int port = 0;
  if (const auto saved = readAll(folder_ / "port")) {
    const int last = std::atoi(saved->c_str());
    if (last > 0 && last < 65536 && own_->bind_to_port("127.0.0.1", last)) port = last;
  }
  if (port == 0) port = own_->bind_to_any_port("127.0.0.1");
  if (port <= 0) return 0;
  port_ = static_cast<std::uint16_t>(port);
  writeAll(folder_ / "port", std::to_string(port));
  thread_ = std::thread([this] { own_->listen_after_bind(); });
  while (!own_->is_running()) std::this_thread::yield();
  return port_;
}

std::string UploadPeer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + kPath; }

void UploadPeer::setOverride(Override override) {
  std::lock_guard lock(mutex_);
  override_ = std::move(override);
}

fs::path UploadPeer::partsOf(const std::string& name) const { return folder_ / "parts" / hexOf(name); }

std::int64_t UploadPeer::nextMissing(const fs::path& parts) const {
  std::int64_t next = 0;
  while (fs::exists(partFile(parts, next))) ++next;
  return next;
}

UploadPeer::Reply UploadPeer::handle(const Call& call, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  ++calls_[call.kind];
  if (override_) {
    if (auto reply = override_(call)) return *reply;
  }
  const fs::path parts = partsOf(call.name);
  const fs::path savedMarker = parts / "saved";
  std::error_code error;
  switch (call.kind) {
    case Kind::kChunk:
      // A name sent again after its save is a new upload.
      if (fs::exists(savedMarker)) fs::remove_all(parts, error);
      fs::create_directories(parts, error);
      if (!writeAll(partFile(parts, call.block), bytes)) return {500, "cannot keep the chunk"};
      return {200, "block:" + std::to_string(call.block)};
    case Kind::kProgress:
      if (fs::exists(savedMarker)) return {200, "progress:done"};
      return {200, "progress:" + std::to_string(nextMissing(parts))};
    case Kind::kSave: {
      if (auto saved = readAll(savedMarker)) return {200, "recpath:" + *saved};
      const std::int64_t count = nextMissing(parts);
      if (count == 0) return {404, "nothing uploaded"};
      std::string joined;
      for (std::int64_t i = 0; i < count; ++i) joined += readAll(partFile(parts, i)).value_or("");
      std::random_device random;
      const std::string id = hexOf(std::to_string(random()) + std::to_string(random()));
      const std::string recpath = "/recordings/" + id + ".rec";
      if (!writeAll(folder_ / "recordings" / (id + ".rec"), joined) || !writeAll(savedMarker, recpath))
        return {500, "cannot save"};
      for (std::int64_t i = 0; i < count; ++i) fs::remove(partFile(parts, i), error);
      return {200, "recpath:" + recpath};
    }
  }
  return {400, "bad call"};
}

std::optional<std::string> UploadPeer::savedRecording(const std::string& recpath) const {
  const std::string prefix = "/recordings/";
  if (recpath.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string name = recpath.substr(prefix.size());
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return std::nullopt;
  std::lock_guard lock(mutex_);
  return readAll(folder_ / "recordings" / name);
}

std::vector<std::int64_t> UploadPeer::chunksOf(const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<std::int64_t> chunks;
  const fs::path parts = partsOf(name);
  std::error_code error;
  for (fs::directory_iterator it(parts, error), end; !error && it != end; it.increment(error)) {
    const std::string file = it->path().filename().string();
    if (file.size() > 5 && file.ends_with(".part")) {
      if (auto index = blockNumber(file.substr(0, file.size() - 5))) chunks.push_back(*index);
    }
  }
  std::sort(chunks.begin(), chunks.end());
  return chunks;
}

std::size_t UploadPeer::callCount(Kind kind) const {
  std::lock_guard lock(mutex_);
  const auto found = calls_.find(kind);
  return found == calls_.end() ? 0 : found->second;
}

}  // namespace zorva::uploadpeer
