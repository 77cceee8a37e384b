#pragma once
// One line of a channel's public text: said by a member, or a notice or warning the client adds.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

namespace zorva {

struct TextInPubType {
  enum Category : std::int32_t { kSpoken = 0, kNotice = 1, kWarning = 2 };

  TextInPubType() = default;
  // initWithUid:Name:textAry:time:color:channelId: a spoken line, not yet measured.
  TextInPubType(std::uint32_t uid, std::optional<std::string> name, std::string content, std::string timeStr,
                ui::Color color, std::uint32_t channelId)
      : uid(uid), name(std::move(name)), content(std::move(content)), myColor(color), channelId(channelId),
        timeStr(std::move(timeStr)) {}

  std::uint32_t uid = 0;              // the sender; the user's own uid on client lines
  std::optional<std::string> name;    // none until the sender's name is known
  std::string content;                // as written, in the chat markup
  ui::Color myColor = ui::Color::black();
  std::uint32_t channelId = 0;        // the sub-channel the line was said in
  double allHeight = 0;               // row height in points; 0 until measured
  std::string timeStr;                // "(HH:mm:ss)"
  std::int32_t category = kSpoken;

  // A line lays nothing out itself: the text page measures it (allHeight) and draws it.
  void typeset() const {}

  bool operator==(const TextInPubType&) const = default;
};

}  // namespace zorva
