#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/base/MediaClock.h"
#include "media/base/MediaPacket.h"
#include "media/client/MediaGlue.h"
#include "platform/Clock.h"

namespace zorva::media {
namespace {

using namespace std::chrono_literals;

struct FakePorts : GluePorts {
  std::vector<std::string> calls;
  std::vector<PubTextLine> lines;
  bool filter = false;
  void speaker_changed(std::uint32_t uid, std::uint32_t ssid, bool started) override {
    calls.push_back("speaker " + std::to_string(uid) + "/" + std::to_string(ssid) + (started ? " on" : " off"));
  }
  void set_media_front_ip(const std::string& ip) override { calls.push_back("front " + ip); }
  void login_channel_audio_fail(int code) override { calls.push_back("fail " + std::to_string(code)); }
  void post_notification(const std::string& name) override { calls.push_back("post " + name); }
  void media_server_switch(bool voice, bool text) override {
    calls.push_back(std::string("switch ") + (voice ? "1" : "0") + (text ? "1" : "0"));
  }
  void public_text(const PubTextLine& line) override { lines.push_back(line); }
  bool text_needs_filter(const std::string&) override { return filter; }
  std::string time_text() override { return "12:00:01"; }
  void device_lost(bool lost) override { calls.push_back(lost ? "lost" : "found"); }
};

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : "; ") + s;
  return out;
}

TEST(MediaGlue, ChannelEventsReachTheFacadeAndNotifications) {
  struct Case {
    int code;
    const char* text;
    int value;
    const char* calls;
  } cases[] = {
      {0, nullptr, 0, "fail 0"},
      {1, nullptr, 0, "fail 1"},
      {2, "10.1.2.3", 0, "fail 2"},
      {3, "10.1.2.3", 0, "front 10.1.2.3"},
      {3, "", 0, ""},
      {3, nullptr, 0, ""},
      {4, "10.1.2.3", 0, "fail 4"},
      {5, "10.1.2.3", 0, "fail 5"},
      {6, nullptr, 2, "post kJoinPHoneMediaOkNotification; fail 6"},
      {7, nullptr, 1, "post kPhoneWasAcceptedNotification; fail 7"},
      {8, nullptr, 2, "fail 8"},
  };
  for (const auto& c : cases) {
    FakePorts ports;
    EXPECT_EQ(glue_channel_event(ports, c.code, c.text, c.value), 500);
    EXPECT_EQ(joined(ports.calls), c.calls) << c.code;
  }
}

TEST(MediaGlue, DeviceEvents) {
  FakePorts ports;
  const speaker_event on{42, 7, 0}, off{42, 7, 1};
  stub_device_event(ports, 0, 1);
  stub_device_event(ports, 3, 80);
  stub_device_event(ports, kEventDeviceLost, 1);
  stub_device_event(ports, kEventDeviceLost, 2);
  stub_device_event(ports, kEventSpeaker, 0, &on);
  stub_device_event(ports, kEventSpeaker, 0, &off);
  stub_device_event(ports, kEventSpeaker, 0, nullptr);
  stub_device_event(ports, kEventCaptureState, 2);
  EXPECT_EQ(joined(ports.calls), "lost; found; speaker 42/7 on; speaker 42/7 off");
  EXPECT_EQ(glue_capture_state(), 2);
}

