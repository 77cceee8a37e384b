// Objects that several threads reach at once, run as the threads of the program run them: a media
// channel left while the media thread asks for its statistics and the capture thread pushes its
// voice, a paced device opened again while its pacing thread runs, and a mixer whose inputs come
// and go while the render thread pulls it. These tests are built with
// AddressSanitizer (a channel freed under a user) and with ThreadSanitizer (unguarded fields).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "media/device/AudioDevice.h"
#include "media/device/EntryPool.h"
#include "media/net/MediaClient.h"
#include "media/net/ReceiveCache.h"
#include "media/processing/DeviceMixer.h"
#include "tests/media/support/ChannelFixture.h"

namespace zorva::media {
namespace {

using mediapeer::PeerServer;

int quiet_event(mc_handle, int code, const char*, int) {
  return code == MC_EVENT_RECONNECT_FAILED || code == MC_EVENT_SELECT_BUSY ? 100 : 0;
}
void drop_data(mc_handle, int, audio_buffer* b) { b->release(b); }

mc_handle enter(PeerServer& peer, std::uint32_t uid) {
  const std::uint16_t tcp[] = {peer.tcp_port()};
  const std::uint16_t udp[] = {peer.udp_port(0)};
  const mc_server_addr proxy{ip_loopback(), 1, udp, 1, tcp};
  const mc_server_addr* list[] = {&proxy};
  const mc_handle h = mc_enter_chan(quiet_event, drop_data, list, 1, uid, 500, 501, "cookie", 6, 0);
  if (h == kNoChannel) return h;
  mc_set_udplink_nr(h, 1);
  mc_audio_packts_format(h, 0, 4);
  return mc_active_network(h, 0, nullptr, 0, 5000) == 0 ? h : kNoChannel;
}

class ChannelLifetime : public testing::ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    mc_initialize();
  }
  void TearDown() override {
    mc_finalize();
    ChannelFixture::TearDown();
  }
};

// One user thread: runs op until told to stop, counting the calls and the calls refused.
struct User {
  std::atomic<int> calls{0}, refused{0};
  std::atomic<bool> stop{false};
  std::thread thread;
  template <class Op>
  void start(Op op) {
    thread = std::thread([this, op] {
      while (!stop) {
        if (op() != 0) ++refused;
        ++calls;
      }
    });
  }
  void wait_calls(int n) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (calls < n && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
  }
  void finish() {
    stop = true;
    thread.join();
  }
};

TEST_F(ChannelLifetime, LeavingWhileTheMediaAndCaptureThreadsUseTheChannelFreesNothingInUse) {
  PeerServer peer;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const mc_handle h = enter(peer, 7);
    ASSERT_NE(h, kNoChannel);
    ASSERT_EQ(mc_push_audio(h, 0, nullptr, 1, 0), 0);  // speaking: frames are packed and queued
    User media, capture;
    media.start([h] {
      chan_stat st;
      return mc_stat(h, &st);
    });
    capture.start([h] {
      audio_buffer* f = buf_alloc2(38);
      std::memset(f->data, 'v', 38);
      return mc_push_audio(h, 0, f, 0, 0);
    });
    media.wait_calls(2);
    capture.wait_calls(50);
    mc_leave_chan(h);
    // Both go on with the handle they hold, which now names no channel.
    const int media_then = media.calls, capture_then = capture.calls;
    media.wait_calls(media_then + 3);
    capture.wait_calls(capture_then + 3);
    media.finish();
    capture.finish();
    EXPECT_GE(media.refused, 2);
    EXPECT_GE(capture.refused, 2);
    chan_stat st;
    EXPECT_EQ(mc_stat(h, &st), -1);
  }
}

