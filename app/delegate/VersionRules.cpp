#include "app/delegate/VersionRules.h"

#include <algorithm>
#include <cctype>

#include "foundation/device/Version.h"
#include "platform/BoundedJson.h"
#include "platform/Value.h"

namespace zorva::app {

UpgradeDecision decideUpgrade(const std::optional<std::string>& stored, std::string_view current) {
  if (!stored) return {false, true};
  if (*stored == current) return {};
  Utils::Version running{}, last{};
  if (!Utils::pickVersion(current, running)) return {};
  // A stored text that is not three numbers (an old "1.3") is kept as it is, and nothing is counted.
  if (!Utils::pickVersion(*stored, last)) return {};
  // Any of the three numbers grown counts, each compared with its own: a change back from 2.0.0 to
  // 1.9.0 is counted too.
  bool grown = false;
  for (std::size_t i = 0; i < running.size(); ++i) grown = grown || running[i] > last[i];
  return {grown, true};
}

std::string updateFileText(std::string_view bytes) {
  bytes = bytes.substr(0, std::min(bytes.size(), kMaxUpdateFileBytes));
  bytes = bytes.substr(0, bytes.find('\0'));
  std::string text(bytes);
  std::erase(text, '\r');
  return text;
}

std::optional<UpdateFile> parseUpdateFile(const std::string& text) {
  if (text.size() < kMinUpdateFileText) return std::nullopt;
  JsonBounds bounds;
  bounds.maxBytes = kMaxUpdateFileBytes;
  bounds.maxDepth = 16;
  const auto parsed = parseBoundedJson(text, bounds);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Value& json = *parsed;
  const auto field = [&](const char* key) -> std::optional<std::string> {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  return UpdateFile{field("izorva_version"), field("izorva_version_jailbreak"), field("izorva_down_url"),
                    field("izorva_update_txt")};
}

bool isWebAddress(std::string_view url) {
  std::string lower(url.substr(0, std::min<std::size_t>(url.size(), 8)));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t hostStart = 0;
  if (lower.starts_with("https://")) {
    hostStart = 8;
  } else if (lower.starts_with("http://")) {
    hostStart = 7;
  } else {
    return false;
  }
  if (url.size() <= hostStart || url[hostStart] == '/') return false;
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

}  // namespace zorva::app
