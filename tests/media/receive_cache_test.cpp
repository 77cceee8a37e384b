#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/base/TrackedAlloc.h"
#include "tests/media/support/CacheFixture.h"
#include "tools/mediapeer/PeerCore.h"

namespace zorva::media {
namespace {

using testing::Items;

class ReceiveCache : public testing::CacheFixture {};

// A step of a scripted run: push a single-form packet of a speaker, let time pass, or pull.
struct Step {
  enum Kind { push, wait, pull } kind;
  std::uint32_t uid = 0;
  std::uint32_t seq = 0;  // packet number; wait: milliseconds
  Items expect = {};
};
Step Push(std::uint32_t uid, std::uint32_t seq) { return {Step::push, uid, seq}; }
Step Wait(int ms) { return {Step::wait, 0, static_cast<std::uint32_t>(ms)}; }
Step Pull(Items expect) { return {Step::pull, 0, 0, std::move(expect)}; }

struct Script {
  const char* name;
  std::vector<Step> steps;
};

TEST_F(ReceiveCache, OrderDeadlinesAndMarkersOnTheManualClock) {
  const Script scripts[] = {
      {"keys 5, 7, 6: 6 and 7 leave together",
       {Push(7, 10), Pull({"7:5"}), Push(7, 14), Pull({}), Push(7, 12), Pull({"7:6", "7:7"})}},
      {"7 waits for 6 and leaves exactly at its deadline",
       {Push(7, 10), Pull({"7:5"}), Push(7, 14), Wait(399), Pull({}), Wait(1), Pull({"7:7"})}},
      {"more than nine groups ahead forces the oldest groups out at once",
       {Push(7, 10), Push(7, 16), Push(7, 54), Pull({"7:5", "7:8"}), Wait(400), Pull({"7:27"})}},
      {"a speaker silent for five seconds ends with one marker",
       {Push(7, 10), Pull({"7:5"}), Wait(4999), Pull({}), Wait(1), Pull({"end 7/1"}), Wait(6000), Pull({}),
        Push(7, 40), Pull({"7:20"})}},
      {"a missing frame that comes while later ones wait to be pulled takes its place among them",
       {Push(7, 10), Push(7, 16), Push(7, 54), Push(7, 12), Push(7, 16), Pull({"7:5", "7:6", "7:8"})}},
      {"two speakers are ordered apart",
       {Push(7, 10), Push(8, 3), Push(8, 7), Push(7, 12), Pull({"8:1", "7:5", "7:6"}), Push(8, 5),
        Pull({"8:2", "8:3"})}},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.name);
    caches_ = std::make_unique<ReceiveCaches>();
    for (const Step& step : script.steps) {
      if (step.kind == Step::push) {
        EXPECT_EQ(push(single(step.uid, step.seq)), 0);
      } else if (step.kind == Step::wait) {
        advance(static_cast<int>(step.seq));
      } else {
        EXPECT_EQ(pull(), step.expect);
      }
    }
  }
}

TEST_F(ReceiveCache, MissingFrameCountsAsLostAtTheDeadline) {
  push(single(7, 10));
  pull();
  push(single(7, 14));
  advance(400);
  EXPECT_EQ(pull(), (Items{"7:7"}));
  speaker_stat entries[kSpeakerCaches];
  ASSERT_EQ(caches_->cache_stat(this, entries, 0), 1);
  EXPECT_EQ(entries[0].uid, 7);
  EXPECT_EQ(entries[0].played, 2);
  EXPECT_EQ(entries[0].lost, 1);
  EXPECT_EQ(entries[0].group, 2);
  EXPECT_EQ(entries[0].period_ms, 400);
  // The other block keeps its own counts; a taking restarts only its own.
  ASSERT_EQ(caches_->cache_stat(this, entries, 1), 1);
  EXPECT_EQ(entries[0].played, 2);
  EXPECT_EQ(entries[0].period_ms, 0);
  ASSERT_EQ(caches_->cache_stat(this, entries, 0), 1);
  EXPECT_EQ(entries[0].played, 0);
}

TEST_F(ReceiveCache, DuplicatesStopTheRestOfTheirMessage) {
  packets_stat stat;
  push(chain(7, 2, {100, 101}), &stat);
  EXPECT_EQ(stat.frames_ok, 2);
  packets_stat again;
  push(chain(7, 4, {101, 102, 103}), &again);
  EXPECT_EQ(again.frames_dup, 3);
  EXPECT_EQ(again.frames_ok, 0);
  EXPECT_EQ(pull(), (Items{"7:100", "7:101"}));
  packets_stat single_dup;
  push(single(8, 10));
  push(single(8, 10), &single_dup);
  EXPECT_EQ(single_dup.frames_dup, 1);
}

TEST_F(ReceiveCache, LateFramesGoAsideOrRestartTheSpeaker) {
  push(single(7, 100));
  pull();
  push(single(7, 120));
  advance(400);
  EXPECT_EQ(pull(), (Items{"7:60"}));
  packets_stat late;
  push(single(7, 110), &late);  // key 55: within 40 keys below the last one out
  EXPECT_EQ(late.frames_late, 1);
  Items late_items;
  EXPECT_EQ(pull(&late_items), Items{});
  EXPECT_EQ(late_items, (Items{"7:55"}));
  EXPECT_EQ(caches_->taken(), 1);
  packets_stat restart;
  push(single(7, 20), &restart);  // key 10: the speaker started a new sequence
  EXPECT_EQ(restart.frames_late, 1);
  EXPECT_EQ(caches_->taken(), 0);
  EXPECT_EQ(pull(), Items{});  // released at once, without a marker
}

TEST_F(ReceiveCache, ChainFormRestartDropsTheRestOfTheMessage) {
  push(chain(7, 2, {200, 201}));
  advance(400);
  EXPECT_EQ(pull(), (Items{"7:200", "7:201"}));
  packets_stat stat;
  push(chain(7, 4, {5, 6, 7}), &stat);  // far below: the cache is released by the first frame
  EXPECT_EQ(stat.frames_late, 3);
  EXPECT_EQ(caches_->taken(), 0);
  packets_stat next;
  push(chain(7, 6, {8, 9}), &next);
  EXPECT_EQ(next.frames_ok, 2);
}

TEST_F(ReceiveCache, EighthSpeakerIsRefusedAndItsFramesReleased) {
  for (std::uint32_t uid = 1; uid <= kSpeakerCaches; ++uid) EXPECT_EQ(push(single(uid, 2)), 0);
  audio_buffer* refused = chain(8, 2, {1, 2, 3});
  const std::int64_t live = debug_live_blocks();
  packets_stat stat;
  EXPECT_EQ(push(refused, &stat), -1);
  EXPECT_EQ(stat.frames_nocache, 3);
  EXPECT_TRUE(log_.contains("can't find uid 8, sid 1 failed"));
  EXPECT_EQ(debug_live_blocks(), live - 4);  // three frames and the chain's empty buffer
}

TEST_F(ReceiveCache, ClearHoldsTheSpeakerFor400Ms) {
  push(single(7, 10));
  push(single(9, 10));
  caches_->cache_clear(7, 1);
  EXPECT_EQ(pull(), (Items{"end 7/1", "9:5"}));
  EXPECT_EQ(push(single(7, 12)), -1);
  advance(399);
  EXPECT_EQ(pull(), Items{});
  EXPECT_EQ(push(single(7, 14)), -1);
  EXPECT_EQ(push(single(7, 14, 2)), 0);  // the same speaker in another sub-channel is not held
  advance(1);
  EXPECT_EQ(pull(), (Items{"7:7"}));
  EXPECT_EQ(push(single(7, 16)), 0);
  EXPECT_EQ(pull(), (Items{"7:8"}));
}

TEST_F(ReceiveCache, HoldEndsOnTimeBehindALaterIdleCache) {
  push(single(7, 10));
  caches_->cache_clear(7, 1);
  EXPECT_EQ(pull(), (Items{"end 7/1"}));
  advance(100);
  push(single(9, 10));
  EXPECT_EQ(pull(), (Items{"9:5"}));  // speaker 9 goes idle, ahead of the hold
  advance(300);
  pull();
  EXPECT_EQ(push(single(7, 12)), 0);
}

TEST_F(ReceiveCache, ClearOfAnySpeakerInASubChannel) {
  push(single(7, 10, 3));
  push(single(8, 10, 3));
  push(single(9, 10, 4));
  caches_->cache_clear(-1, 3);
  const Items items = pull();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2], "9:5");
  EXPECT_EQ(std::count(items.begin(), items.end(), "end 7/3") + std::count(items.begin(), items.end(), "end 8/3"), 2);
}

