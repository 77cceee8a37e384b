#include "protocol/recordings/ZorvaSocRoot.h"

#include "protocol/recordings/ZSoc.pb.h"

namespace zorva {

bool SocUriIsValidValue(std::int32_t value) { return pb::SocUri_IsValid(value); }
bool SocResultIsValidValue(std::int32_t value) { return pb::SocResult_IsValid(value); }

}  // namespace zorva
