#pragma once
// A second member of a voice channel for the program's demonstration run: it enters the channel at
// the media proxy with a link of its own, logs in, and counts the voice frames it hears in receive
// caches of its own (so that the engine's speakers are not mixed with it). It can say back what it
// hears, so that the first member hears a speaker too.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/client/MediaStubs.h"
#include "media/net/MediaClient.h"

namespace zorva::app {

class ChannelListener {
 public:
  ChannelListener();
  ~ChannelListener();
  ChannelListener(const ChannelListener&) = delete;
  ChannelListener& operator=(const ChannelListener&) = delete;

  // Enters the channel (sid, ssid) at the servers as uid; false when the channel cannot be made.
  // Mode 1 enters a one-to-one call's channel as the other party.
  bool enter(const std::vector<media::MediaServerRecord>& servers, std::uint32_t uid, std::uint32_t sid,
             std::uint32_t ssid, const std::string& cookie, int mode = 0);
  bool logged_in() const { return udp_logins_.load() > 0; }
  // Voice frames of other members heard so far (each frame of a packet counts); due frames are taken
  // out of the caches and dropped, or with echo on sent back into the channel one by one as this
  // member's own voice (never its own frames, which the proxy may hand back on another link).
  std::int64_t frames_heard();
  void set_echo(bool on) { echo_ = on; }
  // Hears (counts, and with echo on says back) only the frames of this speaker; 0 hears every other
  // member. The channel's other members speak too: said back under one uid, two speakers' frames
  // would reach the speaker's device as one voice changing codec from packet to packet.
  void hear_only(std::uint32_t speaker) { speaker_ = speaker; }
  std::int64_t frames_echoed() const { return echoed_; }
  void leave();

 private:
  static int on_event(media::mc_handle channel, int code, const char* text, int value);
  static void on_data(media::mc_handle channel, int kind, media::audio_buffer* data);

  media::ReceiveCaches caches_;
  void echo(media::audio_buffer* frames);
  // Says one frame back into the channel; false when no buffer could be had.
  bool say(std::int32_t payload_type, const std::uint8_t* bytes, std::int32_t length);

  media::mc_handle channel_ = media::kNoChannel;
  std::uint32_t uid_ = 0, speaker_ = 0;
  bool echo_ = false, speaking_ = false;
  std::int64_t heard_ = 0, echoed_ = 0;
  std::atomic<int> udp_logins_{0};
};

}  // namespace zorva::app
