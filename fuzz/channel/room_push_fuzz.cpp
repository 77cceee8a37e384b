// A room's application push (the basketball game's live text) as the service hands it over: the
// bytes are the push's JSON. Only an object within the bounds is handed on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "channel/controller/RoomPush.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view pkg(reinterpret_cast<const char*>(data), size);
  const auto push = zorva::channel::readRoomPush(pkg);
  if (push && (!push->is_object() || size > zorva::channel::kMaxRoomPushBytes)) std::abort();
  return 0;
}
