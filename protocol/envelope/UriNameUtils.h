#pragma once

#include <cstdint>
#include <string_view>

namespace zorva {

// Names of the envelope kinds, as they appear in the logs ("ZProto_TypeLoginReq").
class UriNameUtils {
 public:
  // The kind's name; "ZProto_TypeUnknown" for a number that is no kind. The view stays valid
  // for the life of the process.
  static std::string_view getUriName(std::int32_t uri);
};

}  // namespace zorva
