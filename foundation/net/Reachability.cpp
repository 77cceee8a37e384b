#include "foundation/net/Reachability.h"

#include <atomic>
#include <cstdio>

#include <fmt/format.h>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

namespace zorva {

namespace {

std::atomic<bool> firstChangePending{true};

constexpr std::uint32_t kLinkLocalNet = 0xA9FE0000;

std::shared_ptr<Reachability> make(ReachabilityTarget target) {
  auto source = ReachabilitySource::make(target);
  if (!source) return nullptr;
  return std::make_shared<Reachability>(std::move(source));
}

sockaddr_in ipv4Address(std::uint32_t hostOrder) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(hostOrder);
  return address;
}

}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName) {
  return make(ReachabilityTarget{hostName, std::nullopt});
}

std::shared_ptr<Reachability> Reachability::reachabilityWithAddress(const sockaddr_in& address) {
  if (address.sin_family != AF_INET) return nullptr;
  return make(ReachabilityTarget{{}, ntohl(address.sin_addr.s_addr)});
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
  return reachabilityWithAddress(ipv4Address(0));
}

std::shared_ptr<Reachability> Reachability::reachabilityForLocalWiFi() {
  auto reachability = reachabilityWithAddress(ipv4Address(kLinkLocalNet));
  if (reachability) reachability->localWiFiRef = true;
  return reachability;
}

Reachability::Reachability(std::unique_ptr<ReachabilitySource> source) : reachabilityRef_(std::move(source)) {}

Reachability::~Reachability() { stopNotifier(); }

bool Reachability::startNotifier() {
  notifying_ = reachabilityRef_->start(RunLoop::current(), [this](std::uint32_t) { ReachabilityChangeHandler(*this); });
  return notifying_;
}

void Reachability::stopNotifier() {
  if (!notifying_) return;
  reachabilityRef_->stop();
  notifying_ = false;
}

ReachabilityStatus Reachability::currentReachabilityStatus() const {
  const auto flags = reachabilityRef_->readFlags();
  if (!flags) return kNotReachable;
  return localWiFiRef ? localWiFiStatusForFlags(*flags) : networkStatusForFlags(*flags);
}

bool Reachability::connectionRequired() const {
  const auto flags = reachabilityRef_->readFlags();
  return flags && (*flags & ReachabilityFlag::kConnectionRequired) != 0;
}

ReachabilityStatus Reachability::networkStatusForFlags(std::uint32_t flags) {
  using namespace ReachabilityFlag;
  if ((flags & kReachable) == 0) return kNotReachable;
  ReachabilityStatus status = kNotReachable;
  if ((flags & kConnectionRequired) == 0) status = kReachableViaWiFi;
  if ((flags & (kConnectionOnDemand | kConnectionOnTraffic)) != 0 && (flags & kInterventionRequired) == 0)
    status = kReachableViaWiFi;
  if ((flags & kIsWWAN) != 0) status = kReachableViaWWAN;
  return status;
}

ReachabilityStatus Reachability::localWiFiStatusForFlags(std::uint32_t flags) {
  using namespace ReachabilityFlag;
  ReachabilityFlagsTrace(flags, "localWiFiStatusForFlags");
  return (flags & kReachable) != 0 && (flags & kIsDirect) != 0 ? kReachableViaWiFi : kNotReachable;
}

void Reachability::resetFirstChangePending() { firstChangePending = true; }

bool Reachability::isFirstChangePending() { return firstChangePending; }

void ReachabilityChangeHandler(Reachability& info) {
  const auto status = info.currentReachabilityStatus();
  const char* text = status == kReachableViaWiFi   ? "Reachable via wifi"
                     : status == kReachableViaWWAN ? "Reachable via WWAN"
                                                   : "Network unreachable";
  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "Reachability changed to {}", text);
  if (firstChangePending.exchange(false)) return;
  NotificationCenter::defaultCenter().post(kNetworkReachabilityChangedNotification, &info);
}

std::string ReachabilityFlagsTrace(std::uint32_t flags, std::string_view comment) {
  using namespace ReachabilityFlag;
  auto letter = [flags](std::uint32_t bit, char c) { return (flags & bit) != 0 ? c : '-'; };
  const auto line = fmt::format("Reachability Flag Status: {}{} {}{}{}{}{}{}{} {}", letter(kIsWWAN, 'W'),
                                letter(kReachable, 'R'), letter(kTransientConnection, 't'),
                                letter(kConnectionRequired, 'c'), letter(kConnectionOnTraffic, 'C'),
                                letter(kInterventionRequired, 'i'), letter(kConnectionOnDemand, 'D'),
                                letter(kIsLocalAddress, 'l'), letter(kIsDirect, 'd'), comment);
  Utils::consoleLog(line);
  return line;
}

}  // namespace zorva
