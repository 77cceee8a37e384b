#pragma once
// The rules of the room's idle and flower clocks as a table, run through every navigation that
// runs a room's clocks (the channel tab's navigator, a room screen of its own): each drives its own
// room and loop through a small rig, and the same rows must hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "channel/controller/RoomController.h"
#include "channel/room/ChannelFlowerModel.h"

namespace zorva::channel::test {

struct RoomClockRig {
  // Moves the clock on by whole seconds, one at a time, running what the loop has due after each.
  std::function<void(int seconds)> advance;
  // The idle clock's period now (0: not running) and the idle text the room shows.
  std::function<double()> guajiInterval;
  std::function<std::string()> guajiText;
  std::function<void(bool)> setSignedIn;
};

// The idle clock ticks by itself each second for the first minute, then once a minute; its text
// says how long the room has been idle, or that the user is offline.
inline void expectIdleClockRules(RoomController& room, const RoomClockRig& rig) {
  struct Step {
    int seconds;
    bool signedIn;
    const char* text;
    double interval;
  };
  const Step steps[] = {
      {1, true, "1秒", 1},
      {58, true, "59秒", 1},
      {1, true, "1分钟", 60},  // past the first minute: once a minute from now on
      {59, true, "1分钟", 60},
      {1, true, "2分钟", 60},
      {59, false, "2分钟", 60},  // no tick within the minute sees the user go offline
      {1, false, "目前处于离线状态", 60},
  };
  rig.setSignedIn(true);
  room.enterGuaji();
  room.nav().startGuajiTimer(1);
  int at = 0;
  for (const auto& step : steps) {
    at += step.seconds;
    SCOPED_TRACE(::testing::Message() << at << " s idle");
    rig.setSignedIn(step.signedIn);
    rig.advance(step.seconds);
    EXPECT_EQ(rig.guajiText(), step.text);
    EXPECT_EQ(rig.guajiInterval(), step.interval);
  }
  room.nav().stopGuajiTimer();
  EXPECT_EQ(rig.guajiInterval(), 0);
  rig.setSignedIn(true);
}

// The flower clock of the refresh group grows the flowers every 10 s, and only while the service
// has switched them on.
inline void expectFlowerClockRules(RoomController& room, const RoomClockRig& rig) {
  struct Row {
    std::int32_t enable;
    bool grows;
  };
  const Row rows[] = {
      {ChannelFlowerModel::kFlowersOff, false},
      {ChannelFlowerModel::kNotReported, false},
      {ChannelFlowerModel::kFlowersOn, true},
  };
  auto& flowers = room.flowerModel();
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "flowers " << row.enable);
    flowers.flowerFunctionEnable = row.enable;
    room.nav().startRefreshTimers();
    flowers.levelImageStr.clear();
    rig.advance(9);
    EXPECT_TRUE(flowers.levelImageStr.empty()) << "the clock ticks every 10 s";
    rig.advance(1);
    EXPECT_EQ(!flowers.levelImageStr.empty(), row.grows);
    room.nav().releaseRefreshTimers();
  }
}

}  // namespace zorva::channel::test
