// The stub channels against the media proxy peer on loopback: opening a stub's media directly and
// through the carrier's gateway, its events and public text reaching the client's ports, speaking
// and leaving, and an engine that could not start.
#include <gtest/gtest.h>

#include "foundation/logging/Log.h"
#include "media/base/AudioBuffer.h"
#include "media/base/TrackedAlloc.h"
#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/client/MediaStubs.h"
#include "media/device/EntryPool.h"
#include "media/net/Sockets.h"
#include "protocol/messages/common/Common.pb.h"
#include "tests/media/client/AudioMgrFakes.h"
#include "tools/mediapeer/PeerServer.h"

namespace zorva::media {
namespace {

using testing::Journal;

struct JournalPorts : GluePorts {
  Journal journal;
  void speaker_changed(std::uint32_t uid, std::uint32_t, bool started) override {
    journal.add("speaker " + std::to_string(uid) + (started ? " on" : " off"));
  }
  // The proxy's address text is "ip:port"; the port is the peer's own each run.
  void set_media_front_ip(const std::string& ip) override { journal.add("front " + ip.substr(0, ip.find(':'))); }
  void login_channel_audio_fail(int code) override { journal.add("event " + std::to_string(code)); }
  void post_notification(const std::string& name) override { journal.add("post " + name); }
  void media_server_switch(bool voice, bool text) override {
    journal.add(std::string("switch ") + (voice ? "1" : "0") + (text ? "1" : "0"));
  }
  void public_text(const PubTextLine& line) override {
    journal.add("text " + std::to_string(line.uid) + " " + line.text);
  }
  bool text_needs_filter(const std::string&) override { return false; }
  std::string time_text() override { return "now"; }
  void device_lost(bool) override {}
};

struct JournalStreams : StreamPort {
  Journal journal;
  bool can_start = true;
  bool stub_engine_start() override {
    journal.add(can_start ? "engine" : "engine refused");
    return can_start;
  }
  void stub_engine_stop() override { journal.add("engine stop"); }
  bool play(int kind, mc_handle channel) override {
    journal.add("play " + std::to_string(kind));
    channels[kind] = channel;
    return true;
  }
  // The stream and the upload use the channel until they stop: it must still be entered then.
  std::string entered(int kind) { return mc_adjust_cache(channels[kind], -1, -1) == 0 ? "" : " after the leave"; }
  void stop(int kind) override { journal.add("stop " + std::to_string(kind) + entered(kind)); }
  bool upload_start(int kind, int setting, int) override {
    journal.add("upload " + std::to_string(kind) + "/" + std::to_string(setting));
    return true;
  }
  void upload_stop(int kind) override { journal.add("upload stop " + std::to_string(kind) + entered(kind)); }
  // No network stream, no statistics.
  bool stat_edit(int, const std::function<void(net_stream_stat&)>&) override { return false; }
  mc_handle channels[2] = {kNoChannel, kNoChannel};
};

// A second member of the channel, entered with the plain interface.
Journal* g_member_events = nullptr;
int member_event(mc_handle, int code, const char*, int) {
  if (g_member_events) g_member_events->add("event " + std::to_string(code));
  return 100;
}
void member_data(mc_handle, int, audio_buffer* b) { buf_release(b); }

struct Stubs : ::testing::Test {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  mediapeer::PeerServer peer;
  std::shared_ptr<JournalPorts> ports = std::make_shared<JournalPorts>();
  std::shared_ptr<JournalStreams> streams = std::make_shared<JournalStreams>();
  std::vector<MediaServerRecord> servers;
  void SetUp() override {
    media_clock_use(clock);
    clock->advance(std::chrono::seconds(1000));
    servers = {{ip_loopback(), {peer.udp_port(0)}, {peer.tcp_port()}}};
  }
  void TearDown() override {
    if (member_ != kNoChannel) mc_leave_chan(member_);
    g_member_events = nullptr;
    media_clock_use(nullptr);
  }
  // Member 8 of the same channel, in a voice channel (mode 0) or a call (mode 1), logged in on TCP
  // and, with udp, on one UDP link.
  mc_handle enter_member(int mode, bool udp) {
    Journal& events = member_events;
    g_member_events = &events;
    const std::uint16_t tcp[] = {peer.tcp_port()};
    const std::uint16_t udp_ports[] = {peer.udp_port(0)};
    const mc_server_addr proxy{ip_loopback(), udp ? 1 : 0, udp ? udp_ports : nullptr, 1, tcp};
    const mc_server_addr* list[] = {&proxy};
    member_ = mc_enter_chan(member_event, member_data, list, 1, 8, 500, 501, "cookie-8", 8, mode);
    if (member_ == kNoChannel) return member_;
    mc_set_udplink_nr(member_, udp ? 1 : 0);
    if (mc_active_network(member_, 0, nullptr, 0, 5000) != 0) return kNoChannel;
    events.wait_for(udp ? "event 5" : "event 3");
    return member_;
  }
  Journal member_events;  // outlives the member, which TearDown leaves
  mc_handle member_ = kNoChannel;
};

TEST_F(Stubs, VoiceChannelOpensSpeaksAndLeaves) {
  MediaStubs stubs(ports, streams);
  ASSERT_EQ(stubs.stub_open_media_server(kStubVoiceChannel, servers, {7, "cookie-7"}, 500, 501, false), 0);
  ports->journal.wait_for("front 127.0.0.1");
  ports->journal.wait_for("event 5");  // the UDP login also goes to the facade
  EXPECT_NE(stubs.channel(kStubVoiceChannel), kNoChannel);
  EXPECT_EQ(stubs.ssid(kStubVoiceChannel), 501u);
  EXPECT_TRUE(stubs.playing(kStubVoiceChannel));
  EXPECT_EQ(stubs.stub_open_media_server(kStubVoiceChannel, servers, {7, "cookie-7"}, 500, 501, false), -1)
      << "one channel per stub";
  EXPECT_EQ(stubs.channel(kStubCall), kNoChannel);
  EXPECT_EQ(peer.wait([](const auto& s) { return s.gateway_requests == 0 && s.tcp_accepted >= 1; }), true);

  EXPECT_EQ(stubs.stub_speak_start(kStubVoiceChannel, 0, 4), 0);
  EXPECT_EQ(stubs.stub_speak_start(kStubVoiceChannel, 0, 4), -1) << "already speaking";
  stubs.stub_speak_stop(kStubVoiceChannel);
  EXPECT_EQ(stubs.stub_speak_start(kStubCall, 0, 4), -1) << "the call stub has no channel";
  stubs.stub_speak_start(kStubVoiceChannel, 0, 4);
  stubs.stub_channel_leave(kStubVoiceChannel);
  EXPECT_EQ(stubs.channel(kStubVoiceChannel), kNoChannel);
  EXPECT_FALSE(stubs.playing(kStubVoiceChannel));
  EXPECT_EQ(streams->journal.joined(),
            "engine, play 0, upload 0/4, upload stop 0, upload 0/4, upload stop 0, stop 0");
}

TEST_F(Stubs, ThroughTheGatewayWhenTheServiceLinkUsesIt) {
  {
    // No gateway set: the media connects directly all the same.
    MediaStubs direct(ports, streams);
    ASSERT_EQ(direct.stub_open_media_server(kStubCall, servers, {7, "cookie-7"}, 500, 501, true), 0);
    ports->journal.wait_for("front 127.0.0.1");
    peer.inspect([](const auto& s) { EXPECT_EQ(s.gateway_requests, 0); });
  }
  ports->journal.clear();
  streams->journal.clear();
  GlueConfig config;
  config.gateway_ip = "127.0.0.1";
  config.gateway_port = peer.gateway_port();
  MediaStubs stubs(ports, streams, config);
  ASSERT_EQ(stubs.stub_open_media_server(kStubCall, servers, {7, "cookie-7"}, 500, 501, true), 0);
  ports->journal.wait_for("front 127.0.0.1");
  EXPECT_TRUE(peer.wait([](const auto& s) { return s.gateway_requests >= 1; }));
  EXPECT_EQ(streams->journal.joined(), "engine, play 1");
  peer.inspect([](const auto& s) { EXPECT_EQ(s.gateway_requests, 1); });
}

TEST_F(Stubs, PublicTextOfAnotherMemberReachesTheRoom) {
  MediaStubs stubs(ports, streams);
  ASSERT_EQ(stubs.stub_open_media_server(kStubVoiceChannel, servers, {7, "cookie-7"}, 500, 501, false), 0);
  ports->journal.wait_for("front 127.0.0.1");

  const mc_handle other = enter_member(0, false);
  ASSERT_NE(other, kNoChannel);
  ASSERT_EQ(mc_push_text(other, "你好", 0x0000FF, 12), 0);
  ports->journal.wait_for("text 8 你好");
}

// A one-to-one call on the call stub: the peer's presence is posted once, its accept once.
TEST_F(Stubs, CallNoticesArePostedOnTheNetworkThread) {
  MediaStubs stubs(ports, streams);
  ASSERT_EQ(stubs.stub_open_media_server(kStubCall, servers, {7, "cookie-7"}, 500, 501, false), 0);
  ports->journal.wait_for("event 5");

  const mc_handle other = enter_member(1, true);
  ASSERT_NE(other, kNoChannel);
  clock->advance(std::chrono::milliseconds(201));  // presence notices go out every 200 ms
  ports->journal.wait_for("post kJoinPHoneMediaOkNotification");
  member_events.wait_for("event 6");
  ASSERT_EQ(mc_accept_call(other), 0);
  ports->journal.wait_for("post kPhoneWasAcceptedNotification");
  for (int i = 0; i < 5; ++i) {
    clock->advance(std::chrono::milliseconds(201));
    chan_stat st;
    mc_stat(stubs.channel(kStubCall), &st);  // lets the network thread see the clock
  }
  const auto entries = ports->journal.entries();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "post kJoinPHoneMediaOkNotification"), 1);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "post kPhoneWasAcceptedNotification"), 1);
  // Every call event also goes to the facade, after its notice.
  const auto posted = std::find(entries.begin(), entries.end(), "post kPhoneWasAcceptedNotification");
  ASSERT_NE(posted, entries.end());
  EXPECT_EQ(*(posted + 1), "event 7");
  EXPECT_NE(std::find(entries.begin(), entries.end(), "event 8"), entries.end());
}

