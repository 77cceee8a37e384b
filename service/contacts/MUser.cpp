#include "service/contacts/MUser.h"

#include <chrono>
#include <ctime>
#include <exception>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/Files.h"
#include "platform/HttpClient.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "store/DBCenter.h"

namespace zorva {
namespace {

std::mutex& userMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<MUser>& userSlot() {
  static std::shared_ptr<MUser> user;
  return user;
}

std::tm localDay(std::int64_t seconds) {
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm day{};
  localtime_r(&time, &day);
  return day;
}

}  // namespace

MUser::MUser() = default;
MUser::MUser(Settings settings) : settings_(std::move(settings)) {}
MUser::~MUser() { work_.waitUntilAllFinished(); }

std::shared_ptr<MUser> MUser::sharedUser() {
  std::lock_guard lock(userMutex());
  if (!userSlot()) userSlot() = std::make_shared<MUser>();
  return userSlot();
}

void MUser::setShared(std::shared_ptr<MUser> user) {
  std::lock_guard lock(userMutex());
  userSlot() = std::move(user);
}

RunLoop& MUser::mainLoop() const {
  RunLoop* main = RunLoop::main();
  return main ? *main : RunLoop::current();
}

// ---- attributes

void MUser::setAttr(std::any value, const std::string& key) {
  std::lock_guard lock(mutex_);
  session_[key] = std::move(value);
}

std::optional<std::any> MUser::attr(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto found = session_.find(key);
  if (found == session_.end()) return std::nullopt;
  return found->second;
}

void MUser::removeAttr(const std::string& key) {
  std::lock_guard lock(mutex_);
  session_.erase(key);
}

void MUser::setAppAttr(Value value, const std::string& key) { UserDefaults::standard().set(key, std::move(value)); }

std::optional<Value> MUser::appAttr(const std::string& key) const {
  if (!UserDefaults::standard().contains(key)) return std::nullopt;
  return UserDefaults::standard().object(key);
}

void MUser::removeAppAttr(const std::string& key) { UserDefaults::standard().remove(key); }
void MUser::synchronize() { UserDefaults::standard().synchronize(); }

void MUser::setNewLoginProgressText(const std::optional<std::string>& text) {
  setAttr(text.value_or(std::string{}), kLoginProgressText);
}

std::optional<std::string> MUser::getLoginProgressText() const {
  auto value = attr(kLoginProgressText);
  if (!value) return std::nullopt;
  if (const auto* text = std::any_cast<std::string>(&*value)) return *text;
  return std::nullopt;
}

// ---- sensitive-word list

std::filesystem::path MUser::listFile() const {
  auto folder = settings_.documents ? *settings_.documents : DBCenter::ShareDBCenter()->GetDBDocumentDir();
  return folder / kListFileName;
}

bool MUser::filterLoaded() const {
  std::lock_guard lock(mutex_);
  return wordFilterWrapper_ != nullptr;
}

void MUser::checkHighKeywordVersion() {
  auto version = appAttr(kModifyStringVersion);
  if (version && !(version->is_number_integer() && version->get<std::int64_t>() == 1)) return;
  removeAppAttr(kModifyString);
  removeAppAttr(kDownloadFilterDate);
  setAppAttr(2, kModifyStringVersion);
  synchronize();
}

bool MUser::loadFilterBy(const std::filesystem::path& path) {
  auto filter = std::make_shared<WordFilterWrapper>();
  if (!filter->loadFromFilter(path.string())) return false;
  std::lock_guard lock(mutex_);
  wordFilterWrapper_ = std::move(filter);
  return true;
}

void MUser::checkFilter() {
  if (!filterLoaded() && files::exists(listFile())) loadFilterBy(listFile());
  auto date = appAttr(kDownloadFilterDate);
  if (filterLoaded() && date && date->is_number_integer()) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         mainLoop().clock()->wallNow().time_since_epoch()).count();
    const std::tm then = localDay(date->get<std::int64_t>());
    const std::tm today = localDay(now);
    if (then.tm_year == today.tm_year && then.tm_mon == today.tm_mon && then.tm_mday == today.tm_mday) return;
  }
  work_.add([this] { checkModify(); });
}

void MUser::checkModify() {
  HttpRequest request;
  request.method = "HEAD";
  request.url = wordListUrl();
  Utils::log(LogModule::kService, LogLevel::kInfo, "NSURLConnection created in MUser");
  HttpResponse response = HttpClient::send(request);
  if (response.status == 0) return;
  std::string stamp = response.header("Last-Modified");
  if (stamp.empty()) stamp = kNoStampInCheck;
  mainLoop().perform([this, stamp] { checkModifyString(stamp); }, false);
}

