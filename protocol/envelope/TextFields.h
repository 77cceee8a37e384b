#pragma once

#include <string>

namespace zorva {

// The one rule for received text fields: bytes that are not UTF-8 read as the empty text, the
// field still present, so no screen ever draws or stores the raw bytes.
void emptyIfNotUtf8(std::string* text);

}  // namespace zorva
