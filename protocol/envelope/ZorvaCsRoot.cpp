#include "protocol/envelope/ZorvaCsRoot.h"

#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "protocol/messages/common/Common.pb.h"

namespace zorva {

bool GenderIsValidValue(std::int32_t value) { return pb::Gender_IsValid(value); }
bool ChannelRoleIsValidValue(std::int32_t value) { return pb::ChannelRole_IsValid(value); }
bool ImStateIsValidValue(std::int32_t value) { return pb::ImState_IsValid(value); }
bool CapabilityIsValidValue(std::int32_t value) { return pb::Capability_IsValid(value); }
bool BroadcastTypeIsValidValue(std::int32_t value) { return pb::BroadcastType_IsValid(value); }
bool VerifyTypeIsValidValue(std::int32_t value) { return pb::VerifyType_IsValid(value); }
bool IgnorePushTypeIsValidValue(std::int32_t value) { return pb::IgnorePushType_IsValid(value); }
bool AppTypeIsValidValue(std::int32_t value) { return pb::AppType_IsValid(value); }
bool TransmitDataTypeIsValidValue(std::int32_t value) { return pb::TransmitDataType_IsValid(value); }
bool ZProto_TypeIsValidValue(std::int32_t value) { return pb::ZProto_Type_IsValid(value); }
bool IspTypeIsValidValue(std::int32_t value) { return pb::IspType_IsValid(value); }

}  // namespace zorva
