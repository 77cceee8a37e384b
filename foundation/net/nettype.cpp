#include "foundation/net/nettype.h"

#include "foundation/net/NetReachabilityWatcher.h"

namespace zorva {

namespace {

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

std::optional<std::string> nettype::SPName() { return std::nullopt; }

std::string nettype::SPNameInEnglish() { return spNameInEnglishFor(SPName()); }

std::string nettype::spNameInEnglishFor(const std::optional<std::string>& name) {
  if (!name || contains(*name, "联通")) return "uninet";
  if (contains(*name, "移动")) return "cmnet";
  if (contains(*name, "电信")) return "ctl";
  return *name;
}

ReachabilityStatus nettype::GetCurrentNetType() {
  const auto reachability = Reachability::reachabilityWithHostName(NetReachabilityWatcher::kDefaultWatchedHost);
  return reachability ? reachability->currentReachabilityStatus() : kNotReachable;
}

}  // namespace zorva
