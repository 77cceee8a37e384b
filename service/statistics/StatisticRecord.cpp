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

std::string statisticCommonTail(std::string_view version) { return "&sys=0&ver=" + percentEscape(version); }

// Keys and values are percent-escaped: a value holding '&', '=' or a line break, written as it is,
// would add parameters of its own to the report or break its request.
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
