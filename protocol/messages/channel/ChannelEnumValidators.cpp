#include "protocol/messages/channel/ChannelEnumValidators.h"

#include "protocol/messages/channel/Channel.pb.h"

namespace zorva {

bool SessionTextLimitModeChanged_TextLimitModeIsValidValue(std::int32_t value) {
  return pb::SessionTextLimitModeChanged_TextLimitMode_IsValid(value);
}

bool SessionBulletinAck_ResultIsValidValue(std::int32_t value) { return pb::SessionBulletinAck_Result_IsValid(value); }

bool SessionUserSubsessionAck_ResultIsValidValue(std::int32_t value) {
  return pb::SessionUserSubsessionAck_Result_IsValid(value);
}

}  // namespace zorva