// A call's channel takes the call messages of its other party only: a stranger in the same
// channel neither shows as present nor accepts the call.
TEST_F(Stubs, CallNoticesOfAnotherUserAreDropped) {
  MediaStubs stubs(ports, streams);
  ASSERT_EQ(stubs.stub_open_media_server(kStubCall, servers, {7, "cookie-7"}, 500, 501, false), 0);
  ASSERT_EQ(stubs.with_channel(kStubCall, [](mc_handle h) { return mc_set_call_peer(h, 9); }), 0);
  ports->journal.wait_for("event 5");
  const mc_handle stranger = enter_member(1, true);  // uid 8
  ASSERT_NE(stranger, kNoChannel);
  member_events.wait_for("event 5");
  ASSERT_EQ(mc_accept_call(stranger), 0);
  for (int i = 0; i < 5; ++i) {
    clock->advance(std::chrono::milliseconds(201));
    chan_stat st;
    mc_stat(stubs.channel(kStubCall), &st);
    mc_stat(stranger, &st);
  }
  const auto entries = ports->journal.entries();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "post kJoinPHoneMediaOkNotification"), 0);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "post kPhoneWasAcceptedNotification"), 0);
}

TEST_F(Stubs, AnEngineThatCannotStartIsTriedAgain) {
  streams->can_start = false;
  MediaStubs stubs(ports, streams);
  EXPECT_EQ(stubs.stub_open_media_server(kStubVoiceChannel, servers, {7, "c"}, 500, 501, false), -1);
  EXPECT_EQ(stubs.stub_speak_start(kStubVoiceChannel, 0, 4), -1);
  streams->can_start = true;
  EXPECT_EQ(stubs.stub_engine_ready(), 0);
  EXPECT_EQ(stubs.stub_engine_ready(), 0);
  EXPECT_EQ(get_log_hook(), &mediaLogSink) << "the engine writes through the client's logger";
  EXPECT_EQ(streams->journal.joined(), "engine refused, engine refused, engine");
}

