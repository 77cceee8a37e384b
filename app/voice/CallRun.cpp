#include "app/voice/CallRun.h"

#include <fmt/format.h>

#include "channel/call/PhoneCallService.h"
#include "channel/media/AudioMiddleBiz.h"
#include "foundation/logging/Log.h"
#include "media/client/MediaStubs.h"
#include "foundation/logging/LogTypes.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "service/biz/DemoSession.h"
#include "service/biz/ImBiz.h"
#include "service/biz/ImBizNetBridge.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva::app {

namespace {

// What the call's notifications said, as the screen would hear them.
struct CallSignals {
  bool peerInChannel = false;  // the other party logged in to the call's channel
  bool accepted = false;
  bool failed = false;
  int endedBy = 0;  // a call event that ends the call
};

}  // namespace

CallRunResult runCall(RunLoop& mainLoop, const std::string& address, std::uint16_t port, const CallRunOptions& options) {
  CallRunResult result;
  const auto report = [&](const std::string& line) {
    Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo, "call run: {}", line);
    if (options.report) options.report(line);
  };
  const auto state = [&](const std::string& name) {
    result.states.push_back(name);
    report(fmt::format("call {}: {}", options.callee, name));
  };
  auto store = DBCenter::ShareDBCenter();
  // The guest's own store, the one the window's guest uses: never an account's that is named so.
  if (!store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName)) {
    Utils::log(LogModule::kLogin, LogLevel::kError, "cannot open the guest's database");
    report(fmt::format("call {}: not made: the guest's database could not be opened", options.callee));
    return result;
  }
  auto biz = std::make_shared<ImBiz>(mainLoop);
  auto bridge = installFixedAddressBridge(*biz, address, port);
  channel::PhoneCallService::Parts parts;
  parts.biz = biz;
  parts.openCallScreen = [](std::int32_t, bool) {};
  auto calls = channel::PhoneCallService::create(std::move(parts));
  IncomingServices services;
  services.call = calls->current1On1ChannelInfo();
  biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, services));

  auto shared = std::make_shared<CallSignals>();
  CallSignals& signals = *shared;
  auto& center = NotificationCenter::defaultCenter();
  const auto token = center.addObserver(shared.get(), "", nullptr, [shared, &mainLoop](const Notification& n) {
    // The media engine posts on its network thread: the run reads the signals on the main loop.
    const std::string name = n.name;
    const int code = n.userInfo.is_number_integer() ? n.userInfo.get<int>() : 0;
    mainLoop.ref().post([shared, name, code] {
      auto& signals = *shared;
      if (name == channel::PhoneCallService::kJoinMediaOk) signals.peerInChannel = true;
      if (name == channel::PhoneCallService::kPhoneWasAccepted) signals.accepted = true;
      if (name == channel::PhoneCallService::kJoinMediaFailed) signals.failed = true;
      if (name == channel::PhoneCallService::kServiceEvent) {
        if (code == channel::PhoneCallService::kAccepted) signals.accepted = true;
        if (code >= channel::PhoneCallService::kRefused) signals.endedBy = code;
      }
    });
  });

  biz->login("guest", std::nullopt);
  result.signedIn = mainLoop.runUntil([&] { return biz->state.loginedSuccess; }, options.bound);
  const auto uid = static_cast<std::uint32_t>(DBMyInfo::ShareDBCenter()->uid());
  std::unique_ptr<VoiceStartup> voice = result.signedIn ? VoiceStartup::start(options.voice) : nullptr;
  if (!voice)
    report(fmt::format("call {}: not made: {}", options.callee,
                       result.signedIn ? "the voice engine did not start" : "the guest could not sign in"));
  if (voice) {
    auto& facade = voice->facade();
    calls->setMAllowedPeerId(options.callee);
    state("connecting");
    calls->makePhoneCall(options.callee);
    const auto over = [&] { return signals.failed || signals.endedBy != 0; };
    // The call's media channel arrives with the service's answer; the callee says it is there in
    // that channel, and takes the call later.
    mainLoop.runUntil(
        [&] { return ((signals.peerInChannel || signals.accepted) && calls->mChannelJoinSuccessed()) || over(); },
        options.bound);
    result.mediaJoined = calls->mChannelJoinSuccessed();
    if (result.mediaJoined && !signals.accepted && !over()) {
      state("dialling");
      mainLoop.runUntil([&] { return signals.accepted || over(); }, options.bound);
    }
    if (signals.accepted && result.mediaJoined && !over()) {
      state("connected");
      (void)facade.getByteOfAudioTextStream(false);  // counts from now
      if (facade.startSpeak(2)) facade.setMicOpenedByPhoneCall(true);
      const auto started = std::chrono::steady_clock::now();
      auto nextTick = started + std::chrono::seconds(1);
      if (options.voice_at_proxy) result.voiceAtProxy = 0;
      // At least the talk time, and until voice went both ways and the call's figures counted it.
      const auto enough = [&] {
        const auto talked = std::chrono::steady_clock::now() - started;
        if (talked >= options.bound) return true;
        const bool traffic = result.bytes > 0 && result.voiceAtProxy != 0 && voice->engine().speaker_frames_played() > 0;
        return talked >= options.stay && traffic;
      };
      while (!enough() && signals.endedBy == 0) {
        mainLoop.runUntil([&] { return std::chrono::steady_clock::now() >= nextTick || signals.endedBy != 0; },
                          options.bound);
        nextTick += std::chrono::seconds(1);
        if (options.voice_at_proxy) result.voiceAtProxy = options.voice_at_proxy(uid);
        result.bytes += facade.getByteOfAudioTextStream(false);
        const int level = facade.getPhoneCallStrength();
        if (level != 4 || result.strength == 3) result.strength = level;
      }
      result.rtt = facade.getCallRtt();
      result.rttc = facade.getCallRttc();
      result.lac = facade.getCallLac();
      result.framesPlayed = static_cast<std::int64_t>(voice->engine().speaker_frames_played());
      report(fmt::format("quality: strength {}, own rtt {} ms, peer rtt {} ms, loss {}%, {} bytes, front {}",
                         result.strength == 4 ? std::string("unknown") : std::to_string(result.strength), result.rttc,
                         result.rtt, result.lac, result.bytes, facade.mediaFrontIp()));
      report(fmt::format("voice: {} frames of {} played here, {} voice packets at the proxy", result.framesPlayed,
                         options.callee,
                         result.voiceAtProxy < 0 ? std::string("unknown") : std::to_string(result.voiceAtProxy)));
      facade.stopSpeak(media::kStubCall);
      facade.setMicOpenedByPhoneCall(false);
    }
    if (signals.endedBy != 0) report(fmt::format("call event {}", signals.endedBy));
    biz->Session1On1CancelReq(options.callee, channel::PhoneCallService::kCancelByUser);
    calls->cleanUp();
    calls->waitForMediaWork();
    state("ended");
  }
  center.removeObserverToken(token);
  biz->logout();
  mainLoop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
  mainLoop.runUntilIdle();
  calls.reset();
  return result;
}

}  // namespace zorva::app
