#include "foundation/net/LinuxReachabilitySource.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>

#include "foundation/net/Reachability.h"
#include "platform/RunLoop.h"

namespace zorva {

namespace {

constexpr std::uint32_t kSourceLinkLocalNet = 0xA9FE0000;  // 169.254.0.0
constexpr std::uint32_t kLoopbackNet = 0x7F000000;
constexpr unsigned kRouteUp = 0x1;

bool isCellularDevice(std::string_view name) {
  for (std::string_view prefix : {"wwan", "ppp", "rmnet", "ccmni"})
    if (name.substr(0, prefix.size()) == prefix) return true;
  return false;
}

// The device of the first default route of /proc/net/route; empty when there is none.
std::optional<std::string> defaultRouteDevice() {
  std::ifstream routes("/proc/net/route");
  if (!routes) return std::nullopt;
  std::string line;
  std::getline(routes, line);
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string device, destination, gateway;
    unsigned flags = 0;
    fields >> device >> destination >> gateway >> std::hex >> flags;
    if (destination == "00000000" && (flags & kRouteUp) != 0) return device;
  }
  return std::string();
}

bool hasUpIpv4Interface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (auto* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
    found = entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET && (entry->ifa_flags & IFF_UP) &&
            !(entry->ifa_flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return found;
}

}  // namespace

LinuxReachabilitySource::LinuxReachabilitySource(ReachabilityTarget target) : target_(std::move(target)) {}

LinuxReachabilitySource::~LinuxReachabilitySource() { stop(); }

std::optional<std::uint32_t> LinuxReachabilitySource::readFlags() {
  using namespace ReachabilityFlag;
  if (target_.address) {
    const auto address = *target_.address;
    if ((address & 0xFF000000) == kLoopbackNet) return kReachable | kIsLocalAddress | kIsDirect;
    if ((address & 0xFFFF0000) == kSourceLinkLocalNet) return hasUpIpv4Interface() ? kReachable | kIsDirect : 0u;
  }
  const auto device = defaultRouteDevice();
  if (!device) return std::nullopt;
  if (device->empty()) return 0u;
  return isCellularDevice(*device) ? kReachable | kIsWWAN : kReachable;
}

bool LinuxReachabilitySource::start(RunLoop& loop, ChangeHandler onChange) {
  stop();
  auto last = std::make_shared<std::optional<std::uint32_t>>(readFlags());
  timer_ = loop.scheduleTimer(kPollInterval, true, [this, last, onChange = std::move(onChange)](Timer&) {
    const auto now = readFlags();
    if (now == *last) return;
    *last = now;
    onChange(now.value_or(0));
  });
  return true;
}

void LinuxReachabilitySource::stop() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

namespace {
std::mutex factoryMutex;
ReachabilitySource::Factory installedFactory;
}  // namespace

void ReachabilitySource::setFactory(Factory factory) {
  std::lock_guard lock(factoryMutex);
  installedFactory = std::move(factory);
}

std::unique_ptr<ReachabilitySource> ReachabilitySource::make(const ReachabilityTarget& target) {
  Factory factory;
  {
    std::lock_guard lock(factoryMutex);
    factory = installedFactory;
  }
  if (factory) return factory(target);
  return std::make_unique<LinuxReachabilitySource>(target);
}

}  // namespace zorva
