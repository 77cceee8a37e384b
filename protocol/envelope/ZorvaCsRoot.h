#pragma once

#include <cstdint>

namespace zorva {

// Validators of the enumerations shared by the service protocol's messages. Parsers keep a value
// read from the wire only when its validator accepts it; any other value stays in the unknown fields.
bool GenderIsValidValue(std::int32_t value);
bool ChannelRoleIsValidValue(std::int32_t value);
bool ImStateIsValidValue(std::int32_t value);
bool CapabilityIsValidValue(std::int32_t value);
bool BroadcastTypeIsValidValue(std::int32_t value);
bool VerifyTypeIsValidValue(std::int32_t value);
bool IgnorePushTypeIsValidValue(std::int32_t value);
bool AppTypeIsValidValue(std::int32_t value);
bool TransmitDataTypeIsValidValue(std::int32_t value);
bool ZProto_TypeIsValidValue(std::int32_t value);
bool IspTypeIsValidValue(std::int32_t value);

}  // namespace zorva
