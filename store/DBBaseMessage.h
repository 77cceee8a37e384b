#pragma once

#include <cstdint>
#include <string>

namespace zorva {

// Fields common to buddy and group messages.
struct DBBaseMessage {
  std::int32_t nid = 0;  // row id; 0 before the first store
  std::int32_t timeStamp = 0;
  std::string text;
  std::int32_t state = 0;
  std::int32_t retryCount = 0;
  std::int32_t fromUid = 0;
  std::int32_t toUid = 0;
  std::int32_t msgId = 0;

  // Display text of the state.
  std::string getStringFromState() const;
  std::string strState() const { return getStringFromState(); }
};

// A buddy message (row of t_message).
struct DBTMessage : DBBaseMessage {
  std::int32_t conversationId = 0;
  std::int32_t msgType = 0;
  std::string uuid;  // the service's id of an offline message; empty otherwise

  // A new outgoing message stamped with the current time and the next message id.
  static DBTMessage allocWithContent(std::string text, std::int32_t convId, std::int32_t fromUid, std::int32_t toUid);
};

// A group message (row of t_colony_msg).
struct DBColonyMsg : DBBaseMessage {
  std::string senderNickname;
  std::int32_t colonyId = 0;
  std::int64_t uniqueId = 0;

  static DBColonyMsg allocWithContent(std::string text, std::string senderName, std::int32_t fromUid,
                                      std::int32_t toColony);
  std::int32_t getUid() const { return colonyId; }
};

// Sent-message states of a buddy message.
namespace MessageState {
inline constexpr std::int32_t kWaitingUpload = -10;
inline constexpr std::int32_t kWaitingSend = -9;
inline constexpr std::int32_t kMediaMissing = -1;
inline constexpr std::int32_t kUnread = 0;
inline constexpr std::int32_t kRead = 1;
inline constexpr std::int32_t kVoiceShown = 2;
// Shown as "upload failed". The send queue no longer gives a message up (it waits for its receipt,
// resent every run), but rows an earlier version gave up may still hold it: a later receipt or
// finished upload replaces it.
inline constexpr std::int32_t kFailed = 5;
}  // namespace MessageState

}  // namespace zorva