TEST_F(ChannelLifetime, AHandleThatWasLeftNamesNoChannelEnteredLater) {
  PeerServer peer;
  const mc_handle first = enter(peer, 7);
  ASSERT_NE(first, kNoChannel);
  mc_leave_chan(first);
  // The allocator is free to put the next channel where the first one was.
  std::vector<mc_handle> later;
  for (int i = 0; i < 3; ++i) {
    const mc_handle h = enter(peer, 8 + i);
    ASSERT_NE(h, kNoChannel);
    later.push_back(h);
    EXPECT_NE(h, first);
    EXPECT_EQ(mc_set_udplink_nr(first, 1), -1);
    EXPECT_EQ(mc_push_text(first, "to nobody", 0, 0), -1);
  }
  for (mc_handle h : later) mc_leave_chan(h);
}

TEST(PacedDeviceThreads, OpeningAgainWhileThePacingThreadRunsIsSafe) {
  NullDevice device;
  std::atomic<int> rendered{0};
  DeviceCallbacks cb;
  cb.user = &rendered;
  cb.render = [](void* user, std::int16_t*, int) { ++*static_cast<std::atomic<int>*>(user); };
  const audio_format mono{1, 8000, 16};
  ASSERT_TRUE(device.open(mono, mono, 10, cb));
  ASSERT_TRUE(device.start_render());
  device.start_thread();
  for (int period : {20, 10, 40, 10}) {
    const int before = rendered;
    ASSERT_TRUE(device.open(mono, mono, period, cb));
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rendered == before && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
    EXPECT_GT(rendered, before) << period;
  }
  device.stop_thread();
  EXPECT_GE(device.periods_run(), 4);
}

// The render thread pulls while the media thread adds and drops speakers (at the device's rate and
// at another, so resamplers are made and freed too): no pull fails or reads a slot being written.
// So for the software mixer and for the device's mixer, whose converters carry each render call to
// an input under the input's id and its slot's mutex.
TEST(MixerThreads, InputsAddedAndDroppedWhileTheRenderThreadPullsAreSafe) {
  ASSERT_EQ(entry_init(8), 0);
  const audio_format out{1, 16000, 16};
  const mixer_pull_fn tone = [](void*, audio_buffer* list, audio_buffer*) {
    for (int i = 0; i < list->length / 2; ++i) reinterpret_cast<std::int16_t*>(list->data)[i] = 1000;
    return list->length;
  };
  for (const mixer_operations* ops : {&generic_mop, &ios_mop}) {
    const int mixer = ops->create(&out, 4);
    ASSERT_GE(mixer, 0);
    User render;
    std::vector<std::int16_t> samples(320);
    render.start([&] {
      std::uint32_t flags = 0;
      mixer_render_params params{&flags, nullptr, 0, 320};
      audio_buffer head;
      buf_list_init(&head);
      audio_buffer p{nullptr, nullptr, sizeof params, reinterpret_cast<std::uint8_t*>(&params), [](audio_buffer*) {}};
      if (ops == &ios_mop) buf_link_tail(&head, &p);  // the device's mixer reads the render call first
      audio_buffer b{nullptr, nullptr, 640, reinterpret_cast<std::uint8_t*>(samples.data()), [](audio_buffer*) {}};
      buf_link_tail(&head, &b);
      const int got = ops->pull(mixer, &head);
      return got >= 0 ? 0 : 1;
    });
    for (int round = 0; round < 400; ++round) {
      const audio_format in{round % 3 == 0 ? 2 : 1, round % 2 == 0 ? 16000 : 8000, 16};
      const int slot = ops->config_input(mixer, -1, &in, tone, nullptr);
      ASSERT_GE(slot, 0);
      if (round % 4 == 3) std::this_thread::yield();
      ASSERT_EQ(ops->config_input(mixer, slot, nullptr, nullptr, nullptr), 0);
    }
    render.wait_calls(50);
    render.finish();
    EXPECT_EQ(render.refused, 0);
    EXPECT_GT(render.calls, 0);
    ops->destroy(mixer);
  }
}

}  // namespace
}  // namespace zorva::media
