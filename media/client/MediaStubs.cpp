#include "media/client/MediaStubs.h"

#include "foundation/logging/Log.h"
#include "media/base/AudioBuffer.h"
#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/device/DeviceLayer.h"
#include "protocol/messages/common/Common.pb.h"

namespace zorva::media {

namespace {

std::mutex g_current_lock;
MediaStubs* g_current = nullptr;

}  // namespace

std::vector<MediaServerRecord> stub_server_list_build(const std::vector<pb::ServerInfo>& servers) {
  std::vector<MediaServerRecord> out;
  for (const auto& s : servers) {
    MediaServerRecord r;
    // The stored address is the IPv4 word as it travels: network order.
    r.ip = s.ipv4();
    if (s.has_udpports())
      for (auto p : s.udpports().port()) r.udp_ports.push_back(static_cast<std::uint16_t>(p));
    if (s.has_tcpports())
      for (auto p : s.tcpports().port()) r.tcp_ports.push_back(static_cast<std::uint16_t>(p));
    out.push_back(std::move(r));
  }
  return out;
}

void stub_server_list_free(std::vector<MediaServerRecord>& servers) {
  std::vector<MediaServerRecord>().swap(servers);
}

MediaStubs::MediaStubs(std::shared_ptr<GluePorts> ports, std::shared_ptr<StreamPort> streams, GlueConfig config)
    : ports_(std::move(ports)), streams_(std::move(streams)), config_(std::move(config)) {
  if (config_.session) {
    session_ = config_.session;
  } else {
    own_session_ = std::make_unique<AudioSession>();
    session_ = own_session_.get();
  }
  stubs_[kStubVoiceChannel].kind = 0;
  stubs_[kStubCall].kind = 1;
  std::lock_guard guard(g_current_lock);
  g_current = this;
}

MediaStubs::~MediaStubs() {
  stub_channel_leave(kStubVoiceChannel);
  stub_channel_leave(kStubCall);
  {
    std::lock_guard guard(g_current_lock);
    if (g_current == this) g_current = nullptr;
  }
  std::lock_guard guard(engine_lock_);
  if (engine_ == 0) {
    stub_engine_stop();
    engine_ = -1;
  }
}

int MediaStubs::stub_engine_ready() {
  std::lock_guard guard(engine_lock_);
  if (engine_ == 0) return 0;
  // The whole library writes through the client's logger from now on.
  media_set_log_hook(mediaLogSink);
  if (stub_engine_init() != 0) return -1;
  mc_initialize();
  engine_ = 0;
  return 0;
}

int MediaStubs::stub_engine_init() {
  timer_init();
  buf_pool_init();
  // Nothing of a failed start stays behind: the next use tries again from the start.
  // The session keeps reporting after the glue is gone, while the engine is taken down: it reports to
  // the ports, which the process keeps longer than the engine.
  if (init(*session_, device_event, ports_.get()) != 0) {
    buf_pool_destroy();
    timer_finalize();
    return -1;
  }
  if (!streams_->stub_engine_start()) {
    cleanup();
    buf_pool_destroy();
    timer_finalize();
    return -1;
  }
  return 0;
}

void MediaStubs::stub_engine_stop() {
  mc_finalize();
  streams_->stub_engine_stop();
  // The device layer releases the decoding streams' queued buffers: before the buffer pool goes.
  cleanup();
  buf_pool_destroy();
  timer_finalize();
}

void MediaStubs::device_event(void* ports, int kind, int value) {
  stub_device_event(*static_cast<GluePorts*>(ports), kind, value);
}

MediaStubs::Stub* MediaStubs::stub_get_channel(int index) {
  if (index != kStubVoiceChannel && index != kStubCall) return nullptr;
  return stub_engine_ready() == 0 ? &stubs_[index] : nullptr;
}

int MediaStubs::stub_open_media_server(int index, const std::vector<MediaServerRecord>& servers,
                                       const StubCredentials& who, std::uint32_t sid, std::uint32_t ssid,
                                       bool service_via_gateway) {
  Utils::log(LogModule::kPhoneCall, LogLevel::kInfo, "open channel media server");
  Stub* s = stub_get_channel(index);
  if (!s) return -1;
  if (service_via_gateway && config_.gateway_ip.empty())
    Utils::log(LogModule::kPhoneCall, LogLevel::kInfo, "no carrier gateway set: media connects directly");
  const stub_settings settings = stub_open_settings(service_via_gateway && !config_.gateway_ip.empty());
  const int result = stub_channel_start(*s, servers, who, sid, ssid, settings);
  if (result == 0) {
    std::lock_guard guard(s->lock);
    mc_audio_packts_format(s->channel, 0, settings.frames_per_packet);
  }
  return result;
}

int MediaStubs::stub_channel_start(Stub& s, const std::vector<MediaServerRecord>& servers, const StubCredentials& who,
                                   std::uint32_t sid, std::uint32_t ssid, const stub_settings& settings) {
  std::lock_guard guard(s.lock);
  if (s.channel != kNoChannel) {
    media_log("bugs: stub_channel_start has been called");
    return -1;
  }
  std::vector<mc_server_addr> addrs;
  for (const auto& r : servers)
    addrs.push_back({r.ip, static_cast<std::int32_t>(r.udp_ports.size()), r.udp_ports.data(),
                     static_cast<std::int32_t>(r.tcp_ports.size()), r.tcp_ports.data()});
  std::vector<const mc_server_addr*> list;
  for (const auto& a : addrs) list.push_back(&a);
  const mc_handle h = mc_enter_chan(stub_channel_event, stub_channel_data, list.data(), static_cast<int>(list.size()),
                                    who.uid, sid, ssid, who.cookie.data(), static_cast<int>(who.cookie.size()), s.kind);
  if (h == kNoChannel) {
    media_log("can't alloc channel network resource, maybe memory low?");
    return -1;
  }
  mc_set_udplink_nr(h, 1);
  mc_adjust_cache(h, -1, 400);
  mc_audio_packts_format(h, stub_packing_mode(settings), settings.frames_per_packet);
  int result = settings.direct
                   ? mc_active_network(h, 0, nullptr, 0, config_.connect_timeout_ms)
                   : mc_active_network(h, 1, config_.gateway_ip.c_str(), config_.gateway_port, config_.connect_timeout_ms);
  if (result == 0) {
    mc_reject(h, 0, 0, 3);
    s.channel = h;
    result = stub_channel_play(s);
  }
  if (result != 0) {
    mc_leave_chan(h);
    s.channel = kNoChannel;
    return -1;
  }
  s.udp_links = 1;
  s.ssid = ssid;
  return 0;
}

int MediaStubs::stub_channel_play(Stub& s) {
  if (s.playing) {
    media_log("bugs: channel has been started");
    return -1;
  }
  if (!streams_->play(s.kind, s.channel)) return -1;
  s.playing = true;
  return 0;
}

void MediaStubs::stub_channel_stop(Stub& s) {
  if (!s.playing) {
    media_log("bugs: channel has been stopped");
    return;
  }
  if (s.uploading) streams_->upload_stop(s.kind);
  s.uploading = false;
  streams_->stop(s.kind);
  s.playing = false;
}

void MediaStubs::stub_channel_leave(int index) {
  if (index != kStubVoiceChannel && index != kStubCall) return;
  Stub& s = stubs_[index];
  std::lock_guard guard(s.lock);
  if (s.channel == kNoChannel) return;
  // The capture writer and the network stream use the channel from their own threads: they stop
  // before the channel goes.
  stub_channel_stop(s);
  mc_leave_chan(s.channel);
  s.channel = kNoChannel;
  s.udp_links = 0;
}

int MediaStubs::stub_speak_start(int index, int a, int capture_setting) {
  Stub* s = stub_get_channel(index);
  if (!s) return -1;
  std::lock_guard guard(s->lock);
  if (!s->playing || s->uploading) return -1;
  s->uploading = streams_->upload_start(s->kind, capture_setting, a);
  return s->uploading ? 0 : -1;
}

void MediaStubs::stub_speak_stop(int index) {
  if (index != kStubVoiceChannel && index != kStubCall) return;
  Stub& s = stubs_[index];
  std::lock_guard guard(s.lock);
  if (s.uploading) streams_->upload_stop(s.kind);
  s.uploading = false;
}

mc_handle MediaStubs::channel(int index) {
  if (index != kStubVoiceChannel && index != kStubCall) return kNoChannel;
  std::lock_guard guard(stubs_[index].lock);
  return stubs_[index].channel;
}

std::uint32_t MediaStubs::ssid(int index) {
  if (index != kStubVoiceChannel && index != kStubCall) return 0;
  std::lock_guard guard(stubs_[index].lock);
  return stubs_[index].ssid;
}

bool MediaStubs::playing(int index) {
  if (index != kStubVoiceChannel && index != kStubCall) return false;
  std::lock_guard guard(stubs_[index].lock);
  return stubs_[index].playing;
}

int MediaStubs::with_channel(int index, const std::function<int(mc_handle)>& call) {
  if (index != kStubVoiceChannel && index != kStubCall) return -1;
  Stub& s = stubs_[index];
  if (channel(index) == kNoChannel) return -1;
  std::lock_guard guard(s.lock);
  if (s.channel == kNoChannel) return -1;
  return call(s.channel);
}

bool MediaStubs::reset_sub_chan(int index, std::uint32_t ssid) {
  if (index != kStubVoiceChannel && index != kStubCall) return false;
  Stub& s = stubs_[index];
  std::lock_guard guard(s.lock);
  if (s.channel == kNoChannel || mc_reset_sub_chan(s.channel, ssid) != 0) return false;
  s.ssid = ssid;
  return true;
}

bool MediaStubs::stat_edit(int index, const std::function<void(net_stream_stat&)>& edit) {
  if (index != kStubVoiceChannel && index != kStubCall) return false;
  // Under the stub's lock, as the stream is started and stopped under it.
  std::lock_guard guard(stubs_[index].lock);
  return streams_->stat_edit(stubs_[index].kind, edit);
}

int MediaStubs::stub_channel_event(mc_handle, int code, const char* text, int value) {
  std::lock_guard guard(g_current_lock);
  return g_current ? glue_channel_event(*g_current->ports_, code, text, value) : 500;
}

void MediaStubs::stub_channel_data(mc_handle, int kind, audio_buffer* data) {
  std::lock_guard guard(g_current_lock);
  if (!g_current) {
    buf_release(data);
    return;
  }
  std::lock_guard bucket(g_current->bucket_lock_);
  glue_channel_data(*g_current->ports_, g_current->bucket_, kind, data);
}

}  // namespace zorva::media
