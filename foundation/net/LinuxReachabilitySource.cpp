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
constexpr unsigned kRouteReject = 0x200;

bool isCellularDevice(std::string_view name) {
  for (std::string_view prefix : {"wwan", "ppp", "rmnet", "ccmni"})
    if (name.substr(0, prefix.size()) == prefix) return true;
  return false;
}

// The device of the first default route of the IPv4 table (route); empty when there is none,
// nothing when the table cannot be read.
std::optional<std::string> ipv4DefaultRouteDevice(const std::filesystem::path& procNet) {
  std::ifstream routes(procNet / "route");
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

// The same for the IPv6 table (ipv6_route: destination, prefix length, source, its prefix length,
// next hop, metric, reference count, use, flags, device; no header). The kernel lists "no route"
// as a rejecting default route on the loopback device: that one does not count.
std::optional<std::string> ipv6DefaultRouteDevice(const std::filesystem::path& procNet) {
  std::ifstream routes(procNet / "ipv6_route");
  if (!routes) return std::nullopt;
  std::string line;
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, references, use, device;
    unsigned flags = 0;
    fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> references >> use >> std::hex >>
        flags >> device;
    if (!fields) continue;
    if (destination == std::string(32, '0') && prefix == "00" && (flags & kRouteUp) != 0 &&
        (flags & kRouteReject) == 0 && device != "lo")
      return device;
  }
  return std::string();
}

// The device of a default route of either family (IPv4 first); empty when neither has one, nothing
// when neither table can be read.
std::optional<std::string> defaultRouteDevice(const std::filesystem::path& procNet) {
  const auto ipv4 = ipv4DefaultRouteDevice(procNet);
  if (ipv4 && !ipv4->empty()) return ipv4;
  const auto ipv6 = ipv6DefaultRouteDevice(procNet);
  if (ipv6 && !ipv6->empty()) return ipv6;
  return ipv4 ? ipv4 : ipv6;
}

}  // namespace

LinuxReachabilitySource::LinuxReachabilitySource(ReachabilityTarget target, std::filesystem::path procNet)
    : target_(std::move(target)), procNet_(std::move(procNet)) {}

LinuxReachabilitySource::~LinuxReachabilitySource() { stop(); }

std::optional<std::uint32_t> LinuxReachabilitySource::readFlags() {
  using namespace ReachabilityFlag;
  if (target_.address) {
    const auto address = *target_.address;
    if ((address & 0xFF000000) == kLoopbackNet) return kReachable | kIsLocalAddress | kIsDirect;
    if ((address & 0xFFFF0000) == kSourceLinkLocalNet) return hasUpIpv4Interface() ? kReachable | kIsDirect : 0u;
  }
  const auto device = defaultRouteDevice(procNet_);
  if (!device) return std::nullopt;
  if (device->empty()) return 0u;
  return isCellularDevice(*device) ? kReachable | kIsWWAN : kReachable;
}

bool LinuxReachabilitySource::start(RunLoop& loop, ChangeHandler onChange) {
  stop();
  auto last = std::make_shared<std::optional<std::uint32_t>>(readFlags());
  auto handler = std::make_shared<ChangeHandler>(std::move(onChange));
  // The platform's reachability service reports once at the start, and the process's first report
  // is only logged. The routing tables give no such report: the first source of the process makes
  // it, so that the first real change is posted. (A later source makes none: its start is no change.)
  if (Reachability::isFirstChangePending()) {
    initial_ = loop.scheduleTimer(std::chrono::seconds(0), false,
                                  [last, handler](Timer&) { (*handler)(last->value_or(0)); });
  }
  timer_ = loop.scheduleTimer(kPollInterval, true, [this, last, handler](Timer&) {
    const auto now = readFlags();
    if (now == *last) return;
    *last = now;
    (*handler)(now.value_or(0));
  });
  return true;
}

void LinuxReachabilitySource::stop() {
  for (auto* timer : {&initial_, &timer_}) {
    if (*timer) (*timer)->invalidate();
    timer->reset();
  }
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
