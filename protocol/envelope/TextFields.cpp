#include "protocol/envelope/TextFields.h"

#include <google/protobuf/stubs/common.h>

namespace zorva {

void emptyIfNotUtf8(std::string* text) {
  if (!google::protobuf::internal::IsStructurallyValidUTF8(*text)) text->clear();
}

}  // namespace zorva
