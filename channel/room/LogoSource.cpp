#include "channel/room/LogoSource.h"

#include <map>
#include <system_error>
#include <vector>

#include "foundation/files/MediaFiles.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/NotificationCenter.h"

namespace zorva::channel {
namespace {

constexpr const char* kLogoNotification = "kDownloadChannelLogoNotification";

class StandardLogoSource : public LogoSource, public std::enable_shared_from_this<StandardLogoSource> {
 public:
  ~StandardLogoSource() override { NotificationCenter::defaultCenter().removeObserver(this); }

  std::optional<std::filesystem::path> logoFile(const std::string& address) override {
    auto path = Utils::getLocalImageFilePath(address);
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error)) return std::nullopt;
    return path;
  }

  void fetchLogo(const std::string& address, std::function<void(bool ok)> done) override {
    if (!observing_) {
      observing_ = true;
      std::weak_ptr<StandardLogoSource> weak = shared_from_this();
      NotificationCenter::defaultCenter().addObserver(this, kLogoNotification, nullptr, [weak](const Notification& n) {
        if (const auto self = weak.lock()) self->logoArrived(n.userInfo);
      });
    }
    auto& callbacks = waiting_[address];
    callbacks.push_back(std::move(done));
    if (callbacks.size() > 1) return;  // the download already under way answers this one too
    Value values = Value::object();
    values["key_url"] = address;
    if (!NetworkTaskMgr2::shareNetworkTaskMgr().addDownloadImageTask(address, std::move(values), kLogoNotification,
                                                                     true, nullptr)) {
      logoArrived(Value{{"key_result", "result_failed"}, {"key_url", address}});
    }
  }

 private:
  void logoArrived(const Value& result) {
    if (!result.is_object() || !result.contains("key_url") || !result["key_url"].is_string()) return;
    const auto address = result["key_url"].get<std::string>();
    const bool ok = result.contains("key_result") && result["key_result"] == "result_ok";
    const auto found = waiting_.find(address);
    if (found == waiting_.end()) return;
    auto callbacks = std::move(found->second);
    waiting_.erase(found);
    for (auto& callback : callbacks) callback(ok);
  }

  bool observing_ = false;
  std::map<std::string, std::vector<std::function<void(bool)>>> waiting_;
};

}  // namespace

std::shared_ptr<LogoSource> makeStandardLogoSource() { return std::make_shared<StandardLogoSource>(); }

}  // namespace zorva::channel