// A start that fails half-way leaves nothing of what it set up (the buffer pool is empty again, the
// device layer's entry pool gone), and the engine's stop frees both; a buffer still out then is
// freed when it is given back.
TEST_F(Stubs, AFailedStartAndTheStopLeaveTheBufferPoolEmpty) {
  int object = 0;
  const std::int64_t live = debug_live_blocks();
  const int index = buf_length_register(4321);
  ASSERT_GE(index, 0);
  audio_buffer* a = buf_alloc(index);
  audio_buffer* b = buf_alloc(index);
  a->release(a);
  b->release(b);
  ASSERT_EQ(buf_pool_idle(index), 2);
  audio_buffer* held = nullptr;
  {
    streams->can_start = false;
    MediaStubs stubs(ports, streams);
    EXPECT_EQ(stubs.stub_engine_ready(), -1);
    EXPECT_EQ(buf_pool_idle(index), -1) << "the failed start left its pool behind";
    EXPECT_EQ(entry_alloc(&object, nullptr), -1) << "the failed start left the device layer up";
    EXPECT_EQ(debug_live_blocks(), live);
    streams->can_start = true;
    ASSERT_EQ(stubs.stub_engine_ready(), 0);
    const int entry = entry_alloc(&object, nullptr);
    EXPECT_GE(entry, 0) << "the engine's start sets the device layer up";
    entry_dealloc(entry);
    ASSERT_EQ(buf_length_register(4321), index);
    audio_buffer* idle = buf_alloc(index);
    held = buf_alloc(index);
    idle->release(idle);
    ASSERT_EQ(buf_pool_idle(index), 1);
  }
  EXPECT_EQ(streams->journal.joined(), "engine refused, engine, engine stop");
  EXPECT_EQ(buf_pool_idle(index), -1) << "the stop left the pool's buffers";
  EXPECT_EQ(entry_alloc(&object, nullptr), -1) << "the stop left the device layer up";
  EXPECT_EQ(debug_live_blocks(), live + 1);
  held->release(held);
  EXPECT_EQ(debug_live_blocks(), live);
}

