#include "channel/media/FacadeGluePorts.h"

#include <ctime>

#include "channel/model/ChannelModelPort.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "store/DBCenter.h"
#include "store/channel/MemberRoleBuffer.h"

namespace zorva::channel {
namespace {

constexpr int kEventTcpLogin = 3;
constexpr int kEventUdpLogin = 5;

}  // namespace

FacadeGluePorts::FacadeGluePorts(std::function<bool(const std::string&)> needFilter)
    : needFilter_(std::move(needFilter)) {}

void FacadeGluePorts::setFacade(std::weak_ptr<AudioMiddleBiz> facade) {
  std::lock_guard lock(lock_);
  facade_ = std::move(facade);
}

void FacadeGluePorts::setDeviceLostHandler(std::function<void(bool)> handler) {
  std::lock_guard lock(lock_);
  deviceLost_ = std::move(handler);
}

std::shared_ptr<AudioMiddleBiz> FacadeGluePorts::facade() const {
  std::lock_guard lock(lock_);
  return facade_.lock();
}

void FacadeGluePorts::onMain(std::function<void()> work) {
  if (RunLoop* loop = RunLoop::main())
    loop->post(std::move(work));
  else
    work();
}

void FacadeGluePorts::speaker_changed(std::uint32_t uid, std::uint32_t ssid, bool started) {
  if (started) ++speakers_started_;
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "speaker {} {} in sub-channel {}", uid, started ? "started" : "ended",
              ssid);
  if (const auto f = facade()) f->mikeBaby(uid, ssid, started);
}

void FacadeGluePorts::set_media_front_ip(const std::string& ip) {
  ++tcp_logins_;
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "media login: tcp at {}", ip);
  const auto f = facade();
  if (!f) return;
  f->setMediaFrontIp(ip);
  std::weak_ptr<AudioMiddleBiz> weak = f;
  onMain([weak] {
    if (const auto target = weak.lock()) target->mediaAddressKnown();
  });
}

void FacadeGluePorts::login_channel_audio_fail(int code) {
  if (code == kEventUdpLogin) {
    ++udp_logins_;
    Utils::log(LogModule::kChannel, LogLevel::kInfo, "media login: udp");
  } else {
    Utils::logf(LogModule::kChannel, LogLevel::kInfo, "media channel event {}", code);
  }
  if (code == kEventTcpLogin) ++tcp_logins_;
  const auto f = facade();
  if (!f) return;
  std::weak_ptr<AudioMiddleBiz> weak = f;
  onMain([weak, code] {
    if (const auto target = weak.lock()) target->loginChannelAudioFail(code);
  });
}

void FacadeGluePorts::post_notification(const std::string& name) {
  NotificationCenter::defaultCenter().post(name);
}

void FacadeGluePorts::media_server_switch(bool voice, bool text) {
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "media switches: voice {}, text {}", voice ? "on" : "off",
              text ? "on" : "off");
  onMain([voice, text] {
    if (const auto store = DBCenter::installed()) store->members().mediaServerCallback(voice, text);
  });
}

void FacadeGluePorts::public_text(const media::PubTextLine& line) {
  TextInPubType shown(line.uid, std::nullopt, line.text, line.time_text,
                      ui::Color::rgb(line.red / 256.0, line.green / 256.0, line.blue / 256.0), line.channel_id);
  // Through the store, the one road of a public text line to the room.
  onMain([shown] {
    if (const auto store = DBCenter::installed()) store->members().addNewTextInPub(shown);
  });
}

bool FacadeGluePorts::text_needs_filter(const std::string& text) { return needFilter_ && needFilter_(text); }

std::string FacadeGluePorts::time_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);  // the glue puts it between parentheses
  return text;
}

void FacadeGluePorts::device_lost(bool lost) {
  Utils::logf(LogModule::kChannel, lost ? LogLevel::kWarning : LogLevel::kInfo, "sound device {}", lost ? "lost" : "back");
  std::function<void(bool)> handler;
  {
    std::lock_guard lock(lock_);
    handler = deviceLost_;
  }
  if (handler) handler(lost);
}

}  // namespace zorva::channel
