// Two engines talk through the media proxy peer on loopback, each capturing from a WAV file and
// rendering into one: what each renders is the other's speech (energy envelopes correlate), and
// the capture-to-render latency is reported. Time is the manual clock, moved one device period at
// a time; after each voice packet the test waits until the other engine's caches hold it, so the
// run is the same however loaded the machine is.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "media/base/MediaClock.h"
#include "media/device/EntryPool.h"
#include "media/device/Wav.h"
#include "media/engine/MediaEngine.h"
#include "media/net/Sockets.h"
#include "media/protocol/Messages.h"
#include "tests/media/SpeechSamples.h"
#include "tools/mediapeer/PeerServer.h"

namespace zorva::media {
namespace {

constexpr int kRate = 8000;
constexpr int kPeriodMs = 20;
constexpr int kPeriodSamples = kRate * kPeriodMs / 1000;

std::atomic<int> g_udp_logins{0};
int on_event(mc_handle, int code, const char*, int) {
  if (code == MC_EVENT_UDP_LOGGED_IN) ++g_udp_logins;
  return code == MC_EVENT_RECONNECT_FAILED ? 100 : 0;
}
void on_data(mc_handle, int, audio_buffer* b) { buf_release(b); }

void write_wav(const std::string& path, const std::vector<std::int16_t>& samples) {
  const auto header = wav_header({1, kRate, 16}, static_cast<std::uint32_t>(samples.size() * 2));
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(header.data(), 1, header.size(), f);
  std::fwrite(samples.data(), 2, samples.size(), f);
  std::fclose(f);
}

// Waits (in real time, bounded so that a broken run ends) until pred holds.
template <typename Pred>
bool wait_for(Pred pred) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > bound) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits until the proxy has received both UDP copies of a's first `packets` voice packets (a sends
// each one twice), so that a hold set now catches the next packet and nothing before it.
bool wait_sent(mediapeer::PeerServer& peer, int packets) {
  return peer.wait([packets](const mediapeer::PeerServer::State& st) {
    int copies = 0;
    for (const auto& seen : st.seen) copies += seen.datagram && seen.number == kMsgQualityVoice ? 1 : 0;
    return copies >= 2 * packets;
  });
}

// One engine: its file device, session, caches, channel, player and stream.
struct Side {
  std::string in_path, out_path;
  std::uint32_t uid;
  std::shared_ptr<ManualClock> clock;
  ReceiveCaches caches;
  FileDevice device;
  AudioSession session;
  std::unique_ptr<MediaEngine> engine;
  mc_handle channel = kNoChannel;
  player* p = nullptr;
  int slot = -1;
  net_stream_stat stat;
  capture_writer* upload = nullptr;

  Side(std::string in, std::string out, std::uint32_t id, std::shared_ptr<ManualClock> c)
      : in_path(std::move(in)), out_path(std::move(out)), uid(id), clock(c), device(in_path, out_path, c) {
    engine_options o;
    o.media_thread = false;
    o.render_format = {1, kRate, 16};
    o.caches = &caches;
    engine = std::make_unique<MediaEngine>(device, session, o);
  }

  // proxies: 1, or 2 records of the same proxy with one UDP port each (room for two UDP links).
  void enter(mediapeer::PeerServer& peer, bool speaks = true, int proxies = 1) {
    const std::uint16_t tcp[] = {peer.tcp_port()};
    const std::uint16_t udp[] = {peer.udp_port(0), peer.udp_port(1)};
    const mc_server_addr first{ip_loopback(), 1, udp, 1, tcp}, second{ip_loopback(), 1, udp + 1, 1, tcp};
    const mc_server_addr* list[] = {&first, &second};
    channel = mc_enter_chan(on_event, on_data, list, proxies, uid, 500, 501, "cookie", 6, 0, &caches);
    ASSERT_NE(channel, kNoChannel);
    // The glue's order of calls.
    mc_set_udplink_nr(channel, 1);
    mc_adjust_cache(channel, -1, 400);
    mc_audio_packts_format(channel, 0, 4);
    const int logins = g_udp_logins.load();
    ASSERT_EQ(mc_active_network(channel, 0, nullptr, 0, 5000), 0);
    ASSERT_TRUE(wait_for([&] { return g_udp_logins.load() > logins; }));
    mc_reject(channel, 0, 0, 3);
    p = engine->player_create(&generic_mop, 1, 16, kRate);
    ASSERT_NE(p, nullptr);
    slot = engine->network_stream_play(net_stream_config{0, channel, &kMcNetOps}, p, &stat);
    ASSERT_EQ(slot, 0);
    if (!speaks) return;
    capture_params speex;
    speex.quality = 8;
    upload = engine->network_stream_upload_start(slot, speex);
    ASSERT_NE(upload, nullptr);
  }

