#include "channel/controller/RoomPush.h"

#include "foundation/logging/Log.h"
#include "platform/BoundedJson.h"

namespace zorva::channel {

std::optional<Value> readRoomPush(std::string_view pkg) {
  JsonBounds bounds;
  bounds.maxBytes = kMaxRoomPushBytes;
  bounds.maxDepth = kMaxRoomPushDepth;
  std::string why;
  auto json = parseBoundedJson(pkg, bounds, &why);
  if (json && !json->is_object()) why = "not an object: " + describeJson(*json);
  if (!json || !json->is_object()) {
    Utils::logf(LogModule::kChannel, LogLevel::kWarning, "room: push of {} bytes left out: {}", pkg.size(), why);
    return std::nullopt;
  }
  return json;
}

}  // namespace zorva::channel
