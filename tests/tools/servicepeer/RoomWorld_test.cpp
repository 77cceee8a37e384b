// The demonstration room's microphone on the peer's manual clock: the simulated members take turns,
// each going to the end of the line when its turn is over; they say nothing while nobody listens.
#include "tools/servicepeer/RoomWorld.h"

#include <gtest/gtest.h>

#include <atomic>

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;

TEST(RoomWorld, SimulatedMembersTakeTurnsOnThePeersClock) {
  auto clock = std::make_shared<ManualClock>();
  ServicePeer peer{clock};
  std::atomic<int> spoken{0};
  RoomWorld::Options options;
  options.turn = 8s;
  options.speak = [&](std::uint32_t, std::uint32_t, std::uint32_t) { ++spoken; };
  RoomWorld world(peer, options);
  EXPECT_EQ(world.queue(), (std::vector<std::uint32_t>{87101, 87102}));
  clock->advance(7s);
  peer.settle();
  EXPECT_EQ(world.queue(), (std::vector<std::uint32_t>{87101, 87102}));
  clock->advance(1s);
  peer.settle();
  EXPECT_EQ(world.queue(), (std::vector<std::uint32_t>{87102, 87101}));
  clock->advance(8s);
  peer.settle();
  EXPECT_EQ(world.queue(), (std::vector<std::uint32_t>{87101, 87102}));
  EXPECT_EQ(spoken, 0) << "no client in the channel: no voice";
}

}  // namespace
}  // namespace zorva::servicepeer
