#pragma once

#include <optional>
#include <string>
#include <string_view>

// The version rules of the start-up and the update check.
namespace zorva::app {

// What the start-up does with the version stored at the last start and the running one.
struct UpgradeDecision {
  bool sendStatistic = false;  // the "update" statistic
  bool store = false;          // store the running version as the last start's
  friend bool operator==(const UpgradeDecision&, const UpgradeDecision&) = default;
};

// Nothing stored: store. Equal texts: nothing. Both three numbers: store, and send the statistic
// when any of the running version's numbers is greater than the stored one's in the same place
// (each pair on its own, so 1.9.0 after 2.0.0 is counted). When either text is not three numbers
// (a stored "1.3"), nothing is sent and nothing stored.
UpgradeDecision decideUpgrade(const std::optional<std::string>& stored, std::string_view current);

// The fields of the update file the client reads.
struct UpdateFile {
  std::optional<std::string> version;           // "izorva_version"
  std::optional<std::string> jailbreakVersion;  // "izorva_version_jailbreak"
  std::optional<std::string> downloadUrl;       // "izorva_down_url"
  std::optional<std::string> updateText;        // "izorva_update_txt"
};

// An update file is read whole up to this size (a longer one cannot be read); a file of a few
// hundred bytes with its update text is the usual.
inline constexpr std::size_t kMaxUpdateFileBytes = 64 * 1024;
inline constexpr std::size_t kMinUpdateFileText = 10;

// The downloaded bytes as text: at most the first kMaxUpdateFileBytes, up to the first zero byte,
// every "\r" removed.
std::string updateFileText(std::string_view bytes);
// None for a text under 10 characters, over kMaxUpdateFileBytes, nested more than 16 deep or one that
// is not a JSON object. A key whose value is not text reads as absent.
std::optional<UpdateFile> parseUpdateFile(const std::string& text);

// Whether the address may be handed to the platform: an http or https URL with a host.
bool isWebAddress(std::string_view url);

}  // namespace zorva::app
