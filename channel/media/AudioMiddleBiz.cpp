#include "channel/media/AudioMiddleBiz.h"

#include <algorithm>
#include <any>
#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "media/client/AudioMgr.h"
#include "media/device/AudioSession.h"
#include "media/engine/EngineApi.h"
#include "service/contacts/MUser.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva::channel {
namespace {

using media::kStubCall;
using media::kStubVoiceChannel;

std::mutex g_sharedLock;
std::shared_ptr<AudioMiddleBiz> g_shared;

std::int32_t average(std::int32_t sum, std::int32_t count) { return count > 0 ? sum / count : 0; }

}  // namespace

AudioMiddleBiz::AudioMiddleBiz(AudioMiddleBizParts parts) : parts_(std::move(parts)) {
  if (!parts_.channel) parts_.channel = CurrentChannelInfo::sharePtr();
  if (!parts_.credentials)
    parts_.credentials = [] {
      const auto me = DBMyInfo::ShareDBCenter();
      return media::StubCredentials{static_cast<std::uint32_t>(me->uid()), me->cookie()};
    };
  if (!parts_.serviceViaGateway) parts_.serviceViaGateway = [] { return false; };
}

std::shared_ptr<AudioMiddleBiz> AudioMiddleBiz::shareObj() {
  std::lock_guard lock(g_sharedLock);
  return g_shared;
}

std::shared_ptr<AudioMiddleBiz> AudioMiddleBiz::install(AudioMiddleBizParts parts) {
  if (parts.audio && !parts.audio->initAudio()) {
    Utils::log(LogModule::kAudio, LogLevel::kError, "audio cannot be prepared: no media facade");
    return nullptr;
  }
  auto facade = std::make_shared<AudioMiddleBiz>(std::move(parts));
  setShared(facade);
  return facade;
}

void AudioMiddleBiz::setShared(std::shared_ptr<AudioMiddleBiz> facade) {
  std::lock_guard lock(g_sharedLock);
  g_shared = std::move(facade);
}

void AudioMiddleBiz::setRoom(std::weak_ptr<MediaRoomPort> room) {
  std::lock_guard lock(stateLock_);
  room_ = std::move(room);
}

std::shared_ptr<MediaRoomPort> AudioMiddleBiz::room() const {
  std::lock_guard lock(stateLock_);
  return room_.lock();
}

int AudioMiddleBiz::activeStub() const { return activeStub_.load(); }

bool AudioMiddleBiz::hasTurnOffChannelVoice() const {
  std::lock_guard lock(flagsLock_);
  return hasTurnOffChannelVoice_;
}

// ---- channel media

int AudioMiddleBiz::callOpenCurrentChannelMediaServer() {
  std::lock_guard media(lockOfMedia_);
  addStatisticInfo();
  const auto& channel = *parts_.channel;
  auto servers = media::stub_server_list_build(channel.mediaServer());
  const int result = parts_.stubs->stub_open_media_server(activeStub(), servers, parts_.credentials(),
                                                          static_cast<std::uint32_t>(channel.topSid()),
                                                          static_cast<std::uint32_t>(channel.currentSid()),
                                                          parts_.serviceViaGateway());
  media::stub_server_list_free(servers);
  return result;
}

int AudioMiddleBiz::openCallMedia(const std::vector<media::MediaServerRecord>& servers, std::uint32_t sid,
                                  std::uint32_t ssid, std::uint32_t peerUid) {
  const int result = parts_.stubs->stub_open_media_server(kStubCall, servers, parts_.credentials(), sid, ssid,
                                                          parts_.serviceViaGateway());
  if (result == 0 && peerUid != 0) {
    parts_.stubs->with_channel(kStubCall, [peerUid](media::mc_handle h) { return media::mc_set_call_peer(h, peerUid); });
  }
  return result;
}

void AudioMiddleBiz::leaveChannelInMedia(int index) {
  Utils::log(LogModule::kPhoneCall, LogLevel::kInfo, "leave channel in media");
  std::lock_guard lock(objectLock_);
  if (parts_.stubs->channel(index) == media::kNoChannel) {
    Utils::log(LogModule::kPhoneCall, LogLevel::kInfo, "leave channel return for chan_handle == -1");
    return;
  }
  stopSpeak(index);
  parts_.stubs->stub_channel_leave(index);
}

bool AudioMiddleBiz::resetSubChannelToAudio(std::uint32_t ssid) {
  return parts_.stubs->reset_sub_chan(activeStub(), ssid);
}

bool AudioMiddleBiz::sendText(const std::string& text) {
  return parts_.stubs->with_channel(activeStub(), [&](media::mc_handle h) {
    return media::mc_push_text(h, text.c_str(), 0, static_cast<std::uint32_t>(-16));
  }) == 0;
}

