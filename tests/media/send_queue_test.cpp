// A link's send queue, and the packets that several queues and the resend cache share.
#include <gtest/gtest.h>

#include <vector>

#include "media/net/SendQueue.h"

namespace zorva::media {
namespace {

// Packets over buffers of the test's own, whose release is counted.
struct SendQueue : ::testing::Test {
  static inline int released = 0;
  static void count_release(audio_buffer*) { ++released; }
  std::uint8_t bytes[4][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}};
  audio_buffer buffers[4] = {};

  void SetUp() override { released = 0; }
  output_packet* packet(int i) {
    buffers[i] = {&buffers[i], &buffers[i], 4, bytes[i], &SendQueue::count_release};
    return packet_new(&buffers[i]);
  }
  static std::vector<int> order(socket_buf_list& q) {
    std::vector<int> seen;
    while (output_packet* p = q.packet_pop()) {
      seen.push_back(p->buffer->data[0]);
      packet_unref(p);
    }
    return seen;
  }
};

TEST_F(SendQueue, PushSaysWhenToWakeTheWriterAndADetachedQueueTakesNothing) {
  socket_buf_list q;
  output_packet* a = packet(0);
  output_packet* b = packet(1);
  EXPECT_EQ(q.packet_push(a), -1) << "a queue starts detached";
  EXPECT_EQ(a->refs.load(), 1) << "a refused push takes no reference";
  EXPECT_EQ(q.packet_head(), nullptr);

  q.attach(0);
  EXPECT_EQ(q.packet_push(a), 1) << "the first packet wakes the writer";
  EXPECT_EQ(q.packet_push(b), 0) << "the writer is awake already";
  EXPECT_EQ(q.packet_head(), a);
  EXPECT_EQ(a->refs.load(), 2);

  q.buflist_detach();
  EXPECT_EQ(q.index(), -1);
  EXPECT_EQ(q.packet_head(), nullptr);
  EXPECT_EQ(q.packet_push(a), -1);
  EXPECT_EQ(a->refs.load(), 1) << "detaching drops the queue's references";
  EXPECT_EQ(b->refs.load(), 1);
  EXPECT_EQ(released, 0);
  packet_unref(a);
  packet_unref(b);
  EXPECT_EQ(released, 2);
}

TEST_F(SendQueue, PopTakesTheOldestOrThePacketNamed) {
  socket_buf_list q;
  q.attach(0);
  output_packet* p[3] = {packet(0), packet(1), packet(2)};
  for (auto* x : p) {
    q.packet_push(x);
    packet_unref(x);  // the queue's reference is the last one
  }
  output_packet* middle = q.packet_pop(p[1]);
  ASSERT_EQ(middle, p[1]);
  EXPECT_EQ(released, 0) << "the caller drops the reference it was given";
  EXPECT_EQ(q.packet_pop(p[1]), nullptr) << "no longer queued";
  packet_unref(middle);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(order(q), (std::vector<int>{1, 3}));
  EXPECT_EQ(q.packet_pop(), nullptr);
  EXPECT_EQ(released, 3);
}

// One voice packet waits in both UDP links' queues and in the resend cache: each holder's release
// leaves it whole for the others, and the last one frees its bytes.
TEST_F(SendQueue, ASharedPacketLivesUntilItsLastHolderLetsGo) {
  output_packet* p = packet(3);
  {
    socket_buf_list first, second;
    first.attach(0);
    second.attach(1);
    ASSERT_EQ(first.packet_push(p), 1);
    ASSERT_EQ(second.packet_push(p), 1);
    output_packet* cached = p;  // the creator's reference, kept as the resend cache keeps it

    first.buflist_detach();
    EXPECT_EQ(released, 0);
    packet_unref(cached);
    EXPECT_EQ(released, 0);
    ASSERT_EQ(second.packet_head(), p);
    EXPECT_EQ(second.packet_head()->buffer->data[0], 4);
    // second goes out of scope with the packet still queued
  }
  EXPECT_EQ(released, 1);
}

}  // namespace
}  // namespace zorva::media
