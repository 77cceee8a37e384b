#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "media/base/AudioBuffer.h"
#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/base/MediaPacket.h"
#include "media/base/MutexPool.h"
#include "media/base/TrackedAlloc.h"
#include "media/base/WinEvent.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva::media {
namespace {

// Death tests read standard error; the engine logs to standard output until a hook is set.
int stderr_hook(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  return 0;
}

class BufferPool : public ::testing::Test {
 protected:
  void SetUp() override { buf_pool_destroy(); }
  void TearDown() override { buf_pool_destroy(); }
};

TEST_F(BufferPool, SizeClassesAreFoundAgainAndLimitedToSixteen) {
  EXPECT_EQ(buf_length_register(0), -1);
  const int first = buf_length_register(100);
  EXPECT_EQ(buf_length_register(100), first);
  for (int len = 1; len <= 15; ++len) EXPECT_GE(buf_length_register(len), 0) << len;
  EXPECT_EQ(buf_length_register(9999), -1);  // the seventeenth distinct length
  EXPECT_EQ(buf_alloc(16), nullptr);
}

TEST_F(BufferPool, GivenBackBuffersAreReusedAndAtMostFourStayIdle) {
  const int index = buf_length_register(64);
  std::vector<audio_buffer*> taken;
  for (int i = 0; i < 5; ++i) taken.push_back(buf_alloc(index));
  const std::int64_t live = debug_live_blocks();
  taken[0]->data += 10;
  taken[0]->length = 3;
  audio_buffer* first = taken[0];
  for (audio_buffer* b : taken) b->release(b);
  EXPECT_EQ(buf_pool_idle(index), kIdlePerClass);
  EXPECT_EQ(debug_live_blocks(), live - 1);  // the fifth was freed, not pooled

  audio_buffer* again = buf_alloc(index);
  EXPECT_EQ(again, first);  // the free list is taken from its head
  EXPECT_EQ(again->length, 64);
  EXPECT_EQ(buf_consumed(again), 0);
  EXPECT_EQ(again->next, again);
  again->release(again);
}

// The engine empties the pool when it stops while buffers are still out (a studio's cache, a
// decoder's last frame): given back later, each is freed with its own block, never filed under a
// class of another length; and whoever still holds an index from before gets buffers with room for
// the length it knew, whatever class took the slot since.
TEST_F(BufferPool, BuffersOutWhenThePoolIsEmptiedAreFreedWhenGivenBack) {
  const std::int64_t live = debug_live_blocks();
  const int index = buf_length_register(64);
  audio_buffer* out = buf_alloc(index);
  audio_buffer* idle = buf_alloc(index);
  idle->release(idle);
  ASSERT_EQ(buf_pool_idle(index), 1);
  buf_pool_destroy();
  EXPECT_EQ(buf_pool_idle(index), -1);
  EXPECT_EQ(buf_alloc(index), nullptr) << "an emptied class makes no buffers";
  EXPECT_EQ(debug_live_blocks(), live + 1) << "only the buffer still out is alive";
  // Sixteen shorter lengths take every slot, the old one's too.
  std::vector<int> others;
  for (int length = 1; length <= kSizeClasses; ++length) others.push_back(buf_length_register(length));
  for (int other : others) ASSERT_GE(other, 0);
  out->release(out);
  EXPECT_EQ(debug_live_blocks(), live) << "the 64-byte buffer was kept";
  for (int other : others) EXPECT_EQ(buf_pool_idle(other), 0) << "a 64-byte buffer filed under another length";
  audio_buffer* stale = buf_alloc(index);
  ASSERT_NE(stale, nullptr);
  std::memset(stale->data, 0x5a, 64);  // the sanitizer stops a write past the buffer
  stale->release(stale);
}

TEST_F(BufferPool, UnpooledBuffersKeepTheirLengthAndFreeWhole) {
  const std::int64_t live = debug_live_bytes();
  audio_buffer* empty = buf_alloc2(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->length, 0);
  audio_buffer* b = buf_alloc2(40);
  b->data += 7;
  EXPECT_EQ(buf_consumed(b), 7);
  b->release(b);
  empty->release(empty);
  EXPECT_EQ(debug_live_bytes(), live);
}

TEST(TrackedAllocator, CountsLiveBytesAndRefusesEmptyBlocks) {
  EXPECT_EQ(debug_malloc(0, "t", __LINE__), nullptr);
  EXPECT_EQ(debug_malloc(-5, "t", __LINE__), nullptr);
  const std::int64_t live = debug_live_bytes();
  void* a = debug_calloc(4, 25, "t", __LINE__);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(a)[99], 0);
  EXPECT_EQ(debug_live_bytes(), live + 100);
  debug_free(a);
  debug_free(nullptr);
  EXPECT_EQ(debug_live_bytes(), live);
}

TEST(TrackedAllocatorDeathTest, SecondReleaseStopsTheProcess) {
  EXPECT_DEATH(
      {
        media_set_log_hook(stderr_hook);
        void* block = debug_malloc(16, "twice", __LINE__);
        debug_free(block);
        debug_free(block);
      },
      "trying free for the second time");
}

