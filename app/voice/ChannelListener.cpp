#include "app/voice/ChannelListener.h"

#include <cstring>
#include <map>
#include <mutex>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "media/base/MediaPacket.h"
#include "media/protocol/Decoder.h"

namespace zorva::app {
namespace {

// The channel callbacks are plain functions: they find their listener by handle.
std::mutex g_lock;
std::map<media::mc_handle, ChannelListener*> g_listeners;

}  // namespace

ChannelListener::ChannelListener() = default;

ChannelListener::~ChannelListener() { leave(); }

bool ChannelListener::enter(const std::vector<media::MediaServerRecord>& servers, std::uint32_t uid, std::uint32_t sid,
                            std::uint32_t ssid, const std::string& cookie, int mode) {
  if (channel_ != media::kNoChannel) return false;
  std::vector<media::mc_server_addr> addresses;
  for (const auto& r : servers)
    addresses.push_back({r.ip, static_cast<std::int32_t>(r.udp_ports.size()), r.udp_ports.data(),
                         static_cast<std::int32_t>(r.tcp_ports.size()), r.tcp_ports.data()});
  std::vector<const media::mc_server_addr*> list;
  for (const auto& a : addresses) list.push_back(&a);
  const media::mc_handle h = media::mc_enter_chan(on_event, on_data, list.data(), static_cast<int>(list.size()), uid, sid,
                                                  ssid, cookie.data(), static_cast<int>(cookie.size()), mode, &caches_);
  if (h == media::kNoChannel) return false;
  {
    std::lock_guard guard(g_lock);
    g_listeners[h] = this;
  }
  channel_ = h;
  uid_ = uid;
  media::mc_set_udplink_nr(h, 1);
  media::mc_audio_packts_format(h, 0, 4);
  if (media::mc_active_network(h, 0, nullptr, 0, 8000) != 0) {
    leave();
    return false;
  }
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "listener {} entering channel {} sub-channel {}", uid, sid, ssid);
  return true;
}

std::int64_t ChannelListener::frames_heard() {
  media::audio_buffer out, late;
  media::buf_list_init(&out);
  media::buf_list_init(&late);
  caches_.cache_flush(&out, &late);
  echo(&out);
  media::buf_list_release(&out);
  media::buf_list_release(&late);
  return heard_;
}

void ChannelListener::echo(media::audio_buffer* frames) {
  for (media::audio_buffer* b = frames->next; b != frames; b = b->next) {
    if (b->length <= media::kMediaHeaderSize) continue;  // end-of-speaker markers
    media::media_packet_header header{};
    std::memcpy(&header, b->data, sizeof header);
    if (header.uid == uid_) continue;
    if (speaker_ != 0 && header.uid != speaker_) continue;
    // A voice message carries all its frames in one media packet: each is heard, and said back,
    // on its own, as the engine sends its frames.
    const auto payload_type = static_cast<std::int32_t>(header.payload_type);
    const std::uint8_t* bytes = b->data + media::kMediaHeaderSize;
    std::int32_t left = b->length - media::kMediaHeaderSize;
    while (left > 0) {
      std::int32_t length = media::proto_frame_length(payload_type, bytes, left);
      if (length <= 0) length = left;  // no rule for this payload type: the rest is one frame
      ++heard_;
      if (echo_ && !say(payload_type, bytes, length)) return;
      bytes += length;
      left -= length;
    }
  }
}

bool ChannelListener::say(std::int32_t payload_type, const std::uint8_t* bytes, std::int32_t length) {
  media::audio_buffer* frame = media::buf_alloc2(length);
  if (!frame) return false;
  std::memcpy(frame->data, bytes, static_cast<std::size_t>(length));
  if (!speaking_) speaking_ = media::mc_push_audio(channel_, 0, nullptr, 1, 0) == 0;
  if (media::mc_push_audio(channel_, payload_type, frame, 0, 0) == 0) ++echoed_;
  return true;
}

void ChannelListener::leave() {
  if (channel_ == media::kNoChannel) return;
  if (speaking_) media::mc_push_audio(channel_, 0, nullptr, 0, 0);
  speaking_ = false;
  media::mc_leave_chan(channel_);
  std::lock_guard guard(g_lock);
  g_listeners.erase(channel_);
  channel_ = media::kNoChannel;
}

int ChannelListener::on_event(media::mc_handle channel, int code, const char*, int) {
  std::lock_guard guard(g_lock);
  const auto it = g_listeners.find(channel);
  if (it != g_listeners.end() && code == media::MC_EVENT_UDP_LOGGED_IN) ++it->second->udp_logins_;
  return 500;
}

void ChannelListener::on_data(media::mc_handle, int, media::audio_buffer* data) {
  if (data) media::buf_release(data);
}

}  // namespace zorva::app