// A public text record: uid, ssid, send time, colour, height, then UTF-16LE text.
audio_buffer* text_record(std::uint32_t uid, std::uint32_t ssid, std::uint32_t colour, const std::u16string& text) {
  std::uint32_t head[5] = {uid, ssid, 1234, colour, 12};
  audio_buffer* b = buf_alloc2(static_cast<std::int32_t>(20 + text.size() * 2));
  std::memcpy(b->data, head, 20);
  for (std::size_t i = 0; i < text.size(); ++i) {
    b->data[20 + 2 * i] = static_cast<std::uint8_t>(text[i]);
    b->data[21 + 2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
  }
  return b;
}

struct GlueText : ::testing::Test {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  FakePorts ports;
  TextBucket bucket;
  void SetUp() override {
    media_clock_use(clock);
    clock->advance(10s);
  }
  void TearDown() override { media_clock_use(nullptr); }
  int send(int n) {
    const auto before = ports.lines.size();
    for (int i = 0; i < n; ++i) glue_channel_data(ports, bucket, 1, text_record(1, 2, 0, u"hi"));
    return static_cast<int>(ports.lines.size() - before);
  }
};

TEST_F(GlueText, TwentyAtOnceThenFivePerSecond) {
  EXPECT_EQ(send(20), 20);
  EXPECT_EQ(send(1), 0) << "the 21st within the same second is dropped";
  clock->advance(2s);
  EXPECT_EQ(send(11), 10) << "two quiet seconds give ten more";
  clock->advance(1500ms);
  EXPECT_EQ(send(10), 7) << "whole tokens only";
  clock->advance(1000s);
  EXPECT_EQ(send(25), 20) << "never more than twenty";
}

TEST_F(GlueText, LineFieldsAndAFilteredLineUsesAToken) {
  glue_channel_data(ports, bucket, 1, text_record(77, 9, 0x00804020, u"你好 \U0001F600!"));
  ASSERT_EQ(ports.lines.size(), 1u);
  const auto& line = ports.lines[0];
  EXPECT_EQ(line.uid, 77u);
  EXPECT_EQ(line.channel_id, 9u);
  EXPECT_EQ(line.red, 0x20);
  EXPECT_EQ(line.green, 0x40);
  EXPECT_EQ(line.blue, 0x80);
  EXPECT_EQ(line.text, "你好 \xF0\x9F\x98\x80!");
  EXPECT_EQ(line.time_text, "(12:00:01)");

  ports.filter = true;
  glue_channel_data(ports, bucket, 1, text_record(77, 9, 0, u"bad"));
  EXPECT_EQ(ports.lines.size(), 1u);
  EXPECT_EQ(bucket.tokens(), 18);

  // A lone surrogate does not break the line.
  ports.filter = false;
  audio_buffer* b = text_record(1, 1, 0, std::u16string(1, char16_t(0xD800)) + u"a");
  glue_channel_data(ports, bucket, 1, b);
  ASSERT_EQ(ports.lines.size(), 2u);
  EXPECT_EQ(ports.lines[1].text, "\xEF\xBF\xBD" "a");
  // A record shorter than its head shows nothing.
  audio_buffer* small = buf_alloc2(10);
  std::memset(small->data, 0, 10);
  glue_channel_data(ports, bucket, 1, small);
  EXPECT_EQ(ports.lines.size(), 2u);
}

TEST_F(GlueText, SwitchConfirmationAndOtherKinds) {
  audio_buffer* b = buf_alloc2(8);
  const std::uint32_t words[2] = {1, 0};
  std::memcpy(b->data, words, 8);
  glue_channel_data(ports, bucket, 0, b);
  glue_channel_data(ports, bucket, 5, buf_alloc2(4));
  glue_channel_data(ports, bucket, 0, buf_alloc2(4));
  EXPECT_EQ(joined(ports.calls), "switch 10");
}

TEST(MediaGlue, PayloadTypesOfCapturedCodecs) {
  struct Case {
    int codec, mode, payload_type;
  } cases[] = {{0, 2, 23}, {0, 4, 21}, {0, 8, 0}, {0, 5, -1}, {1, 0, 1}, {1, 7, 1}, {3, 8, 3},
               {4, 0, 2},  {4, 1, 22}, {4, 2, -1}, {2, 0, -1}, {5, 0, -1}, {9, 0, -1}};
  for (const auto& c : cases) EXPECT_EQ(stub_codec_payload_type(c.codec, c.mode), c.payload_type) << c.codec << "/" << c.mode;
}

TEST(MediaGlue, RecordedFramesBecomeMediaPacketsForTheStudio) {
  auto clock = std::make_shared<ManualClock>();
  media_clock_use(clock);
  clock->advance(1234ms);
  const std::uint8_t frame[20] = {1, 2, 3};
  audio_buffer* a = stub_pack_recorded_frame(99, 0, 4, frame, 20);
  audio_buffer* b = stub_pack_recorded_frame(99, 0, 4, frame, 20);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->length, 48);
  const media_packet_header ha = packet_header(a), hb = packet_header(b);
  EXPECT_EQ(ha.kind, 2u);
  EXPECT_EQ(ha.uid, 99u);
  EXPECT_EQ(ha.ssid, 0xFFFFFFFFu);
  EXPECT_EQ(ha.stamp, 1234u);
  EXPECT_EQ(ha.frame_seq, 0u);
  EXPECT_EQ(ha.payload_type, 21u);
  EXPECT_EQ(hb.seq, ha.seq + 2);
  EXPECT_EQ(std::memcmp(a->data + 28, frame, 20), 0);
  buf_release(a);
  buf_release(b);
  EXPECT_EQ(stub_pack_recorded_frame(99, 2, 0, frame, 20), nullptr);
  media_clock_use(nullptr);
}

TEST(MediaGlue, GatewayWhenTheServiceLinkUsesIt) {
  const auto direct = stub_open_settings(false), gateway = stub_open_settings(true);
  EXPECT_EQ(direct.direct, 1);
  EXPECT_EQ(gateway.direct, 0);
  EXPECT_EQ(gateway.frames_per_packet, 4);
  EXPECT_EQ(stub_packing_mode(direct), 0);
  EXPECT_EQ(stub_packing_mode({1, 4, 1, 0}), 2);
  EXPECT_EQ(stub_packing_mode({1, 4, 1, 1}), 1);
}

}  // namespace
}  // namespace zorva::media
