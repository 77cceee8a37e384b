#include "media/client/MediaGlue.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/logging/Log.h"
#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/base/MediaPacket.h"
#include "media/client/VoiceNoteFile.h"
#include "platform/Text.h"

namespace zorva::media {

namespace {

std::atomic<int> g_capture_state{0};
std::atomic<std::uint32_t> g_recorded_seq{0};

std::uint32_t get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// UTF-16LE to UTF-8; unpaired surrogates become U+FFFD.
std::string utf8_from_utf16le(const std::uint8_t* p, int length) {
  std::u16string units(static_cast<std::size_t>(std::max(length, 0) / 2), u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  }
  return text::toUtf8(units);
}

void public_text(GluePorts& ports, TextBucket& bucket, const audio_buffer* data) {
  if (!bucket.take(now())) {
    Utils::log(LogModule::kChannel, LogLevel::kDebug, "drop channel pub text");
    return;
  }
  if (data->length < 20) return;
  const std::uint8_t* p = data->data;
  PubTextLine line;
  line.uid = get32(p);
  line.channel_id = get32(p + 4);
  const std::uint32_t colour = get32(p + 12);
  line.red = static_cast<std::uint8_t>(colour);
  line.green = static_cast<std::uint8_t>(colour >> 8);
  line.blue = static_cast<std::uint8_t>(colour >> 16);
  line.text = utf8_from_utf16le(p + 20, data->length - 20);
  // A filtered line has used its token but shows nothing.
  if (ports.text_needs_filter(line.text)) return;
  // Built apart and moved in: GCC 12 at -O2 warns falsely (-Wrestrict) on a string assigned or
  // concatenated into the line in place.
  std::string time_text(1, '(');
  time_text += ports.time_text();
  time_text += ')';
  line.time_text = std::move(time_text);
  ports.public_text(line);
}

}  // namespace

bool TextBucket::take(std::uint32_t now_ms) {
  const std::uint32_t passed = now_ms - refilled_;
  if (passed > 1000) {
    if (tokens_ < kTokens) {
      if (passed > 999900) {
        tokens_ = kTokens;
      } else {
        const std::int64_t grown = tokens_ + static_cast<std::int64_t>(passed) * 5 / 1000;
        tokens_ = grown > kTokens || grown < 0 ? kTokens : static_cast<int>(grown);
      }
    }
    refilled_ = now_ms;
  }
  if (tokens_ <= 0) return false;
  --tokens_;
  return true;
}

int glue_channel_event(GluePorts& ports, int code, const char* text, int value) {
  switch (code) {
    case 6:
      ports.post_notification("kJoinPHoneMediaOkNotification");
      Utils::log(LogModule::kPhoneCall, LogLevel::kInfo, "peer login recieved, ");
      Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo, "peer network is {}", value);
      break;
    case 8:
      Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo, "peer network is {}", value);
      break;
    case 7:
      ports.post_notification("kPhoneWasAcceptedNotification");
      Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo, "peer accept recieved due to {}",
                  value == 0 ? "accept message" : "audio packet");
      break;
    case 3:
      if (text && *text) ports.set_media_front_ip(text);
      break;
    default:
      break;
  }
  if (code != 3) ports.login_channel_audio_fail(code);
  return 500;
}

void glue_channel_data(GluePorts& ports, TextBucket& bucket, int kind, audio_buffer* data) {
  if (!data) return;
  if (kind == 0 && data->length >= 8) {
    ports.media_server_switch(get32(data->data) != 0, get32(data->data + 4) != 0);
  } else if (kind == 1) {
    public_text(ports, bucket, data);
  }
  buf_release(data);
}

void stub_device_event(GluePorts& ports, int event, int value, const speaker_event* speaker) {
  switch (event) {
    case 0:
      media_log("micro is present: %s", value ? "true" : "false");
      break;
    case 1:
      media_log("headphone is present: %s", value ? "true" : "false");
      break;
    case 2:
      media_log("audio capture has been broken");
      break;
    case kEventDeviceLost:
      media_log("audio dev lost: %d", value);
      ports.device_lost(value == 1);
      break;
    case kEventSpeaker:
      if (speaker) ports.speaker_changed(speaker->uid, speaker->ssid, speaker->flag == 0);
      break;
    case kEventCaptureState:
      g_capture_state = value;
      break;
    default:
      break;
  }
}

int glue_capture_state() { return g_capture_state; }
void glue_reset_capture_state() { g_capture_state = 0; }

int stub_codec_payload_type(int codec, int mode) { return codec_payload_type(codec, mode); }

audio_buffer* stub_pack_recorded_frame(std::uint32_t uid, int codec, int mode, const std::uint8_t* frame, int length) {
  const int payload_type = stub_codec_payload_type(codec, mode);
  if (payload_type < 0 || length < 0 || (length > 0 && !frame)) return nullptr;
  audio_buffer* b = buf_alloc2(kMediaHeaderSize + length);
  if (!b) return nullptr;
  media_packet_header h{};
  h.kind = 2;
  h.uid = uid;
  h.ssid = 0xFFFFFFFFu;
  h.seq = g_recorded_seq.fetch_add(2);
  h.stamp = now();
  h.frame_seq = 0;
  h.payload_type = static_cast<std::uint32_t>(payload_type);
  set_packet_header(b, h);
  if (length > 0) std::memcpy(b->data + kMediaHeaderSize, frame, static_cast<std::size_t>(length));
  return b;
}

stub_settings stub_open_settings(bool service_via_gateway) {
  stub_settings s;
  if (service_via_gateway) s.direct = 0;
  return s;
}

int stub_packing_mode(const stub_settings& settings) {
  if (settings.compression == 0) return 0;
  return settings.compression_kind == 0 ? 2 : 1;
}

}  // namespace zorva::media
