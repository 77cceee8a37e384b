// The room's push JSON: only an object within the size and depth bounds is handed to the room.
#include "channel/controller/RoomPush.h"

#include <gtest/gtest.h>

#include <string>

namespace zorva::channel {
namespace {

TEST(RoomPush, OnlyAnObjectWithinTheBoundsIsHandedOn) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    const char* name;
    std::string pkg;
    bool read;
  };
  const std::vector<Case> cases = {
      {"an object", R"({"gameId":12,"text":"第三节 56:52"})", true},
      {"nested to the bound", R"({"a":)" + nested(kMaxRoomPushDepth - 1) + "}", true},
      {"nested past the bound", R"({"a":)" + nested(kMaxRoomPushDepth) + "}", false},
      {"nested 200,000 deep", nested(200000), false},
      {"a list", "[1,2]", false},
      {"not JSON", "{\"a\":", false},
      {"over the size", R"({"text":")" + std::string(kMaxRoomPushBytes, 'x') + "\"}", false},
  };
  for (const auto& c : cases) EXPECT_EQ(readRoomPush(c.pkg).has_value(), c.read) << c.name;
}

}  // namespace
}  // namespace zorva::channel
