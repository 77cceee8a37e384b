#include "foundation/device/InterfaceHelpers.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <mutex>

#include "foundation/ports/AppDelegatePort.h"
#include "foundation/ports/DBCenterPort.h"
#include "foundation/ports/SystemServicesPort.h"
#include "platform/Files.h"

namespace zorva::Utils {
namespace {

constexpr int kVibrateSoundId = 4095;

std::mutex gNoAnimationMutex;
std::optional<std::int32_t> gNoAnimationAccount;

Value plistValue(const pugi::xml_node& node) {
  const std::string_view kind = node.name();
  if (kind == "string" || kind == "date" || kind == "data") return std::string(node.child_value());
  if (kind == "integer") return static_cast<std::int64_t>(std::strtoll(node.child_value(), nullptr, 10));
  if (kind == "real") return std::strtod(node.child_value(), nullptr);
  if (kind == "true") return true;
  if (kind == "false") return false;
  if (kind == "array") {
    Value list = Value::array();
    for (const auto& child : node.children()) {
      if (child.type() == pugi::node_element) list.push_back(plistValue(child));
    }
    return list;
  }
  if (kind == "dict") {
    Value map = Value::object();
    std::string key;
    for (const auto& child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (std::string_view(child.name()) == "key") {
        key = child.child_value();
      } else {
        map[key] = plistValue(child);
      }
    }
    return map;
  }
  return nullptr;
}

}  // namespace

void addLocalPushNotification(const std::string& alertText, const std::string& buttonText,
                              const std::string& soundName) {
  const auto services = SystemServicesPort::shared();
  if (!services) return;
  services->cancelAllLocalNotifications();
  int badge = 0;
  if (const auto store = DBCenterPort::shared()) {
    badge = store->getFriendUnreadMsgCount() + store->getCountForColonyHasUnreadMessages();
  }
  services->scheduleLocalNotification(alertText, buttonText, soundName, badge);
}

void SoundPlayer::playVoice(std::string_view name, std::string_view type, WallTime now) {
  const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const std::int64_t last = lastPlaySecond_.exchange(seconds);
  if (last != 0 && seconds - last <= 0) return;
  const auto file = AppFolders::shared().resource(std::string(name) + "." + std::string(type));
  const auto services = SystemServicesPort::shared();
  if (!file.empty() && services) services->playSystemSound(file);
}

std::uint64_t addObserver(const void* observer, std::string name, NotificationCenter::Handler handler) {
  return NotificationCenter::defaultCenter().addObserver(observer, std::move(name), nullptr, std::move(handler));
}

void playVibrate() {
  if (const auto services = SystemServicesPort::shared()) services->playVibrate(kVibrateSoundId);
}

std::optional<Value> readPList(std::string_view name, std::string_view key) {
  const auto file = AppFolders::shared().resource(std::string(name) + ".plist");
  if (file.empty()) return std::nullopt;
  pugi::xml_document document;
  if (!document.load_file(file.c_str())) return std::nullopt;
  const auto dict = document.child("plist").child("dict");
  if (!dict) return std::nullopt;
  const Value values = plistValue(dict);
  const auto found = values.find(std::string(key));
  if (found == values.end()) return std::nullopt;
  return *found;
}

std::string bundleVersion() {
  const auto version = readPList("Info", "CFBundleVersion");
  return version && version->is_string() ? version->get<std::string>() : std::string();
}

bool isAnimated(bool flag) {
  std::optional<std::int32_t> account;
  {
    std::lock_guard lock(gNoAnimationMutex);
    account = gNoAnimationAccount;
  }
  if (!account) return flag;
  const auto delegate = AppDelegatePort::shared();
  if (delegate && delegate->loginUid() == account) return false;
  return flag;
}

void setNoAnimationAccount(std::optional<std::int32_t> uid) {
  std::lock_guard lock(gNoAnimationMutex);
  gNoAnimationAccount = uid;
}

}  // namespace zorva::Utils
