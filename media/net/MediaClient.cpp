#include "media/net/MediaClient.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <map>

#include "media/base/MediaLog.h"
#include "media/net/ReceiveCache.h"

namespace zorva::media {

namespace {

// The channels entered and not yet left, by handle. A caller holds a channel only for the length of
// one operation, through its own reference: leaving takes the channel out of the table and ends its
// network thread, and the channel is freed when the last operation still running on another thread
// (a statistics request of the media thread, a frame of the capture thread) lets go of it.
// Handles are numbers never given twice, so a handle kept after its channel was left names no
// channel entered later.
std::mutex& live_lock() {
  static std::mutex m;
  return m;
}
std::map<mc_handle, std::shared_ptr<channel>>& live() {
  static std::map<mc_handle, std::shared_ptr<channel>> s;
  return s;
}
mc_handle next_handle() {
  static mc_handle next = 0x1000;
  return next++;  // under live_lock
}

std::shared_ptr<channel> find(mc_handle h) {
  if (h == kNoChannel) return nullptr;
  std::lock_guard<std::mutex> lock(live_lock());
  const auto it = live().find(h);
  return it == live().end() ? nullptr : it->second;
}

}  // namespace

std::vector<be_address_config> mc_convert_addresses(const mc_server_addr* const* servers, int count) {
  std::vector<be_address_config> out;
  std::size_t last_with_port = 0;
  for (int i = 0; servers != nullptr && i < count; ++i) {
    const mc_server_addr* s = servers[i];
    if (s == nullptr) continue;
    be_address_config a{s->ip, {}, {}};
    for (int k = 0; s->tcp_ports && k < s->tcp_count; ++k)
      if (s->tcp_ports[k] != 0) a.tcp_ports.push_back(s->tcp_ports[k]);
    for (int k = 0; s->udp_ports && k < s->udp_count; ++k)
      if (s->udp_ports[k] != 0) a.udp_ports.push_back(s->udp_ports[k]);
    const bool any = !a.tcp_ports.empty() || !a.udp_ports.empty();
    out.push_back(std::move(a));
    if (any) last_with_port = out.size();
  }
  out.resize(last_with_port);
  return out;
}

void mc_initialize() { receive_caches().cache_init(); }
void mc_finalize() { receive_caches().cache_reset(); }

mc_handle mc_enter_chan(mc_event_fn event, mc_data_fn data, const mc_server_addr* const* servers, int count,
                        std::uint32_t uid, std::uint32_t sid, std::uint32_t ssid, const void* cookie, int cookie_len,
                        int mode, ReceiveCaches* caches) {
  channel::Identity who;
  who.caches = caches;
  who.uid = uid;
  who.sid = sid;
  who.ssid = ssid;
  who.mode = mode;
  if (cookie != nullptr && cookie_len > 0) who.cookie.assign(static_cast<const char*>(cookie), static_cast<std::size_t>(cookie_len));
  // The callbacks learn the handle, which is known once the channel is in the table.
  auto holder = std::make_shared<std::atomic<mc_handle>>(kNoChannel);
  channel* made = channel::new_obj(
      [event, holder](int code, const char* text, int value) { return event ? event(holder->load(), code, text, value) : 0; },
      [data, holder](int kind, audio_buffer* b) {
        if (data) {
          data(holder->load(), kind, b);
        } else {
          b->release(b);
        }
      },
      who);
  std::fill(who.cookie.begin(), who.cookie.end(), '\0');
  if (made == nullptr) return kNoChannel;
  const std::shared_ptr<channel> c(made, channel::delete_obj);
  const auto list = mc_convert_addresses(servers, count);
  if (list.empty() || c->addr_config(list) != 0) return kNoChannel;
  std::lock_guard<std::mutex> lock(live_lock());
  const mc_handle h = next_handle();
  holder->store(h);
  live().emplace(h, c);
  return h;
}

int mc_address_config(mc_handle h, const mc_server_addr* const* servers, int count) {
  const auto c = find(h);
  if (c == nullptr) return -1;
  const auto list = mc_convert_addresses(servers, count);
  return list.empty() ? -1 : c->addr_config(list);
}

int mc_set_udplink_nr(mc_handle h, int n) {
  const auto c = find(h);
  return c == nullptr ? -1 : c->set_udp_links(n);
}

int mc_adjust_cache(mc_handle h, int group_step, int delay_ms) {
  const auto c = find(h);
  return c == nullptr ? -1 : c->adjust_cache(group_step, delay_ms);
}

int mc_audio_packts_format(mc_handle h, int mode, int frames) {
  const auto c = find(h);
  return c == nullptr ? -1 : c->packts_format(mode, frames);
}

int mc_active_network(mc_handle h, int via_gateway, const char* gateway_ip, std::uint16_t gateway_port, int timeout_ms) {
  const auto c = find(h);
  if (c == nullptr) return -1;
  return c->user_login(via_gateway ? 1 : 0, via_gateway ? gateway_ip : nullptr, gateway_port, timeout_ms);
}

int mc_reject(mc_handle h, int reject_text, int reject_voice, int mask) {
  const auto c = find(h);
  return c == nullptr ? -1 : c->reject(reject_text, reject_voice, mask);
}

int mc_accept_call(mc_handle h) {
  const auto c = find(h);
  return c == nullptr ? -1 : c->active_local();
}

int mc_set_call_peer(mc_handle h, std::uint32_t uid) {
  const auto c = find(h);
  if (c == nullptr) return -1;
  c->set_call_peer(uid);
  return 0;
}

int mc_push_audio(mc_handle h, std::int32_t payload_type, audio_buffer* frame, int command, int send_flag) {
  const auto c = find(h);
  if (c == nullptr) {
    buf_release(frame);
    return -1;
  }
  return c->push_audio(payload_type, frame, command, send_flag);
}

int mc_push_text(mc_handle h, const char* utf8, std::uint32_t color, std::uint32_t height) {
  const auto c = find(h);
  return c == nullptr || utf8 == nullptr ? -1 : c->push_text(utf8, color, height);
}

int mc_pull(audio_buffer* out, audio_buffer* late) {
  receive_caches().cache_flush(out, late);
  return 0;
}

int mc_stat(mc_handle h, chan_stat* out) {
  const auto c = find(h);
  return c == nullptr || out == nullptr ? -1 : c->stat(out);
}

int mc_reset_sub_chan(mc_handle h, std::uint32_t ssid) {
  const auto c = find(h);
  return c == nullptr ? -1 : c->reset_ssid(ssid);
}

void mc_leave_chan(mc_handle h) {
  std::shared_ptr<channel> c;
  {
    std::lock_guard<std::mutex> lock(live_lock());
    const auto it = live().find(h);
    if (it == live().end()) return;
    c = std::move(it->second);
    live().erase(it);
  }
  // From here no caller finds the channel; those already in an operation see the thread gone.
  c->user_logout();
}

const mc_net_ops kMcNetOps = {mc_stat, mc_set_udplink_nr, mc_adjust_cache, mc_pull, mc_push_audio};

}  // namespace zorva::media
