#include "foundation/transfer/TaskInfo.h"

namespace zorva {

Value QueryTaskInfo::toValue() const {
  return Value{{"mAction", mAction},     {"mOperation", mOperation}, {"mFileName", mFileName},
               {"mKey", mKey},           {"mProxyUrl", mProxyUrl},   {"mParams", mParams},
               {"mResponseStr", mResponseStr}, {"mSuccessed", mSuccessed}};
}

}  // namespace zorva
