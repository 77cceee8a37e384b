#include "app/voice/ChannelVoiceRun.h"

#include <fmt/format.h>

#include <optional>

#include "app/voice/ChannelListener.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/RunLoop.h"
#include "service/biz/DemoSession.h"
#include "service/biz/ImBiz.h"
#include "service/biz/ImBizNetBridge.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "channel/model/CurrentChannelInfo.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva::app {
namespace {

// The result of the channel-join answer, once it arrives.
class JoinAnswer : public ImBizNotificationToUIDelegate {
 public:
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray&) override {
    if (uri == pb::ZProto_TypeJoinSessionAck) answer = result;
  }
  std::optional<std::int32_t> answer;
};

// The media part of the run, once the guest is in the channel.
void speakInChannel(RunLoop& loop, const ChannelVoiceOptions& options, const channel::CurrentChannelInfo& channel,
                    ChannelVoiceResult& result) {
  const auto me = DBMyInfo::ShareDBCenter();
  const auto uid = static_cast<std::uint32_t>(me->uid());
  const std::string cookie = me->cookie();
  auto voice = VoiceStartup::start(options.voice);
  if (!voice) {
    result.failure = "the voice engine did not start";
    return;
  }
  auto servers = media::stub_server_list_build(channel.mediaServer());
  const auto sid = static_cast<std::uint32_t>(channel.topSid());
  const auto ssid = static_cast<std::uint32_t>(channel.currentSid());
  auto& facade = voice->facade();
  if (facade.callOpenCurrentChannelMediaServer() != 0) {
    result.failure = "the channel's media could not be opened";
    Utils::logf(LogModule::kChannel, LogLevel::kError, "voice: {}", result.failure);
    return;
  }
  auto& ports = voice->ports();
  ChannelListener listener;
  // The member who says the guest's voice back; the channel's other members speak too, and only his
  // frames played here are the echo.
  const auto echoer = static_cast<int>(uid + 1);
  const bool listening = listener.enter(servers, uid + 1, sid, ssid, cookie);
  media::stub_server_list_free(servers);
  if (!listening) Utils::log(LogModule::kChannel, LogLevel::kWarning, "voice: no second member to listen");
  listener.set_echo(true);
  listener.hear_only(uid);
  // The member hears, and says back, the voice as it arrives: on a timer of its own, not only when
  // a wait below happens to ask how much it heard (a wait that first waits out the speaking time
  // would let the whole echo come back in one burst, more than the speaker's render queue holds).
  const auto hearing = loop.scheduleTimer(std::chrono::milliseconds(10), true, [&listener](Timer&) { listener.frames_heard(); });
  const struct StopHearing {
    const std::shared_ptr<Timer>& timer;
    ~StopHearing() { timer->invalidate(); }
  } stopHearing{hearing};
  result.mediaLoggedIn = loop.runUntil(
      [&] { return ports.tcp_logged_in() && ports.udp_logged_in() && (!listening || listener.logged_in()); },
      options.bound);
  if (!result.mediaLoggedIn) {
    result.failure = "no media login at the channel's proxy";
    Utils::logf(LogModule::kChannel, LogLevel::kError, "voice: {}", result.failure);
    return;
  }
  const int sentBefore = options.voice_at_proxy ? options.voice_at_proxy(uid) : 0;
  if (!facade.startSpeak(8)) {
    result.failure = "speaking could not start";
    Utils::logf(LogModule::kChannel, LogLevel::kError, "voice: {}", result.failure);
    return;
  }
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "voice: speaking in channel {} (sub-channel {}) for {} ms", sid, ssid,
              options.speak_for.count());
  const auto started = std::chrono::steady_clock::now();
  loop.runUntil(
      [&] {
        // The member's echo counts once its frames were decoded and played at this device.
        const bool played = static_cast<std::int64_t>(voice->engine().speaker_frames_played(echoer)) >= options.frames_wanted;
        // Once the engine renders the member, the sound server's playback latency becomes known.
        const bool rendering = ports.speakers_started() > 0;
        const bool latencyKnown = !voice->measures_latency() || (rendering && voice->refresh_render_latency() >= 0);
        const bool longEnough = std::chrono::steady_clock::now() - started >= options.speak_for;
        if (!listening) return longEnough;  // nobody to hear: speak for the time asked
        return longEnough && listener.frames_heard() >= options.frames_wanted && played && latencyKnown;
      },
      options.bound);
  facade.stopSpeak(media::kStubVoiceChannel);
  const auto spoke = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  result.voiceHeard = listening ? listener.frames_heard() : 0;
  if (options.voice_at_proxy) {
    result.voiceSent = options.voice_at_proxy(uid) - sentBefore;
    Utils::logf(LogModule::kChannel, LogLevel::kInfo, "voice sent: {} voice packets reached the media proxy in {} ms",
                result.voiceSent, spoke.count());
  }
  // The echo still on its way plays out before the channel is left.
  loop.runUntil(
      [&] {
        return static_cast<std::int64_t>(voice->engine().speaker_frames_played(echoer)) >= listener.frames_echoed();
      },
      std::chrono::milliseconds(1000));
  result.framesPlayed = static_cast<std::int64_t>(voice->engine().speaker_frames_played(echoer));
  result.framesEchoed = listener.frames_echoed();
  result.listenerHeardBack = result.framesPlayed > 0;
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "voice received: {} frames from {} heard by member {}",
              result.voiceHeard, uid, uid + 1);
  Utils::logf(LogModule::kChannel, LogLevel::kInfo,
              "voice received: member {} said {} frames back, {} decoded and played at this device", uid + 1,
              listener.frames_echoed(), result.framesPlayed);
  facade.leaveChannelInMedia(media::kStubVoiceChannel);
  listener.leave();
}

}  // namespace

