#include "channel/directory/DirectoryJson.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/BoundedJson.h"

namespace zorva::channel {
namespace {

// A whole number from a JSON integer or a string of decimal digits (an optional minus sign).
std::optional<std::int64_t> wholeNumber(const Value& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      const auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    return value.get<std::int64_t>();
  }
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::int64_t out = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

std::string describe(const Value& value) { return describeJson(value); }

std::optional<std::string> checkChannel(const Value& item, DirectoryChannel& out, std::optional<std::string>& dropped) {
  if (!item.is_object()) return fmt::format("a channel is not an object: {}", describe(item));
  const auto sid = item.find("sid");
  if (sid == item.end()) return std::string("a channel without \"sid\"");
  const auto sidNumber = wholeNumber(*sid);
  if (!sidNumber || *sidNumber < 1 || *sidNumber > std::numeric_limits<std::int32_t>::max()) {
    return fmt::format("bad \"sid\" {}", describe(*sid));
  }
  out.sidValue = *sid;
  out.sid = static_cast<std::int32_t>(*sidNumber);
  if (const auto asid = item.find("asid"); asid != item.end() && !asid->is_null()) {
    // A 64-bit short id; one that is not a number or does not fit drops only its channel.
    const auto asidNumber = wholeNumber(*asid);
    if (!asidNumber || *asidNumber < 0) {
      dropped = fmt::format("bad \"asid\" {} of channel {}", describe(*asid), out.sid);
      return std::nullopt;
    }
    out.asid = *asidNumber;
  }
  if (const auto nick = item.find("nick"); nick != item.end() && !nick->is_null()) {
    if (!nick->is_string()) return fmt::format("\"nick\" of channel {} is not a string", out.sid);
    out.nick = nick->get<std::string>();
  }
  if (const auto logo = item.find("logoUrl"); logo != item.end() && !logo->is_null()) {
    if (!logo->is_string()) return fmt::format("\"logoUrl\" of channel {} is not a string", out.sid);
    out.logoUrl = logo->get<std::string>();
  }
  out.users = 0;
  if (const auto users = item.find("users"); users != item.end()) {
    const auto count = wholeNumber(*users);
    if (count && *count > 0) {
      out.users = static_cast<std::int32_t>(std::min<std::int64_t>(*count, std::numeric_limits<std::int32_t>::max()));
    } else if (users->is_number_float() && users->get<double>() > 0 && users->get<double>() < 2e9) {
      out.users = static_cast<std::int32_t>(users->get<double>());
    }
  }
  return std::nullopt;
}

}  // namespace

DirectoryParse parseDirectoryChannels(const Value& json) {
  DirectoryParse parse;
  // A channel whose short id cannot be kept is left out and said in the log; the rest is stored.
  const auto keep = [&parse](DirectoryChannel channel, const std::optional<std::string>& dropped) {
    if (dropped) {
      Utils::logf(LogModule::kService, LogLevel::kWarning, "directory: a channel left out: {}", *dropped);
      parse.dropped.push_back(*dropped);
    } else {
      parse.channels.push_back(std::move(channel));
    }
  };
  if (json.is_object()) {
    DirectoryChannel one;
    std::optional<std::string> dropped;
    if (auto error = checkChannel(json, one, dropped)) {
      parse.error = *error;
    } else {
      keep(std::move(one), dropped);
    }
    return parse;
  }
  if (!json.is_array()) {
    parse.error = fmt::format("the answer is neither a list nor a channel: {}", describe(json));
    return parse;
  }
  parse.channels.reserve(json.size());
  for (const auto& item : json) {
    DirectoryChannel channel;
    std::optional<std::string> dropped;
    if (auto error = checkChannel(item, channel, dropped)) {
      parse.channels.clear();
      parse.dropped.clear();
      parse.error = *error;
      return parse;
    }
    keep(std::move(channel), dropped);
  }
  return parse;
}

std::optional<Value> parseJsonBody(std::string_view body, std::string* error) {
  JsonBounds bounds;
  bounds.maxBytes = kMaxAnswerBytes;
  bounds.maxDepth = kMaxAnswerDepth;
  std::string why;
  auto json = parseBoundedJson(body, bounds, &why);
  if (!json && error) *error = fmt::format("the answer is {} ({} bytes)", why, body.size());
  return json;
}

DirectoryParse parseDirectoryBody(std::string_view body) {
  std::string error;
  auto json = parseJsonBody(body, &error);
  if (!json) {
    DirectoryParse parse;
    parse.error = std::move(error);
    return parse;
  }
  return parseDirectoryChannels(*json);
}

}  // namespace zorva::channel