// ---- speaking

bool AudioMiddleBiz::startSpeak(int captureSetting) {
  std::lock_guard lock(flagsLock_);
  if (parts_.stubs->channel(activeStub_) == media::kNoChannel) {
    Utils::log(LogModule::kChannel, LogLevel::kError, "start speak failed for invalid channel handler");
    return false;
  }
  if (speaking_) {
    Utils::log(LogModule::kChannel, LogLevel::kInfo, "start speak failed for it is already in speaking status");
    return false;
  }
  if (parts_.stubs->stub_speak_start(activeStub_, 0, captureSetting) != 0) {
    Utils::log(LogModule::kChannel, LogLevel::kError, "start audio upload failed");
    return false;
  }
  speaking_ = true;
  return true;
}

void AudioMiddleBiz::stopSpeak(int index) {
  std::lock_guard lock(flagsLock_);
  if (index != activeStub_ || !speaking_ || parts_.stubs->channel(index) == media::kNoChannel) return;
  speaking_ = false;
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "call stop_audio_upload");
  parts_.stubs->stub_speak_stop(index);
  media::glue_reset_capture_state();
}

bool AudioMiddleBiz::getSpeakingState() const {
  std::lock_guard lock(flagsLock_);
  return speaking_;
}

bool AudioMiddleBiz::isUserSpeaking() const { return media::glue_capture_state() == 2; }

std::int64_t AudioMiddleBiz::getCurrentMikeUid(std::uint32_t ssid) const {
  std::uint32_t uid = 0;
  return media::network_active_uids(ssid, &uid, 1) >= 1 ? static_cast<std::int64_t>(uid) : -1;
}

std::vector<std::uint32_t> AudioMiddleBiz::getAllCurrentMikeUid(std::uint32_t ssid) const {
  std::vector<std::uint32_t> uids(100);
  const int n = std::max(media::network_active_uids(ssid, uids.data(), static_cast<int>(uids.size())), 0);
  uids.resize(static_cast<std::size_t>(n));
  bool ownFirst;
  {
    std::lock_guard lock(flagsLock_);
    ownFirst = speaking_ && !hasTurnOffChannelVoice_;
  }
  if (ownFirst) {
    const std::uint32_t me = parts_.credentials().uid;
    if (std::find(uids.begin(), uids.end(), me) == uids.end()) uids.insert(uids.begin(), me);
  }
  return uids;
}

// ---- switches

int AudioMiddleBiz::reject(int rejectText, int rejectVoice, int mask) {
  return parts_.stubs->with_channel(activeStub(), [&](media::mc_handle h) {
    return media::mc_reject(h, rejectText, rejectVoice, mask);
  });
}

void AudioMiddleBiz::switchText(bool on) {
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "switchText {}", on ? 1 : 0);
  if (parts_.stubs->channel(activeStub()) == media::kNoChannel) return;
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "switchText stub_network_reject {}", on ? 0 : 1);
  reject(on ? 0 : 1, 0, 2);
  if (on)
    parts_.channel->openText();
  else
    parts_.channel->closeText();
}

void AudioMiddleBiz::switchAudio(bool on) {
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "switchAudio {}", on ? 1 : 0);
  if (parts_.stubs->channel(activeStub()) == media::kNoChannel) return;
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "switchAudio stub_network_reject {}", on ? 0 : 1);
  reject(0, on ? 0 : 1, 1);
  if (on)
    parts_.channel->openAudio();
  else
    parts_.channel->closeAudio();
  if (const auto r = room()) r->setNewMikeBaby(0);
}

void AudioMiddleBiz::switchAudioIfNeeded(bool on) {
  if (parts_.stubs->channel(activeStub()) == media::kNoChannel) return;
  const auto r = room();
  if (!r || !r->guajiFlag()) switchAudio(on);
}

void AudioMiddleBiz::guaji() { reject(1, 1, 3); }

void AudioMiddleBiz::cancelGuaji() { reject(0, 0, 3); }

// ---- the sound device taken by a recording or a call

// Without a room the defaults (not idle, voice and text on) are saved in place of the flags of an
// earlier room: those would be given back at the end of the call or recording, and a stale idle
// flag would leave the channel's voice and text refused (no cancelGuaji), a stale voice flag the
// voice off, for the next room.
void AudioMiddleBiz::saveRoomFlags(MediaRoomPort* r) {
  SavedRoomFlags flags;
  if (r) {
    r->removeSpeakingUserStateInMaixu();
    flags = {r->guajiFlag(), r->flagOfShowVoice(), r->flagOfShowText()};
  }
  std::lock_guard lock(flagsLock_);
  saved_ = flags;
}