ChannelVoiceResult runChannelVoice(RunLoop& mainLoop, const std::string& address, std::uint16_t port,
                                   const ChannelVoiceOptions& options) {
  ChannelVoiceResult result;
  auto store = DBCenter::ShareDBCenter();
  // The guest's own store, the one the window's guest uses: never an account's that is named so.
  if (!store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName)) {
    result.failure = "the guest's database could not be opened";
    Utils::log(LogModule::kLogin, LogLevel::kError, "cannot open the guest's database");
    return result;
  }
  auto biz = std::make_shared<ImBiz>(mainLoop);
  auto bridge = installFixedAddressBridge(*biz, address, port);
  // The process's channel model: the facade opens the media of the channel it holds.
  auto channel = zorva::channel::CurrentChannelInfo::sharePtr();
  IncomingServices services;
  services.channel = channel;
  biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, services));

  auto join = std::make_shared<JoinAnswer>();
  biz->addProtocolListener(join, {pb::ZProto_TypeJoinSessionAck});

  biz->login("guest", std::nullopt);
  result.signedIn = mainLoop.runUntil([&] { return biz->state.loginedSuccess; }, options.bound);
  if (result.signedIn) {
    Utils::logf(LogModule::kChannel, LogLevel::kInfo, "guest {} joining channel {}", DBMyInfo::ShareDBCenter()->uid(),
                options.channel);
    biz->joinChannel(static_cast<std::int32_t>(options.channel));
    mainLoop.runUntil([&] { return join->answer.has_value(); }, options.bound);
    result.joined = join->answer == 0 && !channel->mediaServer().empty();
  } else {
    result.failure = "the guest could not sign in";
    Utils::log(LogModule::kLogin, LogLevel::kError, "the guest could not sign in");
  }
  if (result.joined) {
    Utils::logf(LogModule::kChannel, LogLevel::kInfo, "joined channel {} (sub-channel {}), {} media proxies",
                channel->topSid(), channel->currentSid(), channel->mediaServer().size());
    speakInChannel(mainLoop, options, *channel, result);
    biz->leaveChannel(static_cast<std::int32_t>(options.channel));
    // The process's model is out of the channel again (ids, media servers, sub-channel passwords),
    // as the room run leaves it: kept, it said the run was still in the channel, and a later join
    // of the same channel in this process took it for the one under way and was never sent.
    channel->Reset();
  } else if (result.signedIn) {
    result.failure = !join->answer       ? std::string("the service did not answer the join")
                     : *join->answer == 0 ? std::string("the join answer named no media proxy")
                     : *join->answer == pb::JoinSessionAck_Result_ResultNoSuchChannel
                         ? fmt::format("the service has no channel {}", options.channel)
                                          : fmt::format("the service refused the join (answer {})", *join->answer);
    Utils::logf(LogModule::kChannel, LogLevel::kError, "channel {} was not joined ({})", options.channel,
                join->answer ? fmt::format("answer {}", *join->answer) : std::string("no answer"));
  }
  biz->logout();
  mainLoop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
  mainLoop.runUntilIdle();
  return result;
}

std::string channelVoiceReport(std::uint32_t channel, const ChannelVoiceResult& result) {
  std::string line = fmt::format("guest: {} channel {}", result.joined ? "joined" : "did not join", channel);
  if (result.joined) line += fmt::format(", media login {}", result.mediaLoggedIn ? "done" : "failed");
  if (!result.failure.empty()) return line + ", no voice packets sent: " + result.failure;
  line += result.voiceSent < 0 ? std::string(", voice packets sent (the proxy's count is not known here)")
                               : fmt::format(", {} voice packets sent", result.voiceSent);
  return line + fmt::format(", {} frames heard, {} echo frames played", result.voiceHeard, result.framesPlayed);
}

}  // namespace zorva::app