TEST(StubServerList, JoinAnswerServersBecomeAddressRecordsUntilFreed) {
  std::vector<pb::ServerInfo> list(2);
  list[0].set_ipv4(0x0100007F);
  list[0].mutable_tcpports()->add_port(8000);
  list[0].mutable_tcpports()->add_port(8001);
  list[0].mutable_udpports()->add_port(9000);
  list[1].set_ipv4(0x0200000A);
  list[1].mutable_tcpports();
  const auto records = stub_server_list_build(list);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].ip, 0x0100007Fu);
  EXPECT_EQ(records[0].tcp_ports, (std::vector<std::uint16_t>{8000, 8001}));
  EXPECT_EQ(records[0].udp_ports, (std::vector<std::uint16_t>{9000}));
  EXPECT_TRUE(records[1].udp_ports.empty());
  EXPECT_TRUE(records[1].tcp_ports.empty());
  auto built = stub_server_list_build(list);
  stub_server_list_free(built);
  EXPECT_TRUE(built.empty());
  EXPECT_EQ(built.capacity(), 0u) << "the records' memory is given back, not kept for reuse";
  stub_server_list_free(built);  // an empty list is released again without harm
  EXPECT_EQ(stub_server_list_build({}).size(), 0u);
}

}  // namespace
}  // namespace zorva::media
