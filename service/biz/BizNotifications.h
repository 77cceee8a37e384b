#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/envelope/ZProtoFwd.h"

namespace zorva {

// The results an incoming handler collects for one envelope: records of the kinds below, store
// rows, numbers or decoded messages, as each handler documents.
using BizDataArray = std::vector<std::any>;

struct ImMsgNotification {
  std::int32_t fromUid = 0;
  std::int32_t toUid = 0;
  std::int32_t msgId = 0;
  std::int32_t state = 0;
};

struct ImUserNotification {
  std::int32_t uid = 0;
  std::int32_t pid = 0;
  std::string text;
  std::string nick;
};

struct ImBroadcastNotification {
  std::int32_t uid = 0;
  std::int64_t msgId = 0;
  std::string message;
  std::int64_t orginalMsgId = 0;
  std::int64_t replyMsgId = 0;
  std::int32_t postTime = 0;
  std::int64_t requestId = 0;
};

// One received envelope on its way to the listeners; owns the envelope and its results.
struct NotificationTaskData {
  std::int32_t uri = 0;
  BizDataArray dataArray;
  std::int32_t result = 0;
  std::shared_ptr<const pb::ZProto> pro;
  // A recordings envelope, as the link decoded it.
  std::shared_ptr<const pb::ZSoc> soc_pro;
  std::int32_t soc_uri = 0;
};

// Codes passed to serviceEventNotificationHandler.
namespace BizEvent {
inline constexpr std::int32_t kRelogin = 10001;
inline constexpr std::int32_t kNetworkUnreachable = 10002;
inline constexpr std::int32_t kSelectionFailed = 10003;
inline constexpr std::int32_t kDisconnected = 10008;
inline constexpr std::int32_t kPhoneBookReadingStarted = 10010;
inline constexpr std::int32_t kPhoneBookFiftyRead = 10011;
inline constexpr std::int32_t kPhoneBookReadingDone = 10012;
inline constexpr std::int32_t kPhoneBookUploadStarted = 10013;
inline constexpr std::int32_t kPhoneBookBatchRefused = 10014;
inline constexpr std::int32_t kPhoneBookUploadDone = 10015;
inline constexpr std::int32_t kPhoneBookBatchAccepted = 10016;
inline constexpr std::int32_t kMatchingSent = 10017;
inline constexpr std::int32_t kMatchingApplied = 10018;
inline constexpr std::int32_t kMatchingFailed = 10019;
inline constexpr std::int32_t kNoBoundPhone = 10020;
}  // namespace BizEvent

}  // namespace zorva
