#pragma once

#include <cstdint>

namespace zorva {

// Validators of the enumerations the channel messages declare for themselves (the shared ones,
// channel role and capability among them, are with the envelope's). A reader keeps a value from
// the wire only when its validator accepts it.

// The text-limit modes 1 to 3 (0 is not one).
bool SessionTextLimitModeChanged_TextLimitModeIsValidValue(std::int32_t value);
bool SessionBulletinAck_ResultIsValidValue(std::int32_t value);
bool SessionUserSubsessionAck_ResultIsValidValue(std::int32_t value);

}  // namespace zorva
