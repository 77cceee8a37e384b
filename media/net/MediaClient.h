#pragma once

#include <cstdint>
#include <vector>

#include "media/base/AudioBuffer.h"
#include "media/net/Channel.h"
#include "media/net/ReceiveCache.h"

// The plain function interface through which the client drives one media channel (a voice
// channel or a one-to-one call). A channel is named by its handle; -1 stands for none, and every
// operation given -1 (or a handle of a channel already left) returns -1 or does nothing.
namespace zorva::media {

using mc_handle = std::intptr_t;
constexpr mc_handle kNoChannel = -1;

// One media proxy as the caller describes it.
struct mc_server_addr {
  std::uint32_t ip;  // network order
  std::int32_t udp_count;
  const std::uint16_t* udp_ports;  // host order
  std::int32_t tcp_count;
  const std::uint16_t* tcp_ports;
};

// The event callback: the channel, the code, the proxy's address text (codes 2-5; the callee
// copies it if it keeps it) and the value (codes 6-8). Codes 0 and 1 use the result: a wait in
// ms before the next attempt, 0 at once, -1 gives up.
using mc_event_fn = int (*)(mc_handle channel, int code, const char* text, int value);
// The data callback: kind 0 switch confirmed, 1 public text; the callee releases the buffer.
using mc_data_fn = void (*)(mc_handle channel, int kind, audio_buffer* data);

void mc_initialize();
void mc_finalize();
// caches: the receive caches the channel feeds (nullptr: the process-wide ones).
mc_handle mc_enter_chan(mc_event_fn event, mc_data_fn data, const mc_server_addr* const* servers, int count,
                        std::uint32_t uid, std::uint32_t sid, std::uint32_t ssid, const void* cookie, int cookie_len,
                        int mode, ReceiveCaches* caches = nullptr);
int mc_address_config(mc_handle h, const mc_server_addr* const* servers, int count);
int mc_set_udplink_nr(mc_handle h, int n);
int mc_adjust_cache(mc_handle h, int group_step, int delay_ms);
int mc_audio_packts_format(mc_handle h, int mode, int frames);
int mc_active_network(mc_handle h, int via_gateway, const char* gateway_ip, std::uint16_t gateway_port, int timeout_ms);
int mc_reject(mc_handle h, int reject_text, int reject_voice, int mask);
int mc_accept_call(mc_handle h);
// A call's other party: call messages and voice of anybody else in the call's channel are dropped.
int mc_set_call_peer(mc_handle h, std::uint32_t uid);
// A frame (ownership passes) or, with frame nullptr, the command 1 start, 0 stop, -1 cancel.
int mc_push_audio(mc_handle h, std::int32_t payload_type, audio_buffer* frame, int command, int send_flag);
int mc_push_text(mc_handle h, const char* utf8, std::uint32_t color, std::uint32_t height);
int mc_pull(audio_buffer* out, audio_buffer* late);
int mc_stat(mc_handle h, chan_stat* out);
int mc_reset_sub_chan(mc_handle h, std::uint32_t ssid);
void mc_leave_chan(mc_handle h);

// The voice operations handed to the network stream, in this order.
struct mc_net_ops {
  int (*stat)(mc_handle, chan_stat*);
  int (*set_udplink_nr)(mc_handle, int);
  int (*adjust_cache)(mc_handle, int, int);
  int (*pull)(audio_buffer*, audio_buffer*);
  int (*push_audio)(mc_handle, std::int32_t, audio_buffer*, int, int);
};
extern const mc_net_ops kMcNetOps;

// The caller's records in the channel's own form: ports of 0 left out, and records after the last
// one that has any port dropped. Empty when no record has a port.
std::vector<be_address_config> mc_convert_addresses(const mc_server_addr* const* servers, int count);

}  // namespace zorva::media
