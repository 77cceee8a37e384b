#include "service/statistics/StatisticRecord.h"

#include <algorithm>

namespace zorva {

StatisticRecord& StatisticRecord::set(std::string_view key, std::optional<StatisticValue> value) {
  const auto found = std::find_if(pairs_.begin(), pairs_.end(), [&](const auto& pair) { return pair.first == key; });
  if (!value) {
    if (found != pairs_.end()) pairs_.erase(found);
  } else if (found != pairs_.end()) {
    found->second = std::move(*value);
  } else {
    pairs_.emplace_back(std::string(key), std::move(*value));
  }
  return *this;
}

StatisticRecord& StatisticRecord::text(std::string_view key, std::optional<std::string> value) {
  if (!value) return set(key, std::nullopt);
  return set(key, StatisticValue(std::move(*value)));
}

const StatisticValue* StatisticRecord::find(std::string_view key) const {
  const auto found = std::find_if(pairs_.begin(), pairs_.end(), [&](const auto& pair) { return pair.first == key; });
  return found == pairs_.end() ? nullptr : &found->second;
}

Value StatisticRecord::toValue() const {
  Value dictionary = Value::object();
  for (const auto& [key, value] : pairs_) {
    std::visit([&, &k = key](const auto& v) { dictionary[k] = v; }, value);
  }
  return dictionary;
}

std::string percentEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                            byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

std::string statisticCommonTail(std::string_view version) { return "&sys=0&ver=" + percentEscape(version); }

std::string statisticSubmitParam(std::string_view act, const StatisticRecord& record, std::string_view version) {
  std::string param = "act=" + percentEscape(act);
  for (const auto& [key, value] : record.pairs()) {
    param += '&';
    param += percentEscape(key);
    param += '=';
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
      param += std::to_string(*number);
    } else {
      param += percentEscape(std::get<std::string>(value));
    }
  }
  return param + statisticCommonTail(version);
}

}  // namespace zorva
