#include "store/channel/SubchannelCoding.h"

#include <array>
#include <limits>
#include <utility>


namespace zorva {
namespace {

template <class Record>
auto integerFields(Record& r) {
  using Field = std::pair<const char*, decltype(&r.sid)>;
  return std::array<Field, 14>{{
      {"sid", &r.sid},
      {"pid", &r.pid},
      {"codec", &r.codec},
      {"style", &r.style},
      {"sort", &r.sort},
      {"text_limit_mode", &r.text_limit_mode},
      {"text_limit_intervel", &r.text_limit_intervel},
      {"guest_wait_time", &r.guest_wait_time},
      {"guest_max_text", &r.guest_max_text},
      {"time_stamp", &r.time_stamp},
      {"top_sid", &r.top_sid},
      {"count", &r.count},
      {"deny_text", &r.deny_text},
      {"deny_voice", &r.deny_voice},
  }};
}

template <class Record>
auto flagFields(Record& r) {
  using Field = std::pair<const char*, decltype(&r.is_protect)>;
  return std::array<Field, 9>{{
      {"is_protect", &r.is_protect},
      {"sub_member_only", &r.sub_member_only},
      {"is_text_limit", &r.is_text_limit},
      {"text_limit_guest_only", &r.text_limit_guest_only},
      {"is_guest_limit", &r.is_guest_limit},
      {"guest_join_mic_queue", &r.guest_join_mic_queue},
      {"guest_no_speak", &r.guest_no_speak},
      {"guest_no_enter", &r.guest_no_enter},
      {"topAccessLimit", &r.topAccessLimit},
  }};
}

}  // namespace

std::optional<std::int32_t> int32OfValue(const Value& value) {
  if (!value.is_number_integer()) return std::nullopt;
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  const auto number = value.get<std::int64_t>();
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(number);
}

// The title, the numbers and the flags, each under its name. The dictionary keeps its keys sorted,
// so the archive's bytes depend on the values alone.
Value DBTSubchannel::encodeWithCoder() const {
  DBTSubchannel copy = *this;  // the field tables point into a record they may write
  Value coded = Value::object();
  coded["title"] = title ? Value(*title) : Value();
  for (const auto& [key, field] : integerFields(copy)) coded[key] = *field;
  for (const auto& [key, field] : flagFields(copy)) coded[key] = *field;
  return coded;
}

std::optional<DBTSubchannel> DBTSubchannel::initWithCoder(const Value& coded) {
  if (!coded.is_object()) return std::nullopt;
  DBTSubchannel record;
  for (const auto& [key, field] : integerFields(record)) {
    const auto found = coded.find(key);
    if (found == coded.end()) {
      *field = 0;  // an absent key reads as 0, like the style of an old record
      continue;
    }
    const auto number = int32OfValue(*found);
    if (!number) return std::nullopt;
    *field = *number;
  }
  for (const auto& [key, field] : flagFields(record)) {
    const auto found = coded.find(key);
    if (found == coded.end()) continue;
    if (!found->is_boolean()) return std::nullopt;
    *field = found->get<bool>();
  }
  if (const auto title = coded.find("title"); title != coded.end() && !title->is_null()) {
    if (!title->is_string()) return std::nullopt;
    record.title = title->get<std::string>();
  }
  return record;
}

}  // namespace zorva
