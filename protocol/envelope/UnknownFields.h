#pragma once

#include <string>

namespace zorva {

// Whether a message's unknown fields hold a field of this number. A received enumerated value
// outside its set is kept there, so the field then reads as absent although the peer sent it.
bool unknownFieldsHold(const std::string& unknown, int number);

}  // namespace zorva