  void leave() {
    if (channel == kNoChannel) return;
    engine->network_stream_stop(slot);
    engine->player_destroy(p);
    mc_leave_chan(channel);
    channel = kNoChannel;
    engine.reset();
    device.close_output();
  }
  ~Side() { leave(); }
};

struct EngineEndToEnd : ::testing::Test {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::string dir;
  void SetUp() override {
    media_clock_use(clock);
    clock->advance(std::chrono::seconds(1000));
    ASSERT_EQ(entry_init(8), 0);
    backend_init();
    // A folder of this run's own: test programs run side by side.
    dir = ::testing::TempDir() + "/zorva_e2e_" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  }
  void TearDown() override {
    for (const char* name : {"a_in", "b_in", "a_out", "b_out"}) std::remove(path(name).c_str());
    ::rmdir(dir.c_str());
    backend_cleanup();
    media_clock_use(nullptr);
  }
  std::string path(const char* name) const { return dir + "/zorva_e2e_" + name + ".wav"; }

  // One device period on both sides. Every fourth period makes a voice packet on each side that
  // speaks; the test then waits until each side's caches took in what they are expected to hold
  // (`expected_a`, `expected_b` frames since `enter`), and runs both media thread passes.
  void period(Side& a, Side& b, int i, std::int64_t expected_a, std::int64_t expected_b) {
    clock->advance(std::chrono::milliseconds(kPeriodMs));
    a.device.pump();
    b.device.pump();
    if (i % 4 != 0) return;
    ASSERT_TRUE(wait_for([&] { return a.caches.frames_accepted() >= expected_a; }))
        << i << " " << a.caches.frames_accepted() << " " << expected_a;
    ASSERT_TRUE(wait_for([&] { return b.caches.frames_accepted() >= expected_b; }))
        << i << " " << b.caches.frames_accepted() << " " << expected_b;
    ASSERT_TRUE(a.engine->pass());
    ASSERT_TRUE(b.engine->pass());
  }
};

// Speech with silence around it: `lead` seconds before, the rest after, `total` seconds in all.
std::vector<std::int16_t> padded(std::vector<std::int16_t> speech, double lead, double total) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(lead * kRate), 0);
  out.insert(out.end(), speech.begin(), speech.end());
  out.resize(static_cast<std::size_t>(total * kRate), 0);
  return out;
}

TEST_F(EngineEndToEnd, SpeechGoesBothWaysThroughTheProxy) {
  mediapeer::PeerServer peer;
  const double total = 5.0;
  auto speech = testing::speech_at(kRate, 2.5);
  const auto a_in = padded(speech, 0.3, total);
  std::reverse(speech.begin(), speech.end());  // b says something else
  const auto b_in = padded(speech, 0.6, total);
  write_wav(path("a_in"), a_in);
  write_wav(path("b_in"), b_in);

  Side a(path("a_in"), path("a_out"), 7, clock);
  Side b(path("b_in"), path("b_out"), 8, clock);
  ASSERT_TRUE(a.engine->device_ready());
  ASSERT_TRUE(b.engine->device_ready());
  ASSERT_NO_FATAL_FAILURE(a.enter(peer));
  ASSERT_NO_FATAL_FAILURE(b.enter(peer));

  // Each period captures one 20 ms frame on both sides, and a little longer to play out. Both
  // caches hold a copy of each of their own frames and, once relayed, each voice packet of the
  // other side (four frames in one).
  const int periods = static_cast<int>(total * 1000) / kPeriodMs + 60;
  const int frames_in_file = static_cast<int>(a_in.size()) / kPeriodSamples;
  for (int i = 1; i <= periods; ++i) {
    const int sent = std::min(i, frames_in_file);
    ASSERT_NO_FATAL_FAILURE(period(a, b, i, sent + sent / 4, sent + sent / 4));
  }
  a.leave();
  b.leave();

  auto a_out = wav_read_file(path("a_out"));
  auto b_out = wav_read_file(path("b_out"));
  ASSERT_TRUE(a_out.wav && b_out.wav);
  const int window = kPeriodSamples;  // 20 ms
  const auto to_b = testing::envelope_match(a_in, b_out.wav->samples, window, 100);
  const auto to_a = testing::envelope_match(b_in, a_out.wav->samples, window, 100);
  EXPECT_GT(to_b.correlation, 0.8);
  EXPECT_GT(to_a.correlation, 0.8);
  // Capture to render: packing (4 frames), the 80 ms passes and the decoding stream's start level
  // (20 frames); a clean link releases frames without waiting for the jitter delay.
  const int latency_b = to_b.lag * kPeriodMs, latency_a = to_a.lag * kPeriodMs;
  RecordProperty("capture_to_render_ms", latency_b);
  std::printf("capture-to-render latency: a to b %d ms, b to a %d ms (correlation %.3f, %.3f)\n", latency_b,
              latency_a, to_b.correlation, to_a.correlation);
  for (int latency : {latency_a, latency_b}) {
    EXPECT_GE(latency, 80);
    EXPECT_LT(latency, 1600);
  }
}

