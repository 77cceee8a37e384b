#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Text.h"
#include "platform/Value.h"

namespace zorva {

// One report value: a number (written in decimal) or a text.
using StatisticValue = std::variant<std::int64_t, std::string>;

// The keys and values of one report, in the order they were stored. Storing a key again replaces
// its value; storing no value removes the key, so a missing value never reaches a collector.
class StatisticRecord {
 public:
  StatisticRecord& set(std::string_view key, std::optional<StatisticValue> value);
  StatisticRecord& number(std::string_view key, std::int64_t value) { return set(key, StatisticValue(value)); }
  StatisticRecord& text(std::string_view key, std::optional<std::string> value);

  const std::vector<std::pair<std::string, StatisticValue>>& pairs() const { return pairs_; }
  const StatisticValue* find(std::string_view key) const;
  bool has(std::string_view key) const { return find(key) != nullptr; }
  // The record as the dictionary the statistics message is built from.
  Value toValue() const;

 private:
  std::vector<std::pair<std::string, StatisticValue>> pairs_;
};

using text::percentEscape;

// "&sys=0&ver=" and the client's version.
std::string statisticCommonTail(std::string_view version);

// "act=" code, "&key=value" per stored pair in storing order, then the common tail; keys and values
// escaped.
std::string statisticSubmitParam(std::string_view act, const StatisticRecord& record, std::string_view version);

}  // namespace zorva
