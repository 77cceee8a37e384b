#pragma once
// The one object through which the client's screens and services drive channel voice and call
// media. It works on the glue's two stub channels (index 0 the voice channel, index 1 the one-to-one
// call): the "active stub" says which of them the channel-level operations address. It opens the
// current channel's media, starts and stops the user's speaking, switches voice and text, parks the
// channel while a call or a recording has the sound device, accepts calls, and turns the engine's
// statistics into the figures and texts that screens and usage reports show.
//
// Methods are called on the main thread, except setMediaFrontIp and mikeBaby (the network and media
// threads) and the readers of the flags (getSpeakingState, activeStub), which any thread may call:
// the active stub and the speaking flag are kept under one lock, so a call parking the channel and
// a speaker starting at the same time see one consistent pair.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "channel/model/CurrentChannelInfo.h"
#include "media/client/MediaStubs.h"

namespace zorva::media {
class AudioMgr;
class AudioSession;
}  // namespace zorva::media

namespace zorva::channel {

// The channel room as the facade reaches it (the room controller implements it).
class MediaRoomPort {
 public:
  virtual ~MediaRoomPort() = default;
  virtual void removeSpeakingUserStateInMaixu() = 0;
  virtual bool guajiFlag() = 0;        // idle mode
  virtual bool flagOfShowVoice() = 0;  // the room's voice switch
  virtual bool flagOfShowText() = 0;   // the room's text switch
  // The room view's speaker mark ("setNewMikeBaby:").
  virtual void setNewMikeBaby(int value) = 0;
  virtual void loginChannelAudioFail(int code) = 0;
  virtual void loginFail(int code) = 0;
  // The media proxy's address is known (after its TCP login); on the main thread.
  virtual void mediaAddressKnown() = 0;
};

struct AudioMiddleBizParts {
  media::MediaStubs* stubs = nullptr;       // required: the glue's stub channels
  media::AudioSession* session = nullptr;   // the loudspeaker and the route (none: not up)
  media::AudioMgr* audio = nullptr;         // sounds stopped for a call
  std::shared_ptr<CurrentChannelInfo> channel;  // CurrentChannelInfo::sharePtr() when empty
  // The user's uid and media cookie (the account's by default).
  std::function<media::StubCredentials()> credentials;
  // The service link goes through the carrier's gateway (false by default).
  std::function<bool()> serviceViaGateway;
};

class AudioMiddleBiz {
 public:
  explicit AudioMiddleBiz(AudioMiddleBizParts parts);

  // The process's facade once installed, else null.
  static std::shared_ptr<AudioMiddleBiz> shareObj();
  // Prepares audio through the audio manager, then makes and installs the facade; null when audio
  // cannot be prepared.
  static std::shared_ptr<AudioMiddleBiz> install(AudioMiddleBizParts parts);
  static void setShared(std::shared_ptr<AudioMiddleBiz> facade);

  void setRoom(std::weak_ptr<MediaRoomPort> room);

  // ---- channel media
  // Opens the active stub's media on the current channel's media servers, top channel and
  // sub-channel (the previous channel's statistics are closed first); 0 or -1.
  int callOpenCurrentChannelMediaServer();
  // Opens the call stub's media for a call (sid and ssid as the call service gives them); 0 or -1.
  // With the peer's uid, call messages and voice of anybody else in that channel are dropped.
  int openCallMedia(const std::vector<media::MediaServerRecord>& servers, std::uint32_t sid, std::uint32_t ssid,
                    std::uint32_t peerUid = 0);
  void leaveChannelInMedia(int index);
  bool resetSubChannelToAudio(std::uint32_t ssid);
  bool sendText(const std::string& text);

  // ---- speaking
  bool startSpeak(int captureSetting);
  void stopSpeak(int index);
  bool getSpeakingState() const;
  bool isUserSpeaking() const;
  // The first speaker played for a sub-channel, or -1.
  std::int64_t getCurrentMikeUid(std::uint32_t ssid) const;
  // Speakers played for a sub-channel (at most 100); the user first while speaking, unless channel
  // voice is off for a recording.
  std::vector<std::uint32_t> getAllCurrentMikeUid(std::uint32_t ssid) const;
  // The output volume of the sound device, 0..1 (1 without a device: nothing to warn about).
  double outputVolume() const;
  // Tells `changed` of each change of the output volume, on the thread that makes it, until the
  // returned id is removed; 0 (nothing to remove) without a sound device.
  int addOutputVolumeListener(std::function<void()> changed);
  void removeOutputVolumeListener(int id);
  // Stops every sound the audio manager plays (voice notes, recordings, tones).
  void stopAllPreviousSound();

