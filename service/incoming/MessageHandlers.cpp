// Buddy message receipts and incoming buddy messages.
#include <algorithm>
#include <vector>

#include "foundation/logging/Log.h"
#include "foundation/text/ChatMarkup.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/DBCenter.h"

namespace zorva {

namespace {

const google::protobuf::RepeatedPtrField<pb::ImMsgIdentifier>* receiptList(const pb::ZProto& envelope) {
  switch (envelope.uri()) {
    case 110: return &envelope.immsgreachedserver().msglist();
    case 86: return &envelope.immsgsavedonserver().msglist();
    case 61: return &envelope.immsgsendack().msglist();
    case 65: return &envelope.immsgpeerread().msglist();
    default: return nullptr;
  }
}

bool isMediaMessage(const std::string& text) {
  if (Utils::parseActionStr(text).length != 0) return false;
  return Utils::parseAudioUrl(text).length != 0 || Utils::parseImageUrl(text).has_value();
}

}  // namespace

std::int32_t ImReceivedPakHandler::receipt(const pb::ZProto& envelope, BizDataArray& data, std::int32_t state) {
  const auto* list = receiptList(envelope);
  if (list == nullptr) return 0;
  biz_.removeMsgFromSendQueu({list->begin(), list->end()});
  auto store = DBCenter::ShareDBCenter();
  const auto me = ownUid();
  for (const auto& id : *list) {
    const auto msgId = static_cast<std::int32_t>(id.msgid());
    const auto peer = static_cast<std::int32_t>(id.peerid());
    // The store moves an own message's state forward only, so a late receipt cannot undo a later one.
    store->UpdateOutgoingMsgState(msgId, state, me, peer);
    addOutgoingMsgIdToArray(id, data, state);
  }
  return 0;
}

void ImReceivedPakHandler::addOutgoingMsgIdToArray(const pb::ImMsgIdentifier& id, BizDataArray& data,
                                                   std::int32_t state) {
  data.emplace_back(ImMsgNotification{0, static_cast<std::int32_t>(id.peerid()), static_cast<std::int32_t>(id.msgid()),
                                      state});
}

void ImReceivedPakHandler::addIncomingMsgIdToArray(const pb::ImMsgIdentifier& id, BizDataArray& data,
                                                   std::int32_t state) {
  data.emplace_back(ImMsgNotification{static_cast<std::int32_t>(id.peerid()), 0, static_cast<std::int32_t>(id.msgid()),
                                      state});
}

std::int32_t ImReceivedPakHandler::ImMsgReachedServer(const pb::ZProto& envelope, BizDataArray& data) {
  return receipt(envelope, data, 1);
}
std::int32_t ImReceivedPakHandler::ImMsgSavedOnServer(const pb::ZProto& envelope, BizDataArray& data) {
  return receipt(envelope, data, 2);
}
std::int32_t ImReceivedPakHandler::ImMsgSendAck(const pb::ZProto& envelope, BizDataArray& data) {
  return receipt(envelope, data, 3);
}
std::int32_t ImReceivedPakHandler::ImMsgPeerRead(const pb::ZProto& envelope, BizDataArray& data) {
  return receipt(envelope, data, 4);
}

bool ImReceivedPakHandler::processIncomingMessage(const pb::ImMsg& message, BizDataArray& data, std::int32_t uri) {
  auto store = DBCenter::ShareDBCenter();
  const auto msgId = static_cast<std::int32_t>(message.id().msgid());
  const auto peer = static_cast<std::int32_t>(message.id().peerid());
  const bool duplicate = msgId != 0 ? store->IsMessageInDB(msgId, peer) : store->IsOfflineMessageInDB(message.uuid());
  if (duplicate) {
    Utils::logf(LogModule::kService, LogLevel::kDebug, "Receive duplicated message from {}: msgid:{}, msg={}", peer,
                msgId, message.msgtext());
    return true;
  }
  DBTMessage row;
  row.msgId = msgId;
  row.fromUid = peer;
  row.conversationId = peer;
  row.text = message.msgtext();
  row.uuid = message.uuid();
  row.timeStamp = static_cast<std::int32_t>(message.sendtime());
  Utils::logf(LogModule::kService, LogLevel::kDebug, "Receive message from {}: msgid:{}, msg={}", peer, msgId,
              row.text);
  if (isMediaMessage(row.text)) {
    row.state = MessageState::kMediaMissing;
    const DBTMessage toStore = services_.fileMsg->startDownload(row, uri);
    const bool kept = store->AddMsg(toStore);
    // The downloader announces the message once its media is in, and only when its row is there.
    services_.fileMsg->rowStored(toStore, kept);
    if (!kept) {
      Utils::logf(LogModule::kService, LogLevel::kError, "cannot store the message {} from {}", msgId, peer);
      return false;
    }
    return true;
  }
  row.state = MessageState::kUnread;
  if (services_.wordFilter) row.text = services_.wordFilter(row.text);
  if (!store->AddMsg(row)) {
    Utils::logf(LogModule::kService, LogLevel::kError, "cannot store the message {} from {}", msgId, peer);
    return false;
  }
  addIncomingMsgIdToArray(message.id(), data, 0);
  const auto unread = store->GetUnreadMsgCountForUser(peer);
  store->UpdateUnreadMsgCount(unread, peer);
  store->UpdateLastMsgTimestamp(row.timeStamp, peer);
  store->AddUserToDBIfNeeded(peer);
  store->AddStrangerIfNeeded(peer);
  Utils::logf(LogModule::kService, LogLevel::kInfo, "unread message count={}", unread);
  return true;
}

void ImReceivedPakHandler::announceNewMessage(const pb::ImMsg& message) {
  // The sound and the notice need not hold up the worker: it goes on storing meanwhile. They come
  // once the message is committed, and never for one the store lost.
  std::weak_ptr<ImBiz> biz = biz_.weak_from_this();
  biz_.postOnceStored([biz, text = message.msgtext(), peer = message.id().peerid(), id = message.id().msgid()] {
    if (auto self = biz.lock())
      self->notifyNewMessagesArrived(text, static_cast<std::int32_t>(peer), static_cast<std::int32_t>(id));
  });
}

std::int32_t ImReceivedPakHandler::ImMsgReceivedReq(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& list = envelope.immsgreceivedreq().msglist();
  // Only what is stored is acknowledged; the service sends the rest again.
  std::vector<pb::ImMsg> stored;
  for (const auto& message : list) {
    if (processIncomingMessage(message, data, envelope.uri())) stored.push_back(message);
  }
  // An empty list is acknowledged as it came.
  if (!stored.empty() || list.empty()) biz_.SendImMsgReceivedAck(stored);
  if (!data.empty()) {
    const auto& last = list[list.size() - 1];
    announceNewMessage(last);
  }
  return list.size();
}

std::int32_t ImReceivedPakHandler::ImOfflineMsgReq(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& request = envelope.imofflinemsgreq();
  const auto& list = request.msglist();
  std::vector<pb::ImMsg> stored;
  for (int i = list.size() - 1; i >= 0; --i) {
    Utils::logf(LogModule::kService, LogLevel::kDebug, "Receive offline message, msgid={}", list[i].id().msgid());
    if (processIncomingMessage(list[i], data, envelope.uri())) stored.push_back(list[i]);
  }
  // The acknowledgement names the stored messages in the order the service sent them.
  std::reverse(stored.begin(), stored.end());
  if (!stored.empty() || list.empty()) {
    biz_.sendImOfflineMessageAck(static_cast<std::int32_t>(request.requestid()), stored);
  }
  if (!data.empty()) {
    const auto& first = list[0];
    announceNewMessage(first);
  }
  return list.size();
}

}  // namespace zorva
