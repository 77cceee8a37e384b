#include "foundation/net/nettype.h"

#include <cstdio>

#include <fmt/format.h>

#include "foundation/net/NetReachabilityWatcher.h"
#include "foundation/files/FileOps.h"

namespace zorva {

namespace {

constexpr std::int32_t kMobile = 2;
constexpr std::int32_t kUnicom = 3;
constexpr std::int32_t kTelecom = 4;
constexpr std::int32_t kOtherOperator = 5;

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

std::optional<std::string> nettype::SPName() { return std::nullopt; }
std::optional<std::string> nettype::SPCode() { return std::nullopt; }
std::optional<std::string> nettype::CountryCode() { return std::nullopt; }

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

std::int32_t nettype::GetCurrentMobileType() { return mobileTypeFor(SPName(), CountryCode(), SPCode()); }

std::int32_t nettype::mobileTypeFor(const std::optional<std::string>& name, const std::optional<std::string>& country,
                                    const std::optional<std::string>& code) {
  Utils::consoleLog(fmt::format("SPName={}", name ? *name : "(null)"));
  if (name) {
    if (contains(*name, "联通")) return kUnicom;
    if (contains(*name, "移动")) return kMobile;
    if (contains(*name, "电信")) return kTelecom;
  }
  Utils::consoleLog(
      fmt::format("CountryCode={} SPCode={}", country ? *country : "(null)", code ? *code : "(null)"));
  if (!country || !code || !contains(*country, "460")) return kOtherOperator;
  static constexpr std::pair<const char*, std::int32_t> kCodes[] = {
      {"01", kUnicom}, {"06", kUnicom}, {"00", kMobile}, {"02", kMobile},
      {"07", kMobile}, {"03", kTelecom}, {"05", kTelecom}};
  for (const auto& [digits, type] : kCodes)
    if (contains(*code, digits)) return type;
  return kOtherOperator;
}

}  // namespace zorva