  // ---- switches
  // Switch the channel's text or voice on or off; each switch writes its notice line into the room's
  // public text (a local line: "频道声音已关闭", "频道文字已开启" and the like).
  void switchText(bool on);
  void switchAudio(bool on);
  void switchAudioIfNeeded(bool on);
  void guaji();
  void cancelGuaji();

  // ---- the sound device taken by a recording or a call
  bool turnOffChannelVoiceByConversation();
  bool turnOnChannelVoiceByConversation();
  bool turnOffChannelVoiceBy1on1();
  bool turnOnChannelVoiceBy1on1();

  // ---- calls
  void acceptPhoneCall();
  // Always yes: a call's link carries no sign of its peer that a healthy but muted peer keeps
  // sending (no voice, no call notice once accepted, RTT reports only over UDP), so nothing here
  // can tell a silent peer from a gone one. A gone peer's call ends by the service's hang-up.
  bool isCallTargetStillOnline();
  bool isMicOpenedByPhoneCall() const;
  void setMicOpenedByPhoneCall(bool on);
  // 0 good, 1 fair, 2 poor (average peer RTT under 500, 1000 ms, more), 3 no call, 4 unknown yet.
  int getPhoneCallStrength();
  int getCallRttc();
  int getCallRtt();
  int getCallLac();

  // ---- statistics
  void addStatisticInfo();
  // The entries "ssid:rtt:lost:in" waiting to be reported, joined by "|"; none when empty.
  std::optional<std::string> getChannelStatString();
  std::optional<media::net_stream_stat> getStat();
  // Bytes in and out of the voice channel (true) or the call since the last call. The last total
  // is kept in the process attribute kChannelBytesAttr (channel) or kCallBytesAttr (call).
  static constexpr const char* kChannelBytesAttr = "ByteOfAudioTextStream";
  static constexpr const char* kCallBytesAttr = "ByteOfAudioTextStream1VS1";
  std::int64_t getByteOfAudioTextStream(bool channel);

  // ---- engine-level settings
  int switchOuterSpeakerOn(bool on);
  int saveAudioSetting();
  int recoverAudioSetting();

  // ---- results forwarded by the glue
  void loginChannelAudioFail(int code);
  void loginFail(int code);
  void setMediaFrontIp(const std::string& ip);
  std::string mediaFrontIp() const;
  // The room hears that the address is known (main thread).
  void mediaAddressKnown();
  void mikeBaby(std::uint32_t, std::uint32_t, bool) {}

  int activeStub() const;
  bool hasTurnOffChannelVoice() const;

 private:
  struct SavedRoomFlags {
    bool guaji = false, voice = true, text = true;
  };
  int reject(int rejectText, int rejectVoice, int mask);
  void saveRoomFlags(MediaRoomPort* room);
  std::shared_ptr<MediaRoomPort> room() const;
  std::optional<media::net_stream_stat> statOf(int index);

  AudioMiddleBizParts parts_;
  std::mutex lockOfMedia_;   // opening the channel's media
  std::mutex objectLock_;    // leaving, saving and recovering the audio setting

  mutable std::mutex flagsLock_;  // the active stub, the speaking flag and the parking flags
  // Written under flagsLock_; read without it by the engine's callbacks, which run while the
  // engine holds its own locks (taking flagsLock_ there would invert the lock order).
  std::atomic<int> activeStub_{media::kStubVoiceChannel};
  bool speaking_ = false;
  bool hasTurnOffChannelVoice_ = false;
  bool micOpenedByPhoneCall_ = false;
  SavedRoomFlags saved_;

  mutable std::mutex stateLock_;  // everything below
  std::weak_ptr<MediaRoomPort> room_;
  std::string statString_;
  std::string mediaFrontIp_;
  bool audioSettingSaved_ = false;
  std::int32_t baseRttCount_ = 0, baseRttSum_ = 0;
};

}  // namespace zorva::channel