bool AudioMiddleBiz::turnOffChannelVoiceByConversation() {
  Utils::log(LogModule::kAudio, LogLevel::kInfo, "turn off channel voice ");
  {
    std::lock_guard lock(flagsLock_);
    if (hasTurnOffChannelVoice_) return true;
    // During a call the channel is parked already: nothing is switched and no flag is left behind.
    if (activeStub_ != kStubVoiceChannel) return false;
    hasTurnOffChannelVoice_ = true;
  }
  saveRoomFlags(room().get());
  switchAudio(false);
  return true;
}

bool AudioMiddleBiz::turnOnChannelVoiceByConversation() {
  Utils::log(LogModule::kAudio, LogLevel::kInfo, "turn on channel voice ");
  SavedRoomFlags saved;
  {
    std::lock_guard lock(flagsLock_);
    if (!hasTurnOffChannelVoice_) return true;
    if (activeStub_ != kStubVoiceChannel) return false;
    hasTurnOffChannelVoice_ = false;
    saved = saved_;
    // The voice the capture heard meanwhile was the recording's: unless the user speaks into the
    // channel, the capture state goes back to "no voice", or the user would stay the room's speaker
    // after the recording ended.
    if (!speaking_) media::glue_reset_capture_state();
  }
  if (const auto r = room()) r->removeSpeakingUserStateInMaixu();
  if (!saved.guaji) switchAudio(saved.voice);
  return true;
}

double AudioMiddleBiz::outputVolume() const { return parts_.session ? parts_.session->volume() : 1.0; }

int AudioMiddleBiz::addOutputVolumeListener(std::function<void()> changed) {
  if (!parts_.session) return 0;
  return parts_.session->add_volume_listener([changed = std::move(changed)](double) { changed(); });
}

void AudioMiddleBiz::removeOutputVolumeListener(int id) {
  if (parts_.session && id != 0) parts_.session->remove_volume_listener(id);
}

void AudioMiddleBiz::stopAllPreviousSound() {
  if (parts_.audio) parts_.audio->stopAllPreviousSound();
}

bool AudioMiddleBiz::turnOffChannelVoiceBy1on1() {
  Utils::log(LogModule::kAudio, LogLevel::kInfo, "turn off channel voice ");
  {
    std::lock_guard lock(flagsLock_);
    if (activeStub_ == kStubCall) return false;
    // The call takes the sound device: the user stops speaking into the channel.
    if (speaking_) {
      speaking_ = false;
      parts_.stubs->stub_speak_stop(kStubVoiceChannel);
      media::glue_reset_capture_state();
    }
  }
  stopAllPreviousSound();
  const auto r = room();
  saveRoomFlags(r.get());
  guaji();  // still the voice channel: neither its voice nor its text reaches the user
  std::lock_guard lock(flagsLock_);
  activeStub_ = kStubCall;
  return true;
}

bool AudioMiddleBiz::turnOnChannelVoiceBy1on1() {
  Utils::log(LogModule::kAudio, LogLevel::kInfo, "turn on channel voice ");
  SavedRoomFlags saved;
  {
    std::lock_guard lock(flagsLock_);
    if (activeStub_ == kStubVoiceChannel) return false;
    activeStub_ = kStubVoiceChannel;
    speaking_ = false;  // speaking in the call ended with it
    saved = saved_;
  }
  if (const auto r = room()) r->removeSpeakingUserStateInMaixu();
  if (!saved.guaji) {
    cancelGuaji();
    switchAudio(saved.voice);
    switchText(saved.text);
  }
  return true;
}

// ---- calls

void AudioMiddleBiz::acceptPhoneCall() {
  parts_.stubs->with_channel(activeStub(), [](media::mc_handle h) { return media::mc_accept_call(h); });
}

bool AudioMiddleBiz::isCallTargetStillOnline() { return true; }

bool AudioMiddleBiz::isMicOpenedByPhoneCall() const {
  std::lock_guard lock(flagsLock_);
  return micOpenedByPhoneCall_;
}

void AudioMiddleBiz::setMicOpenedByPhoneCall(bool on) {
  std::lock_guard lock(flagsLock_);
  micOpenedByPhoneCall_ = on;
}

std::optional<media::net_stream_stat> AudioMiddleBiz::statOf(int index) {
  std::optional<media::net_stream_stat> copy;
  parts_.stubs->stat_edit(index, [&](media::net_stream_stat& s) { copy = s; });
  return copy;
}

