#include "service/incoming/SystemMessageText.h"

#include "foundation/device/Version.h"

namespace zorva {

std::optional<std::string> SystemMessageText::findXmlTag(std::optional<std::string_view> text, std::string_view start,
                                                         std::string_view end) {
  if (!text) return std::nullopt;
  const auto open = text->find(start);
  const auto close = text->find(end);
  if (open == std::string_view::npos || close == std::string_view::npos) return std::nullopt;
  const auto contentStart = open + start.size();
  if (close <= contentStart) return std::nullopt;
  return std::string(text->substr(contentStart, close - contentStart));
}

SystemMessageText SystemMessageText::parse(std::string_view message) {
  SystemMessageText parts;
  parts.platform = findXmlTag(message, "<platform>", "</platform>");
  parts.fromVersion = findXmlTag(message, "<from_version>", "</from_version>");
  parts.toVersion = findXmlTag(message, "<to_version>", "</to_version>");
  parts.content = findXmlTag(message, "<content>", "</content>");
  parts.title = findXmlTag(message, "<title>", "</title>");
  parts.logo = findXmlTag(message, "<logo>", "</logo>");
  if (parts.content) parts.shownText = findXmlTag(*parts.content, "<message>", "</message>");
  return parts;
}

bool SystemMessageText::isForClient(const std::string& ownVersion) const {
  if (!platform || !fromVersion || !content || !shownText) return false;
  if (*platform != "all" && *platform != "iphone") return false;
  const auto from = Utils::convertVersionToInt(*fromVersion);
  const auto to = toVersion ? Utils::convertVersionToInt(*toVersion) : 0;
  const auto own = Utils::convertVersionToInt(ownVersion);
  return from <= own && (own <= to || to == 0);
}

}  // namespace zorva
