#include "protocol/envelope/requests/StatisticsRequests.h"

#include <array>
#include <cctype>
#include <cmath>
#include <limits>

#include "protocol/envelope/ProtocolLog.h"
#include "protocol/envelope/requests/RequestEnvelope.h"

namespace zorva::toProtobuf {
namespace {

using IntSetter = void (pb::StatisticsPack::*)(std::uint32_t);
using TextSetter = void (pb::StatisticsPack::*)(const std::string&);

struct StatisticKey {
  std::string_view key;
  IntSetter setInt;
  TextSetter setText;
};

constexpr StatisticKey intKey(std::string_view key, IntSetter setter) { return {key, setter, nullptr}; }
constexpr StatisticKey textKey(std::string_view key, TextSetter setter) { return {key, nullptr, setter}; }

using P = pb::StatisticsPack;

// Read in this order; a later key of the same field overwrites an earlier one.
const std::array kStatisticKeys = {
    intKey("ctp", &P::set_ctp),   intKey("sid", &P::set_sid),    intKey("tid", &P::set_sid),
    textKey("sof", &P::set_sof),  intKey("sdt", &P::set_err),    intKey("ec", &P::set_err),
    intKey("err", &P::set_err),   intKey("loc", &P::set_loc),    intKey("typ", &P::set_typ),
    intKey("ct", &P::set_typ),    intKey("mod", &P::set_mod),    textKey("ntm", &P::set_ntm),
    intKey("to", &P::set_to),     intKey("tnet", &P::set_tnet),  intKey("net2", &P::set_tnet),
    intKey("tuid", &P::set_tuid), intKey("pid", &P::set_tuid),   intKey("evt", &P::set_evt),
    textKey("fip", &P::set_fip),  textKey("sip", &P::set_fip),   textKey("ips", &P::set_fip),
    textKey("sjp", &P::set_sjp),  textKey("sjm", &P::set_sjm),   intKey("from", &P::set_from),
    textKey("szl", &P::set_szl),  intKey("tts", &P::set_tts),    intKey("sts", &P::set_tts),
    intKey("voc", &P::set_tts),   intKey("p1", &P::set_p1),      intKey("p2", &P::set_p2),
    intKey("p3", &P::set_p3),     intKey("rtt", &P::set_rtt),    intKey("rttc", &P::set_rttc),
    intKey("lac", &P::set_lac),   intKey("size", &P::set_size),  intKey("rec", &P::set_rec),
    intKey("p4", &P::set_p4),     intKey("p5", &P::set_p5),      intKey("p6", &P::set_p6),
    intKey("result", &P::set_result), intKey("cr", &P::set_result), intKey("tts1", &P::set_tts1),
    intKey("tts2", &P::set_tts2), intKey("tts3", &P::set_tts3),  intKey("tts4", &P::set_tts4),
};

std::int32_t leadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t magnitude = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(value);
}

void warnWrongType(std::string_view key) {
  ProtocolLog::write(ProtocolLog::kModuleService, ProtocolLog::kLevelWarning,
                     "statistics value of \"" + std::string(key) + "\" has the wrong type; left out");
}

}  // namespace

std::optional<std::int32_t> statisticIntValue(const Value& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_unsigned()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::uint64_t>()));
  if (value.is_number_integer()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::int64_t>()));
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (std::isnan(number)) return 0;
    number = std::clamp(std::trunc(number), double(std::numeric_limits<std::int32_t>::min()),
                        double(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(number);
  }
  if (value.is_string()) return leadingInteger(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::string toUploadStatistics(const Value& report) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeUploadStatistics);
  pb::StatisticsPack* pack = envelope.mutable_uploadstatistics()->add_infos();
  const bool isDictionary = report.is_object();
  std::string act;
  if (isDictionary) {
    auto found = report.find("act");
    if (found != report.end()) {
      if (found->is_string()) act = found->get<std::string>();
      else warnWrongType("act");
    }
  }
  pack->set_act(act);
  if (isDictionary) {
    for (const StatisticKey& entry : kStatisticKeys) {
      auto found = report.find(std::string(entry.key));
      if (found == report.end() || found->is_null()) continue;
      if (entry.setText != nullptr) {
        if (found->is_string()) (pack->*entry.setText)(found->get<std::string>());
        else warnWrongType(entry.key);
      } else if (std::optional<std::int32_t> number = statisticIntValue(*found)) {
        (pack->*entry.setInt)(static_cast<std::uint32_t>(*number));
      } else {
        warnWrongType(entry.key);
      }
    }
  }
  return RequestEnvelope::finish(envelope);
}

}  // namespace zorva::toProtobuf
