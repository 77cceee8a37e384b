#include "foundation/net/Reachability.h"

#include <atomic>

#include "foundation/logging/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

namespace zorva {

namespace {

std::atomic<bool> firstChangePending{true};

std::shared_ptr<Reachability> make(ReachabilityTarget target) {
  auto source = ReachabilitySource::make(target);
  if (!source) return nullptr;
  return std::make_shared<Reachability>(std::move(source));
}

}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName) {
  return make(ReachabilityTarget{hostName, std::nullopt});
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
  return networkStatusForFlags(*flags);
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

}  // namespace zorva