int AudioMiddleBiz::getPhoneCallStrength() {
  if (activeStub() != kStubCall) return 3;
  const auto st = statOf(kStubCall);
  if (!st) return 4;
  std::lock_guard lock(stateLock_);
  if (st->peer_rtt_sum < baseRttSum_) baseRttCount_ = baseRttSum_ = 0;
  const std::int32_t dCount = st->peer_rtt_count - baseRttCount_;
  const std::int32_t dSum = st->peer_rtt_sum - baseRttSum_;
  if (dCount <= 0) return 4;
  if (dCount >= 8) {
    baseRttCount_ = st->peer_rtt_count;
    baseRttSum_ = st->peer_rtt_sum;
  }
  Utils::logf(LogModule::kPhoneCall, LogLevel::kDebug,
              "local round time trip {}s for {} times, lost={}; remote round time trip={}s for {} times, ", st->rtt_sum,
              st->rtt_count, st->pings_lost, st->peer_rtt_sum, st->peer_rtt_count);
  const std::int32_t avg = dSum / dCount;
  return avg < 500 ? 0 : avg < 1000 ? 1 : 2;
}

int AudioMiddleBiz::getCallRttc() {
  const auto st = statOf(kStubCall);
  return st ? average(st->rtt_sum, st->rtt_count) : 0;
}

int AudioMiddleBiz::getCallRtt() {
  const auto st = statOf(kStubCall);
  return st ? average(st->peer_rtt_sum, st->peer_rtt_count) : 0;
}

int AudioMiddleBiz::getCallLac() {
  const auto st = statOf(kStubCall);
  if (!st || st->frames_in == 0) return -1;
  return static_cast<int>(static_cast<std::int64_t>(st->frames_lost) * 100 / st->frames_in);
}

// ---- statistics

void AudioMiddleBiz::addStatisticInfo() {
  const int index = activeStub();
  const std::uint32_t ssid = parts_.stubs->ssid(index);
  std::string entry;
  parts_.stubs->stat_edit(index, [&](media::net_stream_stat& s) {
    if (s.frames_in != 0)
      entry = fmt::format("{}:{}:{}:{}", ssid, average(s.peer_rtt_sum, s.peer_rtt_count), s.frames_lost, s.frames_in);
    s.bytes_in = s.bytes_out = s.peer_rtt_count = s.peer_rtt_sum = s.frames_in = s.frames_lost = 0;
  });
  if (entry.empty()) return;
  std::lock_guard lock(stateLock_);
  statString_ += statString_.empty() ? entry : "|" + entry;
}

std::optional<std::string> AudioMiddleBiz::getChannelStatString() {
  addStatisticInfo();
  std::lock_guard lock(stateLock_);
  if (statString_.empty()) return std::nullopt;
  return std::exchange(statString_, std::string());
}

std::optional<media::net_stream_stat> AudioMiddleBiz::getStat() { return statOf(activeStub()); }

std::int64_t AudioMiddleBiz::getByteOfAudioTextStream(bool channel) {
  const int index = channel ? kStubVoiceChannel : kStubCall;
  const auto st = statOf(index);
  const std::int64_t total = st ? static_cast<std::int64_t>(st->bytes_in) + st->bytes_out : 0;
  const std::string key = channel ? kChannelBytesAttr : kCallBytesAttr;
  const auto user = MUser::sharedUser();
  std::lock_guard lock(stateLock_);
  std::int64_t stored = 0;
  if (const auto kept = user->attr(key)) {
    if (const auto* number = std::any_cast<std::int64_t>(&*kept)) stored = *number;
  }
  const std::int64_t delta = total - stored;
  if (delta <= 0) return 0;
  user->setAttr(total, key);
  return delta;
}

// ---- engine-level settings

int AudioMiddleBiz::switchOuterSpeakerOn(bool on) {
  return parts_.session ? parts_.session->switch_to_speaker(on ? 1 : 0) : -1;
}

int AudioMiddleBiz::saveAudioSetting() {
  std::lock_guard lock(objectLock_);
  if (audioSettingSaved_) return 0;
  audioSettingSaved_ = true;
  return parts_.session ? parts_.session->stop_dominate_route() : -1;
}

int AudioMiddleBiz::recoverAudioSetting() {
  std::lock_guard lock(objectLock_);
  if (!audioSettingSaved_) return 0;
  audioSettingSaved_ = false;
  return parts_.session ? parts_.session->start_dominate_route(true) : -1;
}

// ---- results forwarded by the glue

void AudioMiddleBiz::loginChannelAudioFail(int code) {
  if (const auto r = room()) r->loginChannelAudioFail(code);
}

void AudioMiddleBiz::loginFail(int code) {
  if (const auto r = room()) r->loginFail(code);
}

void AudioMiddleBiz::setMediaFrontIp(const std::string& ip) {
  std::lock_guard lock(stateLock_);
  mediaFrontIp_ = ip;
}

void AudioMiddleBiz::mediaAddressKnown() {
  if (const auto r = room()) r->mediaAddressKnown();
}

std::string AudioMiddleBiz::mediaFrontIp() const {
  std::lock_guard lock(stateLock_);
  return mediaFrontIp_;
}

}  // namespace zorva::channel
