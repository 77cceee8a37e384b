#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorva {

// The tagged text of a service system message: who it is for, the client versions it covers and
// what to show. Tags are found as plain text, each by its first occurrence.
struct SystemMessageText {
  std::optional<std::string> platform;
  std::optional<std::string> fromVersion;
  std::optional<std::string> toVersion;
  std::optional<std::string> content;
  std::optional<std::string> title;
  std::optional<std::string> logo;
  std::optional<std::string> shownText;

  static SystemMessageText parse(std::string_view message);
  // The text between the first start tag and the first end tag; none when either is missing, the
  // element is empty or the end tag comes first.
  static std::optional<std::string> findXmlTag(std::optional<std::string_view> text, std::string_view start,
                                               std::string_view end);
  // Whether the message is complete, meant for this platform and covers the client's version.
  bool isForClient(const std::string& ownVersion) const;
};

}  // namespace zorva