void MUser::checkModifyString(const std::string& stamp) {
  auto stored = appAttr(kModifyString);
  if (stored && stored->is_string() && stored->get<std::string>() == stamp) return;
  if (stamp == kNoStampInCheck) return;
  getNewHighKeyword();
}

void MUser::getNewHighKeyword() {
  HttpRequest request;
  request.url = wordListUrl();
  request.timeout = std::chrono::seconds(30);
  request.acceptCompressed = true;
  request.headers.emplace_back("Accept-Encoding", "gzip,deflate");
  request.headers.emplace_back("Cache-Control", "no-cache");
  Utils::log(LogModule::kService, LogLevel::kInfo, "NSURLConnection called by getNewHighKeyword");
  HttpClient::sendAsync(request, work_, mainLoop(),
                        [this](HttpResponse response) { connectionDidFinishLoading(response); });
}

// The client answers at the end of the download, with the whole (inflated) body; the header and the
// pieces of the body have no steps of their own.
void MUser::connectionDidFinishLoading(const HttpResponse& response) {
  // Only a successful answer is the list: an error page (a 404, a 5xx) carries a body too, which would
  // otherwise be decoded over the good list and its stamp stored, so the list stayed broken until the
  // server's stamp changed again.
  if (response.status < 200 || response.status > 299) {
    connectionDidFailWithError(response);
    return;
  }
  std::string stamp = response.header("Last-Modified");
  if (stamp.empty()) stamp = kNoStampInDownload;
  updateHighWord(response.body, stamp);
}

// Nothing is retried; the list, its stamp and its date stay, so the next check tries again.
void MUser::connectionDidFailWithError(const HttpResponse&) { Utils::consoleLog("download highkeyword error"); }

void MUser::updateHighWord(const std::string& responseData, const std::string& stamp) {
  if (responseData.empty()) return;
  std::string decoded = Base64Decode(responseData);
  decoded.push_back('\0');
  if (!files::writeAtomically(listFile(), decoded)) return;
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       mainLoop().clock()->wallNow().time_since_epoch()).count();
  setAppAttr(now, kDownloadFilterDate);
  setAppAttr(stamp, kModifyString);
  synchronize();
  loadFilterBy(listFile());
}

int MUser::DecodeBase64Char(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string MUser::Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '\0') break;  // the input ends at a zero byte
    const int value = DecodeBase64Char(c);
    if (value < 0) continue;  // line breaks and other characters outside the alphabet
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

void MUser::setWordListUrl(std::string url) {
  std::lock_guard lock(mutex_);
  settings_.wordListUrl = std::move(url);
}

std::string MUser::wordListUrl() const {
  std::lock_guard lock(mutex_);
  return settings_.wordListUrl;
}

bool MUser::needFilter(std::string_view text) const {
  if (text.empty()) return false;
  std::shared_ptr<WordFilterWrapper> filter;
  {
    std::lock_guard lock(mutex_);
    filter = wordFilterWrapper_;
  }
  if (!filter) return false;
  try {
    return filter->needFilter(text);
  } catch (const std::exception& error) {
    Utils::logf(LogModule::kService, LogLevel::kWarning, "exception in MUser::needFilter:. reason={}", error.what());
    return false;
  }
}

std::string MUser::filteredOriginalString(const std::string& text) const {
  std::shared_ptr<WordFilterWrapper> filter;
  {
    std::lock_guard lock(mutex_);
    filter = wordFilterWrapper_;
  }
  if (!filter || text.empty()) return text;
  try {
    return filter->filter(text, WordFilterWrapper::kDefaultMask);
  } catch (const std::exception& error) {
    Utils::logf(LogModule::kService, LogLevel::kWarning, "exception in MUser::filteredOriginalString:. reason={}",
                error.what());
    return text;
  }
}

bool MUser::needRefetchURL(const std::string& url, const std::string& lastTime) {
  if (lastTime.empty()) return true;
  HttpRequest request;
  request.url = url;
  request.headers.emplace_back("If-Modified-Since", lastTime);
  HttpResponse response = HttpClient::send(request);
  if (response.status != 0 && response.header("Last-Modified") == lastTime) return false;
  if (response.status == 304) {
    Utils::logf(LogModule::kChannel, LogLevel::kDebug, "url needn't refetch:{} last time={}", url, lastTime);
    return false;
  }
  Utils::logf(LogModule::kChannel, LogLevel::kDebug, "url need refetch:{} last time={}", url, lastTime);
  return true;
}

}  // namespace zorva