TEST_F(EngineEndToEnd, LateVoiceGrowsTheJitterDelayAndCleanLinksShrinkIt) {
  mediapeer::PeerServer peer;
  write_wav(path("a_in"), testing::tone(kRate, 300, 32 * kRate, 6000));
  Side a(path("a_in"), "", 7, clock);
  Side b("", "", 8, clock);  // listens only
  ASSERT_NO_FATAL_FAILURE(a.enter(peer));
  ASSERT_NO_FATAL_FAILURE(b.enter(peer, false));
  int i = 0, held = 0;
  auto run_until = [&](int last) {
    for (++i; i <= last; ++i) ASSERT_NO_FATAL_FAILURE(period(a, b, i, i, i / 4 - held));
    --i;
  };
  // b's first statistics reading comes with its second pass; clean links keep the least delay.
  ASSERT_NO_FATAL_FAILURE(run_until(250));
  EXPECT_EQ(b.engine->slot_state(b.slot).flush_ms, 400);
  // Both copies of a's next packet are held at the proxy until well after their place was given up.
  ASSERT_TRUE(wait_sent(peer, i / 4));
  peer.hold_next_voice(2);
  held = 1;
  ASSERT_NO_FATAL_FAILURE(run_until(290));
  ASSERT_TRUE(peer.wait([](const mediapeer::PeerServer::State& st) { return st.held_voice == 2; }));
  peer.release_voice();
  // Sent before anything relayed later, so b reads them first.
  ASSERT_TRUE(peer.wait([](const mediapeer::PeerServer::State& st) { return st.held_voice == 0; }));
  // The reading after 15 s sees the late frames on b's UDP link: the delay grows by at least 40 ms.
  ASSERT_NO_FATAL_FAILURE(run_until(15 * 50 + 20));
  const int grown = b.engine->slot_state(b.slot).flush_ms;
  EXPECT_GE(grown, 440);
  EXPECT_GE(b.stat.frames_lost, 1);
  // A clean period shrinks it by 10 ms.
  ASSERT_NO_FATAL_FAILURE(run_until(30 * 50 + 20));
  EXPECT_EQ(b.engine->slot_state(b.slot).flush_ms, grown - 10);
}

TEST_F(EngineEndToEnd, SteadyLossBringsASecondUdpLink) {
  mediapeer::PeerServer peer;
  write_wav(path("a_in"), testing::tone(kRate, 300, 90 * kRate, 6000));
  Side a(path("a_in"), "", 7, clock);
  Side b("", "", 8, clock);  // listens, with two proxy records to choose from
  ASSERT_NO_FATAL_FAILURE(a.enter(peer));
  ASSERT_NO_FATAL_FAILURE(b.enter(peer, false, 2));
  const int logins = g_udp_logins.load();
  // Every fourth voice packet of a is dropped at the proxy (both copies): a quarter is lost, so
  // each statistics reading raises b's loss level by one, and level 5 asks for a second link.
  int i = 1, dropped = 0;
  for (; i <= 81 * 50 && b.engine->slot_state(b.slot).udp_links == 1; ++i) {
    if (i % 16 == 0) {
      ASSERT_TRUE(wait_sent(peer, i / 4 - 1));
      peer.hold_next_voice(2);  // never released
      ++dropped;
    }
    ASSERT_NO_FATAL_FAILURE(period(a, b, i, i, i / 4 - dropped));
  }
  const net_stream_slot s = b.engine->slot_state(b.slot);
  EXPECT_EQ(s.udp_links, 2);
  EXPECT_EQ(s.loss_level, 5);
  EXPECT_GT(b.stat.frames_lost, 4 * 40);
  // b's channel logs in on a second UDP link (its link timers run on the same clock).
  const int last = i + 5 * 50;
  for (; i <= last && g_udp_logins.load() == logins; ++i)
    ASSERT_NO_FATAL_FAILURE(period(a, b, i, i, i / 4 - dropped));
  EXPECT_GT(g_udp_logins.load(), logins);
}

}  // namespace
}  // namespace zorva::media
