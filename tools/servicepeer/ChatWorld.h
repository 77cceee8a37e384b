#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

class ChatMediaServer;

// The users of the embedded world answer chats: each message the client sends to one of them is
// reported as reached at once; after a short delay it is reported read and a text is answered with
// an echo ("收到：" and the text, media markup answered in words). The first time the client writes
// to the picture sender, that user also sends a picture once, and the first time it writes to the
// animation sender, that one sends an animated GIF once; and the first voice note the client
// sends is answered once with that user's own voice note. The media server also holds the
// secretary's greeting picture and voice note, which the service hosts for every client. A message
// to a user who is away (signed out everywhere) is saved by the service (the client is told so) and
// answered once the user is back (deliverSaved).
// Handlers and timers on the peer's loop.
class ChatWorld {
 public:
  struct Options {
    std::vector<std::uint32_t> people{};
    std::uint32_t pictureSender = 0;
    std::chrono::milliseconds delay{1500};
    ChatMediaServer* media = nullptr;  // null: no picture and no voice note
    // The world's own voice note, a whole voice-note file (empty: none).
    std::string voiceNote{};
    // Whether a user is away now, read on the peer's loop (none: nobody is).
    std::function<bool(std::uint32_t uid)> away = nullptr;
    std::uint32_t animationSender = 0;  // 0: nobody sends the animated picture
  };
  static constexpr const char* kEchoPrefix = "收到：";
  static constexpr const char* kPictureName = "world-sunset.png";
  static constexpr int kPictureWidth = 320;
  static constexpr int kPictureHeight = 200;
  static constexpr const char* kVoiceNoteName = "world-voice.aud";
  // The animated picture: the whole picture in each colour in turn (0xRRGGBB), each for 0.3 s.
  static constexpr const char* kAnimationName = "world-blink.gif";
  static constexpr std::uint32_t kAnimationColours[3] = {0xE03030, 0x3070E0, 0x30B040};
  static constexpr int kAnimationWidth = 120;
  static constexpr int kAnimationHeight = 80;
  static constexpr const char* kGreetingPictureName = "47e1aeabaa4f9b65cc309a0d79ee0e03.jpg";
  static constexpr const char* kGreetingVoiceName = "01f83405d7cb6a4e519e79a47b13acef.aud";

  ChatWorld(ServicePeer& peer, Options options);
  // The envelope that brings a client a message from a world user.
  static pb::ZProto messageEnvelope(std::uint32_t msgId, std::uint32_t from, const std::string& text);
  ChatWorld(const ChatWorld&) = delete;
  ChatWorld& operator=(const ChatWorld&) = delete;

  // The user is back: the messages saved for him reach him, on the peer's loop.
  void deliverSaved(std::uint32_t uid);

 private:
  struct Saved {
    SessionId session;
    std::uint32_t person, msgId;
    std::string text;
  };
  void answer(SessionId session, std::uint32_t person, std::uint32_t msgId, const std::string& text);
  void push(SessionId session, std::uint32_t from, const std::string& text);
  bool knows(std::uint32_t uid) const;

  Options options_;
  std::uint32_t nextMsgId_ = 70000;
  bool pictureSent_ = false;
  bool voiceSent_ = false;
  bool animationSent_ = false;
  std::vector<Saved> saved_;  // for users away when they were written to, oldest first
  PeerHandlers handlers_;
};

}  // namespace zorva::servicepeer
