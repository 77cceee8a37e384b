// The send queue: unsent buddy and group messages in the store, sent by a 60 s timer.
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/NotificationCenter.h"
#include "platform/Text.h"
#include "protocol/envelope/requests/ForumRequests.h"
#include "protocol/envelope/requests/ImRequests.h"
#include "service/biz/FileMsgHandler.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva {
namespace {

constexpr const char* kLocalMessageAdded = "kLocalMessageAddedNotification";

bool hasMedia(const std::string& text) {
  return Utils::parseAudioUrl(text).length > 0 || Utils::parseImageUrl(text).has_value();
}

std::string trimBlanks(std::string text) {
  const char* blanks = " \t\r\n";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

void ImBiz::SendMsg(std::int32_t peerId) {
  DBCenter::ShareDBCenter()->AddStrangerIfNeeded(peerId);
  startHandleSendQueuTimer();
}

void ImBiz::sendColonyMsg() { startHandleSendQueuTimer(); }

void ImBiz::removeMsgFromSendQueu(const std::vector<pb::ImMsgIdentifier>&) {
  // The queue is the store: the receipt handlers have moved these messages' states on themselves,
  // and the next run no longer finds them. Nothing is kept beside the store to take them out of.
}

void ImBiz::updateColonyMessge(std::int32_t msgId, std::int32_t fromUser, std::int32_t state) {
  DBCenter::ShareDBCenter()->updateColonyMessgeFromUser(msgId, fromUser, state);
}

void ImBiz::UpdateOutgoingMsgState(std::int32_t msgId, std::int32_t state, std::int32_t fromUid, std::int32_t toUid) {
  DBCenter::ShareDBCenter()->UpdateOutgoingMsgState(msgId, state, fromUid, toUid);
}

void ImBiz::startHandleSendQueuTimer() {
  std::weak_ptr<ImBiz> weak = weak_from_this();
  onMain(
      [weak] {
        if (auto self = weak.lock()) self->doStartHandleSendQueuTimer();
      },
      false);
}

void ImBiz::doStartHandleSendQueuTimer() {
  if (!timerHandleSendQueu_) {
    std::weak_ptr<ImBiz> weak = weak_from_this();
    timerHandleSendQueu_ = mainLoop_.scheduleTimer(kSendQueuePeriod, true, [weak](Timer&) {
      if (auto self = weak.lock()) self->sendUnsentMsg();
    });
  }
  timerHandleSendQueu_->fire();
}

void ImBiz::stopHandleSendQueuTimer() {
  if (timerHandleSendQueu_) timerHandleSendQueu_->invalidate();
  timerHandleSendQueu_.reset();
}

void ImBiz::sendUnsentMsg() {
  if (!state.loginedSuccess) {
    stopHandleSendQueuTimer();
    return;
  }
  auto store = DBCenter::ShareDBCenter();
  const std::int32_t me = DBMyInfo::sharedUid();
  auto buddyMessages = store->GetUnsentMessages(me);
  auto colonyMessages = store->GetUnsentColonyMessagesForUser(me).value_or(std::vector<DBColonyMsg>{});
  if (buddyMessages.empty() && colonyMessages.empty()) {
    stopHandleSendQueuTimer();
    return;
  }
  // No upper bound on the attempts: a message waits in the queue, and is sent again every run, until
  // its receipt comes. (A bound used to give a text up as failed after ten runs, where nothing ever
  // sent it again; and every new message runs the queue, so a burst of sends before the receipts
  // came could use up an earlier message's attempts within seconds.)
  for (auto& message : buddyMessages) {
    // Counted before the hand-off: an upload that finishes on its worker thread marks the row ready
    // to send, and writing this older copy after that would take it back (the note then waited for
    // the next pass of the queue, a minute later).
    auto counted = message;
    counted.retryCount += 1;
    store->UpdateMsg(counted);
    doSendUnsentMsg(message, false);
  }
  for (auto& message : colonyMessages) {
    if (!colonyWindow_.mayHandOff()) return;
    doSendUnsentMsg(message, true);
    message.retryCount += 1;
    colonyWindow_.handedOff();
    store->updateColonyMessgeWithRetryCount(message.msgId, message.retryCount);
  }
}

void ImBiz::doSendUnsentMsg(const DBBaseMessage& message, bool colony) {
  if (message.state == -9) {
    doSendMsg(message, colony);
    return;
  }
  const TextRange audio = Utils::parseAudioUrl(message.text);
  if (audio.length > 0) {
    const std::string address = Utils::substringForRange(message.text, audio);
    // The duration is written before the opening marks, 14 UTF-16 units ahead of the address.
    std::string duration;
    if (audio.location >= 14)
      duration = trimBlanks(Utils::substringForRange(message.text, TextRange{0, audio.location - 14}));
    if (auto path = Utils::getLocalAudioFilePath(address))
      NetworkTaskMgr2::shareNetworkTaskMgr().addUploadImAudioTask(path->string(), message.toUid, message.msgId,
                                                                   duration);
    return;
  }
  if (auto pictures = Utils::parseImageUrl(message.text); pictures && !pictures->empty()) {
    const std::string address = Utils::substringForRange(message.text, pictures->front());
    if (auto path = Utils::getLocalImageFilePath(address))
      NetworkTaskMgr2::shareNetworkTaskMgr().addUploadImImageTask(path->string(), message.toUid, message.msgId,
                                                                   colony);
    return;
  }
  doSendMsg(message, colony);
}

void ImBiz::doSendMsg(const DBBaseMessage& message, bool colony) {
  std::string text = message.text;
  if (!hasMedia(text) && textFilter_) text = textFilter_(text);
  if (!colony) {
    send(toProtobuf::toImMsgSendReq(message.msgId, message.toUid, message.timeStamp, text, messageStatistics()));
    return;
  }
  const auto& group = static_cast<const DBColonyMsg&>(message);
  sendColonyMessage(group.msgId, group.colonyId, text, group.senderNickname, group.retryCount);
}

void ImBiz::sendColonyMessage(std::int32_t msgId, std::int32_t colonyId, const std::string& text,
                              const std::string& nickname, std::int32_t retryCnt) {
  send(toProtobuf::toImForumMsgSendReq(msgId, colonyId, text, nickname, retryCnt, forumClock()));
}

void ImBiz::addLocalMessage(const std::string& text, std::int32_t conversationId, std::int32_t fromUid,
                            std::int32_t toUid, std::int32_t msgStat) {
  addLocalMessage(*DBCenter::ShareDBCenter(), text, conversationId, fromUid, toUid, msgStat);
}

void ImBiz::addLocalMessage(DBCenter& store, const std::string& text, std::int32_t conversationId,
                            std::int32_t fromUid, std::int32_t toUid, std::int32_t msgStat) {
  DBTMessage message = DBTMessage::allocWithContent(text, conversationId, fromUid, toUid);
  message.conversationId = conversationId;
  message.state = msgStat;
  store.AddMsg(message);
  store.UpdateLastMsgTimestamp(message.timeStamp, conversationId);
  store.UpdateLastMsg(text, conversationId, message.msgId);
  NotificationCenter::defaultCenter().post(kLocalMessageAdded, nullptr,
                                           Value{{"msgId", message.msgId}, {"conversationId", conversationId}});
}

void ImBiz::notifyNewMessagesArrived(const std::string& text, std::int32_t fromUid, std::int32_t) {
  auto store = DBCenter::ShareDBCenter();
  if (!store->IsFriend(fromUid)) return;
  std::string name;
  if (auto user = store->GetUserByUid(fromUid)) name = !user->remark.empty() ? user->remark : user->nickname;
  std::string body;
  if (Utils::parseAudioUrl(text).length > 0)
    body = name + "给你发送了一条语音信息";
  else if (Utils::parseImageUrl(text))
    body = name + "给你发送了一张图片";
  else
    body = name + ": " + shell_->convertSmileyToDisplayMode(text);
  if (shell_->isAppActive()) {
    shell_->playVoice("message", "wav");
    return;
  }
  shell_->addLocalPushNotification(body, "查看", "message.wav");
  const std::int32_t last = shell_->lastPushUserId();
  if (last == 0)
    shell_->setLastPushUserId(fromUid);
  else if (last != -1 && last != fromUid)
    shell_->setLastPushUserId(-1);
}

void ImBiz::notifyNewColonyMessagesArrived(const std::string&, std::int32_t colonyId, std::int32_t) {
  auto store = DBCenter::ShareDBCenter();
  if (!store->GetColonyById(colonyId) || shell_->isAppActive()) return;
  shell_->setApplicationIconBadgeNumber(store->GetFriendUnreadMsgCount() + store->getCountForColonyHasUnreadMessages());
}

void ImBiz::FetchMsgPicture() {
  for (const auto& message : DBCenter::ShareDBCenter()->GetMsgsNeedDownloadMedia())
    FileMsgHandler::start(*this, message, pb::ZProto_TypeImMsgReceivedReq);
}

}  // namespace zorva
