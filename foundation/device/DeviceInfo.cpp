#include "foundation/device/DeviceInfo.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <fmt/format.h>

#include <atomic>
#include <mutex>

#include "foundation/logging/Log.h"
#include "foundation/ports/SystemServicesPort.h"

namespace zorva::Utils {
namespace {

std::mutex gDeviceMutex;
std::string gMachineName;

struct TypeRule {
  int type;
  std::string_view text;
  bool exact;
};

constexpr TypeRule kTypeRules[] = {
    {21, "iFPGA", true},       {4, "iPhone1,1", true},  {5, "iPhone1,2", true}, {6, "iPhone2", false},
    {7, "iPhone3", false},     {8, "iPhone4", false},   {9, "iPod1", false},    {10, "iPod2", false},
    {11, "iPod3", false},      {12, "iPod4", false},    {13, "iPad1", false},   {14, "iPad2", false},
    {15, "iPad3", false},      {16, "AppleTV2", false}, {18, "iPhone", false},  {19, "iPod", false},
    {20, "iPad", false},
};

}  // namespace

std::string getSysInfoByName(std::string_view name) {
  if (name != "hw.machine") return {};
  {
    std::lock_guard lock(gDeviceMutex);
    if (!gMachineName.empty()) return gMachineName;
  }
  utsname system{};
  if (uname(&system) != 0) return {};
  return system.machine;
}

std::string getplatform() { return getSysInfoByName("hw.machine"); }

int getplatformType() { return getplatformType(getplatform(), kDefaultScreenWidth); }

int getplatformType(std::string_view machine, int screenWidth) {
  for (const auto& rule : kTypeRules) {
    if (rule.exact ? machine == rule.text : machine.starts_with(rule.text)) return rule.type;
  }
  if (machine.ends_with("86") || machine == "x86_64") return screenWidth < 768 ? 2 : 3;
  return 0;
}

std::string getplatformString(int type) {
  switch (type) {
    case 1: case 2: return "iPhone_Simulator";
    case 3: return "iPad_Simulator";
    case 4: return "iPhone_1G";
    case 5: return "iPhone_3G";
    case 6: return "iPhone_3GS";
    case 7: return "iPhone_4";
    case 8: return "iPhone_5";
    case 9: return "iPod_touch_1G";
    case 10: return "iPod_touch_2G";
    case 11: return "iPod_touch_3G";
    case 12: return "iPod_touch_4G";
    case 13: return "iPad_1G";
    case 14: return "iPad_2G";
    case 15: return "iPad_3G";
    case 16: return "Apple_TV_2G";
    case 17: return "Unknown_Apple_TV";
    case 18: return "Unknown_iPhone";
    case 19: return "Unknown_iPod";
    case 20: return "Unknown_iPad";
    case 21: return "iFPGA";
    default: return "Unknown_iOS_device";
  }
}

std::string getDeviceDisplayName() { return getplatformString(getplatformType()); }

void setMachineName(std::string machine) {
  std::lock_guard lock(gDeviceMutex);
  gMachineName = std::move(machine);
}

std::string getRegTextByPlatform() {
  static const std::string text = [] {
    const auto services = SystemServicesPort::shared();
    return std::string(services && services->canSendText() ? "一键注册" : "注册");
  }();
  return text;
}

std::string getAddress() { return {}; }

std::string getMacAddress() {
  static std::once_flag made;
  static std::string mac;
  bool cached = true;
  std::call_once(made, [&] {
    cached = false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      if (link->sll_hatype != ARPHRD_ETHER) continue;
      for (int i = 0; i < link->sll_halen && i < 8; ++i) mac += fmt::format("{:02x}", link->sll_addr[i]);
    }
    freeifaddrs(list);
  });
  if (cached) {
    logf(LogModule::kService, LogLevel::kDebug, "Mac Address Cached:{}", mac);
  } else {
    logf(LogModule::kService, LogLevel::kDebug, "Mac Address:{}", mac);
  }
  return mac;
}

}  // namespace zorva::Utils
