#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/messages/im/Im.pb.h"

namespace zorva {

// A system notice meant for this client, as its markup gives it; stored as a community message.
struct SystemNotice {
  static constexpr std::string_view kDefaultTitle = "社区消息";

  std::string title;
  std::string content;
  std::optional<std::string> logo;

  // "a.b.c" as one comparable number, 0 for any other text or none.
  using VersionToInt = std::function<std::int64_t(std::optional<std::string_view>)>;

  // The notice to store, or nothing when it is not for this platform and client version or lacks
  // one of the elements storing needs. Every notice is answered whatever this returns.
  static std::optional<SystemNotice> fromNotify(const pb::SystemMessageInfo2Notify& notify,
                                                std::int64_t clientVersion, const VersionToInt& versionToInt);

  // The text between the first start tag and the first end tag of the source, both found in the
  // whole source; nothing when either is missing or nothing stands between them.
  static std::optional<std::string_view> findXmlTag(std::optional<std::string_view> source, std::string_view start,
                                                    std::string_view end);
};

}  // namespace zorva