TEST(MediaLog, WithoutAHookEngineLinesGoToTheClientLogNeverToStandardOutput) {
  zorva::test::TempDir dir;
  zorva::test::LogTrap log(dir / "log");
  const media_log_hook before = get_log_hook();
  media_set_log_hook(nullptr);
  ::testing::internal::CaptureStdout();
  media_log("bugs: stream_4 has no ts field %d", 7);
  const std::string out = ::testing::internal::GetCapturedStdout();
  media_set_log_hook(before);
  EXPECT_EQ(out, "");
  EXPECT_NE(log.everything().find("bugs: stream_4 has no ts field 7"), std::string::npos);
}

TEST(MediaClock, ManualClockDrivesMilliseconds) {
  auto clock = std::make_shared<ManualClock>();
  media_clock_use(clock);
  EXPECT_EQ(now(), 0u);
  clock->advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(now(), 1000u);
  clock->advance(std::chrono::microseconds(999));
  EXPECT_EQ(now(), 1000u);  // truncated
  EXPECT_EQ(timer_init(), 0);
  EXPECT_EQ(now(), 0u);
  media_clock_use(nullptr);
}

TEST(MediaClock, ComparisonsSurviveTheWrap) {
  EXPECT_TRUE(time_after(5, 0xFFFFFFF0u));
  EXPECT_FALSE(time_after(0xFFFFFFF0u, 5));
  EXPECT_FALSE(time_after(7, 7));
}

TEST(MutexPool, BindsLazilyAndGivesBack) {
  std::int32_t handle = 0;
  const int bound = mutex_pool_bound();
  std::mutex& m = mutex_get(&handle);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(&mutex_get(&handle), &m);
  EXPECT_EQ(mutex_pool_bound(), bound + 1);
  mutex_put(&handle);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(mutex_pool_bound(), bound);
  std::int32_t value = 10;
  atomic_sub_func(&value, 3);
  EXPECT_EQ(value, 7);
}

TEST(MutexPoolDeathTest, ExhaustionFailsLoudly) {
  EXPECT_DEATH(
      {
        media_set_log_hook(stderr_hook);
        std::vector<std::int32_t> handles(kMutexPoolSlots, 0);
        for (auto& h : handles) mutex_get(&h);
      },
      "mutex pool exhausted");
}

TEST(WinEvent, TimeForwardCarriesNanosecondsIntoSeconds) {
  struct Case {
    timespec from;
    int ms;
    timespec want;
  } cases[] = {
      {{10, 0}, 0, {10, 0}},
      {{10, 0}, 1500, {11, 500000000}},
      {{10, 999000000}, 1, {11, 0}},
      {{10, 600000000}, 400, {11, 0}},
      {{10, 600000000}, 2399, {12, 999000000}},
      {{10, 999999999}, 5000, {15, 999999999}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from.tv_sec) + "s " + std::to_string(c.from.tv_nsec) + "ns + " + std::to_string(c.ms));
    const timespec got = time_forward(c.from, c.ms);
    EXPECT_EQ(got.tv_sec, c.want.tv_sec);
    EXPECT_EQ(got.tv_nsec, c.want.tv_nsec);
  }
}

// What two looks without waiting (0 ms) see after the event's set-up: an automatic-reset event
// lets one wait through per signal, however often it was signalled; a manual-reset one stays
// signalled until reset.
TEST(WinEvent, SignalsAreTakenByOneWaitUnlessManualReset) {
  struct Case {
    const char* name;
    bool manual, initially;
    int sets;
    bool reset;
    int first, second;
  } cases[] = {
      {"never signalled", false, false, 0, false, 1, 1},
      {"starts signalled", false, true, 0, false, 0, 1},
      {"signalled twice", false, false, 2, false, 0, 1},
      {"manual reset", true, false, 1, false, 0, 0},
      {"manual reset, reset", true, true, 1, true, 1, 1},
      {"reset before the wait", false, false, 1, true, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win_event e(c.manual, c.initially);
    for (int i = 0; i < c.sets; ++i) e.set_event();
    if (c.reset) e.reset_event();
    EXPECT_EQ(e.wait_object(0), c.first);
    EXPECT_EQ(e.wait_object(0), c.second);
  }
}

TEST(WinEvent, WaitsEndWithTheSignalOrTheirTime) {
  win_event e(false, false);
  EXPECT_EQ(e.wait_object(1), 1) << "a time-out";
  for (const int limit : {-1, 600000}) {
    SCOPED_TRACE(limit);
    int result = 2;
    std::thread waiter([&] { result = e.wait_object(limit); });
    e.set_event();
    waiter.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(e.wait_object(0), 1) << "the wait took the signal";
  }
}

TEST(MediaPacket, HeaderIsSevenHostWords) {
  audio_buffer* b = buf_alloc2(kMediaHeaderSize + 2);
  set_packet_header(b, {kKindLocalCopy, 7, 0xFFFFFFFF, 4, 5, 0, 98});
  std::uint32_t words[7];
  std::memcpy(words, b->data, sizeof(words));
  EXPECT_EQ(words[0], 0x00010002u);
  EXPECT_EQ(words[2], 0xFFFFFFFFu);
  EXPECT_EQ(words[6], 98u);
  EXPECT_EQ(packet_header(b).uid, 7u);
  b->release(b);
}

}  // namespace
}  // namespace zorva::media
