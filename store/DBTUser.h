#pragma once

#include <cstdint>
#include <string>

namespace zorva {

// A user as stored in t_user; fields in column order. A missing text reads as empty.
struct DBTUser {
  std::int32_t uid = 0;
  std::int32_t imid = 0;
  std::string nickname;
  std::string signature;
  std::string remark;
  std::int32_t gender = 0;
  std::string portraitUrl;
  std::string portraitFile;
  std::int32_t distance = 0;
  std::int32_t state = 0;
  std::string birthday;
  std::int32_t exp = 0;
  std::int32_t area = 0;
  std::int32_t province = 0;
  std::int32_t city = 0;
  std::int32_t version = 0;
  std::string intro;
  std::int32_t timestamp = 0;
  std::int32_t unreadMessageCount = 0;
  std::string latestMessage;
  std::int32_t homet_nation = 0;
  std::int32_t homet_province = 0;
  std::int32_t homet_prefecture = 0;
  std::int32_t homet_county = 0;
  std::int32_t site_nation = 0;
  std::int32_t site_province = 0;
  std::int32_t site_prefecture = 0;
  std::int32_t site_county = 0;
  std::int32_t height = 0;
  std::string purpose;
  std::int32_t portraitPictureId = 0;
  std::string phonenumber;  // never stored
};

// One entry of the recent list: a buddy (type 1) or a group chat (type 2).
struct DBRecent {
  std::int32_t uid = 0;
  std::int32_t timestamp = 0;
  std::int32_t type = 0;
};

// A buddy's message summary: when the latest message came, how many are unread and its text.
// Nothing makes or reads one yet.
struct DBTUserMsg {
  std::int64_t timestamp = 0;
  std::int32_t unreadMessageCount = 0;
  std::string latestMessage;
};

// One broadcast post as the broadcast list would keep it. Nothing makes or reads one yet.
struct DBTBroadcast {
  std::int32_t msgId = 0;
  std::int32_t type = 0;
  std::int32_t posterUid = 0;
  std::int32_t postTime = 0;
  std::int32_t replyCount = 0;
  std::int32_t forwardCount = 0;
  std::int32_t parentMsgId = 0;
  std::string message;
  std::int64_t requestId = 0;
  std::string imgUrl;
};

}  // namespace zorva
