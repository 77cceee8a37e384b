#include "tools/servicepeer/ChatWorld.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::servicepeer {

namespace {

bool hasMedia(const std::string& text) { return text.find("[dyimg]") != std::string::npos; }

pb::ZProto receipt(pb::ZProto_Type uri, std::uint32_t msgId, std::uint32_t person) {
  pb::ZProto envelope;
  envelope.set_uri(uri);
  auto* list = uri == pb::ZProto_TypeImMsgPeerRead        ? envelope.mutable_immsgpeerread()->mutable_msglist()
               : uri == pb::ZProto_TypeImMsgSavedOnServer ? envelope.mutable_immsgsavedonserver()->mutable_msglist()
                                                          : envelope.mutable_immsgreachedserver()->mutable_msglist();
  auto* id = list->Add();
  id->set_msgid(msgId);
  id->set_peerid(person);
  return envelope;
}

}  // namespace

ChatWorld::ChatWorld(ServicePeer& peer, Options options) : options_(std::move(options)), handlers_(peer) {
  if (options_.media) {
    options_.media->put(kGreetingPictureName, sunsetPng(240, 150));
    if (!options_.voiceNote.empty()) options_.media->put(kGreetingVoiceName, options_.voiceNote);
  }
  handlers_.on(pb::ZProto_TypeImMsgSendReq, [this](const pb::ZProto& request, SessionId session) {
    for (const auto& message : request.immsgsendreq().msglist()) {
      const auto person = message.id().peerid();
      if (!knows(person)) continue;
      handlers_.record("message to " + std::to_string(person) + ": " + message.msgtext());
      handlers_.send(session, receipt(pb::ZProto_TypeImMsgReachedServer, message.id().msgid(), person));
      if (options_.away && options_.away(person)) {
        // Kept until the user is back.
        handlers_.send(session, receipt(pb::ZProto_TypeImMsgSavedOnServer, message.id().msgid(), person));
        saved_.push_back(Saved{session, person, message.id().msgid(), message.msgtext()});
        handlers_.record("message to " + std::to_string(person) + " saved while away: " + message.msgtext());
        continue;
      }
      handlers_.after(options_.delay, [this, session, person, msgId = message.id().msgid(), text = message.msgtext()] {
        answer(session, person, msgId, text);
      });
    }
  });
  // The user's read marks, one line a message: what the chat screen marked read, and when.
  handlers_.on(pb::ZProto_TypeImMsgLocalRead, [this](const pb::ZProto& request, SessionId) {
    for (const auto& id : request.immsglocalread().msglist())
      handlers_.record("message " + std::to_string(id.msgid()) + " from " + std::to_string(id.peerid()) + " read");
  });
}

void ChatWorld::deliverSaved(std::uint32_t uid) {
  std::vector<Saved> due;
  std::erase_if(saved_, [&](const Saved& saved) {
    if (saved.person != uid) return false;
    due.push_back(saved);
    return true;
  });
  for (const auto& saved : due) {
    handlers_.record("saved message to " + std::to_string(uid) + " delivered: " + saved.text);
    handlers_.after(options_.delay, [this, saved] { answer(saved.session, saved.person, saved.msgId, saved.text); });
  }
}

bool ChatWorld::knows(std::uint32_t uid) const {
  return std::find(options_.people.begin(), options_.people.end(), uid) != options_.people.end();
}

pb::ZProto ChatWorld::messageEnvelope(std::uint32_t msgId, std::uint32_t from, const std::string& text) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeImMsgReceivedReq);
  auto* msg = envelope.mutable_immsgreceivedreq()->add_msglist();
  msg->mutable_id()->set_msgid(msgId);
  msg->mutable_id()->set_peerid(from);
  msg->set_sendtime(static_cast<std::uint32_t>(std::time(nullptr)));
  msg->set_msgtext(text);
  return envelope;
}

void ChatWorld::push(SessionId session, std::uint32_t from, const std::string& text) {
  handlers_.send(session, messageEnvelope(++nextMsgId_, from, text));
}

void ChatWorld::answer(SessionId session, std::uint32_t person, std::uint32_t msgId, const std::string& text) {
  handlers_.send(session, receipt(pb::ZProto_TypeImMsgPeerRead, msgId, person));
  const bool voice = text.find("[dysnd]") != std::string::npos;
  if (!hasMedia(text)) {
    push(session, person, kEchoPrefix + text);
  } else {
    push(session, person, voice ? "收到你的语音了" : "收到你的图片了");
  }
  if (!options_.media) return;
  if (!pictureSent_ && person == options_.pictureSender) {
    pictureSent_ = true;
    options_.media->put(kPictureName, sunsetPng(kPictureWidth, kPictureHeight));
    push(session, person, "[dyimg]" + options_.media->url(std::string("/media/") + kPictureName) + "[/dyimg]");
  }
  if (!animationSent_ && person == options_.animationSender) {
    animationSent_ = true;
    options_.media->put(kAnimationName, blinkingGif(kAnimationWidth, kAnimationHeight,
                                                    {std::begin(kAnimationColours), std::end(kAnimationColours)}, 30));
    push(session, person, "[dyimg]" + options_.media->url(std::string("/media/") + kAnimationName) + "[/dyimg]");
    handlers_.record("animated picture sent by " + std::to_string(person));
  }
  if (!voiceSent_ && voice && options_.voiceNote.size() >= 20) {
    voiceSent_ = true;
    options_.media->put(kVoiceNoteName, options_.voiceNote);
    // The header's duration (milliseconds, little-endian at 16..19) as "mm:ss".
    std::uint32_t ms = 0;
    for (int i = 3; i >= 0; --i)
      ms = (ms << 8) | static_cast<unsigned char>(options_.voiceNote[16 + static_cast<std::size_t>(i)]);
    const auto seconds = ms / 1000;
    char duration[16];
    std::snprintf(duration, sizeof duration, "%02u:%02u", seconds / 60 % 100, seconds % 60);
    push(session, person, std::string("  ") + duration + "  [dyimg][dysnd]" +
                              options_.media->url(std::string("/media/") + kVoiceNoteName) + "[/dysnd][/dyimg]");
  }
}

}  // namespace zorva::servicepeer
