#include "store/DBBaseMessage.h"

#include <utility>

#include "store/generateID.h"

namespace zorva {

std::string DBBaseMessage::getStringFromState() const {
  switch (state) {
    case -10: return "上传中";
    case -9: return "待发";
    case 1:
    case 2: return "已发";
    case 3: return "送达";
    case 4: return "已读";
    case 5: return "上传失败";
    default: return "未知";
  }
}

DBTMessage DBTMessage::allocWithContent(std::string text, std::int32_t convId, std::int32_t fromUid, std::int32_t toUid) {
  DBTMessage message;
  message.conversationId = convId;
  message.fromUid = fromUid;
  message.toUid = toUid;
  message.text = std::move(text);
  message.timeStamp = generateID::secondsSince1970();
  message.msgId = generateID::getMsgID();
  return message;
}

DBColonyMsg DBColonyMsg::allocWithContent(std::string text, std::string senderName, std::int32_t fromUid,
                                          std::int32_t toColony) {
  DBColonyMsg message;
  message.senderNickname = std::move(senderName);
  message.fromUid = fromUid;
  message.colonyId = toColony;
  message.text = std::move(text);
  message.timeStamp = generateID::secondsSince1970();
  message.msgId = generateID::getMsgID();
  return message;
}

}  // namespace zorva
