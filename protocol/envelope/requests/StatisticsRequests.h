#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Value.h"

namespace zorva {

// Request builder of the statistics upload.
namespace toProtobuf {

// One report (a dictionary of short keys) as an UploadStatistics envelope holding one StatisticsPack.
// "act" is always sent (empty when missing). Keys that feed the same field are read in a fixed
// order and the last present one wins. A value of the wrong type for its field (not text for a text
// field; not a number, flag or decimal text for a number field) is left out.
std::string toUploadStatistics(const Value& report);

// The 32-bit integer a report value stands for: numbers truncated to their low 32 bits, flags as
// 0 or 1, texts by their leading decimal integer (0 when there is none, clamped on overflow);
// nullopt for other values.
std::optional<std::int32_t> statisticIntValue(const Value& value);

}  // namespace toProtobuf
}  // namespace zorva
