#include "protocol/envelope/UriNameUtils.h"

#include "protocol/envelope/ZorvaCsEnums.pb.h"

namespace zorva {

std::string_view UriNameUtils::getUriName(std::int32_t uri) {
  if (!pb::ZProto_Type_IsValid(uri)) return "ZProto_TypeUnknown";
  const std::string& name = pb::ZProto_Type_Name(static_cast<pb::ZProto_Type>(uri));
  return name;
}

}  // namespace zorva
