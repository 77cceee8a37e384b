#pragma once

#include <cstdint>

namespace zorva {

// Validators of the recordings protocol's enumerations. Parsers keep a value read from the wire
// only when its validator accepts it; any other value stays in the unknown fields.
bool SocUriIsValidValue(std::int32_t value);
bool SocResultIsValidValue(std::int32_t value);

}  // namespace zorva
