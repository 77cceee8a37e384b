#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Value.h"
#include "platform/ui/Geometry.h"

// Bit flags, rectangle arithmetic and thin wrappers over device services for the screens.
namespace zorva::Utils {

// True when every bit of flag is set in value (so flag 0 is always set).
constexpr bool isFlagSet(std::int32_t flag, std::int32_t value) { return (value & flag) == flag; }
constexpr std::int32_t setFlag(std::int32_t flag, std::int32_t value) { return value | flag; }
constexpr std::int32_t unsetFlag(std::int32_t flag, std::int32_t value) { return value & ~flag; }

// The rectangle moved by the offsets, its size kept; resized by the deltas, its origin kept.
constexpr ui::Rect moveRect(ui::Rect rect, double dx, double dy) {
  return ui::Rect::make(rect.origin.x + dx, rect.origin.y + dy, rect.size.width, rect.size.height);
}
constexpr ui::Rect resizeRect(ui::Rect rect, double dw, double dh) {
  return ui::Rect::make(rect.origin.x, rect.origin.y, rect.size.width + dw, rect.size.height + dh);
}

// Registers the observer's handler for the name on the default notification centre, whoever
// posts it; the answer is the registration's token.
std::uint64_t addObserver(const void* observer, std::string name, NotificationCenter::Handler handler);

// Replaces every scheduled local notification with one firing now, badged with the unread buddy
// messages plus the groups with unread messages.
void addLocalPushNotification(const std::string& alertText, const std::string& buttonText,
                              const std::string& soundName);
// Plays bundled sounds, at most one per second of wall-clock time. The last play time belongs to the
// player, so each owner (the application shell, a test) starts fresh. Safe to call from any thread.
class SoundPlayer {
 public:
  void playVoice(std::string_view name, std::string_view type, WallTime now = Clock::system()->wallNow());

 private:
  std::atomic<std::int64_t> lastPlaySecond_{0};
};

void playVibrate();

// The value for a key of a bundled property list ("<name>.plist"), or nothing.
std::optional<Value> readPList(std::string_view name, std::string_view key);
// The program's version: "CFBundleVersion" of the bundle's "Info" property list, empty when the
// list or the key cannot be read. Everything that names the running version asks here.
std::string bundleVersion();

// The flag given, except false while the one configured account is logged in.
bool isAnimated(bool flag);
void setNoAnimationAccount(std::optional<std::int32_t> uid);

}  // namespace zorva::Utils
