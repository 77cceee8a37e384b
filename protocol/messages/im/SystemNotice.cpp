#include "protocol/messages/im/SystemNotice.h"

namespace zorva {

std::optional<std::string_view> SystemNotice::findXmlTag(std::optional<std::string_view> source,
                                                         std::string_view start, std::string_view end) {
  if (!source) return std::nullopt;
  std::size_t startAt = source->find(start);
  std::size_t endAt = source->find(end);
  if (startAt == std::string_view::npos || endAt == std::string_view::npos) return std::nullopt;
  std::size_t textAt = startAt + start.size();
  if (endAt <= textAt) return std::nullopt;
  return source->substr(textAt, endAt - textAt);
}

std::optional<SystemNotice> SystemNotice::fromNotify(const pb::SystemMessageInfo2Notify& notify,
                                                     std::int64_t clientVersion, const VersionToInt& versionToInt) {
  if (!notify.has_message()) return std::nullopt;
  std::string_view text = notify.message();
  std::optional<std::string_view> platform = findXmlTag(text, "<platform>", "</platform>");
  std::optional<std::string_view> fromVersion = findXmlTag(text, "<from_version>", "</from_version>");
  std::optional<std::string_view> toVersion = findXmlTag(text, "<to_version>", "</to_version>");
  std::optional<std::string_view> content = findXmlTag(text, "<content>", "</content>");
  std::optional<std::string_view> message = findXmlTag(content, "<message>", "</message>");
  if (!platform || !fromVersion || !content || !message) return std::nullopt;
  if (*platform != "all" && *platform != "iphone") return std::nullopt;
  std::int64_t from = versionToInt(fromVersion);
  std::int64_t to = versionToInt(toVersion);
  if (from > clientVersion || (to != 0 && clientVersion > to)) return std::nullopt;

  SystemNotice notice;
  std::optional<std::string_view> title = findXmlTag(text, "<title>", "</title>");
  notice.title = std::string(title.value_or(kDefaultTitle));
  notice.content = std::string(*message);
  if (std::optional<std::string_view> logo = findXmlTag(text, "<logo>", "</logo>")) notice.logo = std::string(*logo);
  return notice;
}

}  // namespace zorva
