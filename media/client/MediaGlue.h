#pragma once
// The client side of the engine's callbacks: channel events, channel data (switch confirmations
// and public text, rate-limited and filtered), device events, the payload types of the codecs the
// client captures with, and the packing of recorded frames for the studio. Everything that reaches
// the facade, the store or the notification centre goes through GluePorts, which the client
// implements (moving to the main thread where it says so) and tests fake.
#include <cstdint>
#include <mutex>
#include <string>

#include "media/base/AudioBuffer.h"
#include "media/stream/CaptureWriters.h"

namespace zorva::media {

// One public text line as the room shows it.
struct PubTextLine {
  std::uint32_t uid = 0;
  std::uint32_t channel_id = 0;  // the sub-channel the line names
  std::string text;              // UTF-8
  std::string time_text;         // "(hh:mm:ss)"-style, from the clock of the client
  std::uint8_t red = 0, green = 0, blue = 0;
};

class GluePorts {
 public:
  virtual ~GluePorts() = default;
  // The facade: a speaker started or ended (on the calling thread).
  virtual void speaker_changed(std::uint32_t uid, std::uint32_t ssid, bool started) = 0;
  // The facade: the media proxy's address once the TCP link has logged in (on the calling thread).
  virtual void set_media_front_ip(const std::string& ip) = 0;
  // The facade: a channel event other than a login (posted to the main thread, not waited for).
  virtual void login_channel_audio_fail(int code) = 0;
  // A notification posted on the calling thread ("kJoinPHoneMediaOkNotification", ...).
  virtual void post_notification(const std::string& name) = 0;
  // The store: the proxy confirmed the voice and text switches (main thread, not waited for).
  virtual void media_server_switch(bool voice, bool text) = 0;
  // The store: a public text line to show (main thread, not waited for).
  virtual void public_text(const PubTextLine& line) = 0;
  // The word filter: true when the line must not be shown.
  virtual bool text_needs_filter(const std::string& text) = 0;
  // The time text of a line received now.
  virtual std::string time_text() = 0;
  // The audio manager's device-lost flag.
  virtual void device_lost(bool lost) = 0;
};

// The public text bucket: 20 lines at once, then 5 more per second.
class TextBucket {
 public:
  static constexpr int kTokens = 20;
  // True when a line received at now_ms may be shown (a token was taken).
  bool take(std::uint32_t now_ms);
  int tokens() const { return tokens_; }

 private:
  int tokens_ = kTokens;
  std::uint32_t refilled_ = 0;
};

// Channel events: returns the wait before the next attempt (always 500 ms).
int glue_channel_event(GluePorts& ports, int code, const char* text, int value);
// Channel data of a kind; the buffer is released here.
void glue_channel_data(GluePorts& ports, TextBucket& bucket, int kind, audio_buffer* data);

// Device events; event 5 (a speaker started or ended) comes with its record.
struct speaker_event {
  std::uint32_t uid, ssid, flag;  // flag 0 started, 1 ended
};
inline constexpr int kEventDeviceLost = 4;  // kEventSpeaker (5) and kEventCaptureState (6): CaptureWriters.h
void stub_device_event(GluePorts& ports, int event, int value, const speaker_event* speaker = nullptr);
// The capture state last reported by device event 6 (1 no voice, 2 voice).
int glue_capture_state();
// Back to 0 (nothing captured) when the user stops speaking.
void glue_reset_capture_state();

// The payload type of a codec in a mode, -1 for none.
int stub_codec_payload_type(int codec, int mode);
// A recorded frame of the user's own voice as a media packet for the studio, or nullptr when the
// codec has no payload type. Successive packets number 0, 2, 4, ...
audio_buffer* stub_pack_recorded_frame(std::uint32_t uid, int codec, int mode, const std::uint8_t* frame, int length);

// The start settings of a media channel.
struct stub_settings {
  int direct = 1;  // 0: through the carrier's gateway
  int frames_per_packet = 4;
  int compression = 0;
  int compression_kind = 0;
};
// The settings the client opens its media with: the gateway when its service link uses one.
stub_settings stub_open_settings(bool service_via_gateway);
// The packing mode for mc_audio_packts_format.
int stub_packing_mode(const stub_settings& settings);

}  // namespace zorva::media
