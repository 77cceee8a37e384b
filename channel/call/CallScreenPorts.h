#pragma once
// What the call screen asks of the rest of the client: the media facade, the audio manager, the
// messaging core, the store, the navigation facade and the statistics. liveCallScreenPorts() goes to
// the real objects; tests give a recording fake.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "protocol/messages/profile/Profile.pb.h"
#include "service/statistics/HttpStatisticUtil.h"

namespace zorva {
class ImBiz;
}
namespace zorva::media {
class AudioMgr;
}

namespace zorva::channel {

struct CallPeer {
  std::string name;       // the remark when set, else the nickname
  std::int32_t gender = 0;
  std::optional<std::string> portrait;  // a picture file, when one was fetched
  std::optional<pb::UserStatus> status;
};

class CallScreenPorts {
 public:
  virtual ~CallScreenPorts() = default;

  // ---- the media facade (the call's stub)
  virtual bool speaking() = 0;
  virtual bool startSpeak(int quality) = 0;
  virtual void stopSpeak() = 0;
  virtual void setMicOpenedByPhoneCall(bool on) = 0;
  virtual void acceptCallMedia() = 0;
  virtual void turnOffChannelVoice() = 0;
  virtual bool isCallTargetStillOnline() = 0;
  virtual std::int64_t callBytesSinceLast() = 0;
  virtual int callStrength() = 0;
  virtual int callRttc() = 0;
  virtual int callRtt() = 0;
  virtual int callLac() = 0;
  virtual std::string mediaFrontIp() = 0;
  virtual void switchOuterSpeakerOn(bool on) = 0;

  // ---- sounds and the device
  virtual bool headsetPluggedIn() = 0;
  // A ring tone by name (the shipped "<name>.wav"); loops -1 repeats until stopped.
  virtual void playRingTone(const std::string& name, int loops) = 0;
  virtual void stopRingTone() = 0;
  // One ring of an incoming call: the incoming-call sound and a vibration.
  virtual void ringOnce() = 0;
  virtual void setProximityMonitoring(bool on) = 0;
  virtual void toast(const std::string& text) = 0;

  // ---- people and the service
  virtual CallPeer peer(std::int32_t uid) = 0;
  // Asks for the peer's portrait through the user fetcher (the service names its address, then the
  // picture is downloaded); `arrived` gets the picture's bytes on the main loop, for the screen to
  // draw. The request lives in the returned handle (none when nothing can be asked), which the
  // screen keeps while it shows.
  virtual std::shared_ptr<void> fetchPortrait(std::int32_t uid, std::function<void(const std::string&)> arrived) = 0;
  virtual std::int32_t myUid() = 0;
  virtual std::int32_t netMediaType() = 0;
  virtual std::shared_ptr<ImBiz> biz() = 0;  // may be null (no listener then)
  virtual void cancelCall(std::int32_t uid, std::int32_t reason) = 0;
  virtual void lastLogoutQuery(std::int32_t uid) = 0;
  virtual void addLocalMessage(const std::string& text, std::int32_t conversation, std::int32_t from,
                               std::int32_t to, std::int32_t state) = 0;
  virtual void refreshUnreadCount(std::int32_t uid) = 0;
  virtual void addUserToRecentGroup(std::int32_t uid, std::int32_t timestamp, std::int32_t type) = 0;

  // ---- navigation
  virtual void closeCallScreen() = 0;
  virtual void openChat(std::int32_t uid) = 0;

  // ---- statistics ("recv_succ", "end_unconnected", "not_recv" with `to`; "tts" with seconds too)
  virtual void callEvent(const std::string& kind, std::int32_t to, std::int64_t seconds) = 0;
  virtual void callStatistic(const HttpStatisticUtil::OneToOneCall& call) = 0;
};

// Ring tones and the headset through the audio manager given, else through the one installed with
// setCallScreenAudio (none: silent, no headset). peerStatus answers the latest presence record the
// shell holds for a user (its users by uid), or none.
using CallPeerStatusLookup = std::function<std::optional<pb::UserStatus>(std::int32_t uid)>;
std::shared_ptr<CallScreenPorts> liveCallScreenPorts(media::AudioMgr* audio, CallPeerStatusLookup peerStatus);
void setCallScreenAudio(media::AudioMgr* audio);

}  // namespace zorva::channel