TEST_F(ReceiveCache, SequenceGapsNameEachMissingPacketOnce) {
  struct Case {
    std::uint32_t uid;
    std::vector<std::uint32_t> seqs;
    std::vector<std::int32_t> lost;
  };
  const Case cases[] = {
      {7, {2, 4, 8, 10}, {-1, -1, 6, -1}},
      {8, {1, 3, 7}, {-1, -1, 5}},
      {9, {2, 10, 4}, {-1, 4, 6}},  // 4, 6, 8 missing: the oldest first, one per message
      {10, {0, 4, 6}, {-1, -1, -1}},  // a first number 0 leaves the window empty
  };
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < c.seqs.size(); ++i) {
      packets_stat stat;
      push(single(c.uid, c.seqs[i]), &stat);
      EXPECT_EQ(stat.lost_seq, c.lost[i]) << c.uid << " at " << c.seqs[i];
    }
  }
}

TEST_F(ReceiveCache, ParityChangeIsLoggedAndTaken) {
  packets_stat stat;
  push(single(7, 2), &stat);
  push(single(7, 5), &stat);
  EXPECT_TRUE(log_.contains("seqlost: fatal error, the seq is unexpected"));
}

// A speaker keeps the parity it starts with, whichever it is: the embedded world's speakers number
// their packets as a client does, and an odd-numbered speaker is as good.
TEST_F(ReceiveCache, EachSpeakerKeepsItsOwnParity) {
  struct Case {
    const char* name;
    std::uint32_t uid;
    std::uint32_t (*seq)(std::uint32_t packet);
  };
  const Case cases[] = {
      {"the world's speaker", 21, [](std::uint32_t p) { return mediapeer::PeerCore::speaker_seq(p); }},
      {"an odd speaker", 22, [](std::uint32_t p) { return 2 * p + 1; }},
  };
  for (const auto& c : cases) {
    for (std::uint32_t packet = 0; packet < 20; ++packet) {
      packets_stat stat;
      push(single(c.uid, c.seq(packet)), &stat);
      EXPECT_EQ(stat.lost_seq, -1) << c.name << " at packet " << packet;
    }
    EXPECT_FALSE(log_.contains("the seq is unexpected")) << c.name;
  }
  EXPECT_EQ(mediapeer::PeerCore::speaker_seq(0) % 2, 0u);
  EXPECT_EQ(mediapeer::PeerCore::speaker_seq(1) - mediapeer::PeerCore::speaker_seq(0), 2u);
}

TEST_F(ReceiveCache, OwnVoiceIsOrderedButNeverReported) {
  push(single(7, 4, 1, kKindLocalCopy));
  push(single(7, 2, 1, kKindLocalCopy));
  push(single(7, 6, 1, kKindLocalCopy));
  EXPECT_EQ(pull(), (Items{"7:2", "7:3"}));
  speaker_stat entries[kSpeakerCaches];
  EXPECT_EQ(caches_->cache_stat(this, entries, 0), 0);
}

TEST_F(ReceiveCache, RegroupingDeliversHeldFramesAtTheNextPull) {
  push(single(7, 10));
  push(single(7, 14));
  EXPECT_EQ(caches_->cache_adjust(this, 4, 150), 0);
  EXPECT_EQ(pull(), (Items{"7:5", "7:7"}));
  EXPECT_EQ(caches_->cache_adjust(this, -1, 200), 0);
  caches_->cache_clear2(this);
  EXPECT_EQ(caches_->taken(), 0);
  EXPECT_EQ(pull(), Items{});
}

}  // namespace
}  // namespace zorva::media
