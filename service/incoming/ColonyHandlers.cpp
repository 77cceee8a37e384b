// Group chats: the group list, group messages, join requests, notices and the in-memory settings.
#include <fmt/format.h>

#include <vector>

#include "foundation/device/InterfaceHelpers.h"
#include "foundation/logging/Log.h"
#include "foundation/text/ChatMarkup.h"
#include "platform/Text.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "service/incoming/IncomingResult.h"
#include "store/DBCenter.h"

namespace zorva {

using incoming::kDrop;
using incoming::resultOf;

namespace {

// " (7,9)" for the ids 7 and 9; the closing parenthesis is left to the caller.
std::string idListText(const std::vector<std::int32_t>& ids) {
  std::string text = " (";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i != 0) text += ",";
    text += std::to_string(ids[i]);
  }
  return text;
}

template <class Ids>
std::vector<std::int32_t> idsOf(const Ids& ids) {
  std::vector<std::int32_t> out;
  for (const auto id : ids) out.push_back(static_cast<std::int32_t>(id));
  return out;
}

}  // namespace

std::int32_t ImReceivedPakHandler::ImForumIdNotify(const pb::ZProto& envelope, BizDataArray&) {
  const auto ids = idsOf(envelope.imforumidnotify().forumidlist());
  const auto text = idListText(ids) + ")";
  Utils::logf(LogModule::kService, LogLevel::kInfo, "ImForumIdNotify: colony={}", text);
  DBCenter::ShareDBCenter()->deleteAllColonyNotIn(ids);
  return 0;
}

std::int32_t ImReceivedPakHandler::ForumInfoNotify(const pb::ZProto& envelope, BizDataArray&) {
  auto store = DBCenter::ShareDBCenter();
  std::vector<std::int32_t> ids;
  for (const auto& forum : envelope.foruminfonotify().foruminfo()) {
    const auto id = static_cast<std::int32_t>(forum.forumid());
    store->addColonyName(id, forum.forumname());
    ids.push_back(id);
  }
  Utils::logf(LogModule::kService, LogLevel::kInfo, "ForumInfoNotify: valid colony={}", idListText(ids));
  store->deleteAllColonyNotIn(ids);
  biz_.queryColonysAudoReceiveMode();
  return 0;
}

std::int32_t ImReceivedPakHandler::GetForumDisplayModeAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.getforumdisplaymodeack();
  if (incoming::succeeded(ack)) {
    auto store = DBCenter::ShareDBCenter();
    // Groups without a display flag of their own are left as they are.
    const int paired = std::min(ack.forumlist_size(), ack.displaylist_size());
    for (int i = 0; i < paired; ++i) store->updateFlag(ack.displaylist(i) ? 1 : 0, static_cast<std::int32_t>(ack.forumlist(i)));
  }
  data.emplace_back(ack);
  return 0;
}

std::int32_t ImReceivedPakHandler::ImGetForumPropertyAck(const pb::ZProto& envelope, BizDataArray&) {
  const auto& ack = envelope.imgetforumpropertyack();
  if (incoming::succeeded(ack)) {
    auto store = DBCenter::ShareDBCenter();
    for (const auto& property : ack.propertylist())
      store->updateIconUrl(property.logourl(), static_cast<std::int32_t>(property.forumid()));
  }
  return 0;
}

bool ImReceivedPakHandler::colonyMsgHeld(const pb::ImForumReceivedMsg& message, std::int32_t colonyId) {
  return DBCenter::ShareDBCenter()->isColonyMessageExisted(colonyId, static_cast<std::int32_t>(message.senderuid()),
                                                           static_cast<std::int64_t>(message.timestamp()));
}

bool ImReceivedPakHandler::saveColonyMsg(const pb::ImForumReceivedMsg* message, std::int32_t colonyId,
                                         std::int32_t seqId) {
  if (message == nullptr) return false;
  auto store = DBCenter::ShareDBCenter();
  const auto sender = static_cast<std::int32_t>(message->senderuid());
  const auto uniqueId = static_cast<std::int64_t>(message->timestamp());
  if (colonyMsgHeld(*message, colonyId)) return false;
  DBColonyMsg row;
  row.colonyId = colonyId;
  row.msgId = seqId != 0 ? seqId : static_cast<std::int32_t>(message->sendtime());
  row.fromUid = sender;
  row.senderNickname = message->nickname();
  row.timeStamp = static_cast<std::int32_t>(message->sendtime());
  row.text = message->msgtext();
  row.uniqueId = uniqueId;
  row.state = 0;
  if (!store->saveColonyMessage(row)) return false;
  bool wifi = false;
  onMain([this, &wifi] { wifi = biz_.state.netMediaType == 1; });
  if (wifi) {
    if (const auto ranges = Utils::parseImageUrl(row.text)) {
      for (const auto& range : *ranges) {
        Value values = Value::object();
        values["key_task_id"] = row.msgId;
        values["key_user_id"] = colonyId;
        services_.transfer->addDownloadImageTask(text::substringUtf16(row.text, range.location, range.length),
                                                 std::move(values), "kDownloadImImageNotification", false);
      }
    }
  }
  return true;
}

std::int32_t ImReceivedPakHandler::ImForumMsgReceivedReq(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& request = envelope.imforummsgreceivedreq();
  const auto colonyId = static_cast<std::int32_t>(request.forumid());
  const auto seqId = static_cast<std::int32_t>(request.seqid());
  Utils::logf(LogModule::kColony, LogLevel::kDebug, "colony message received, forumId={}, seqId={}, text={}", colonyId,
              seqId, request.msg().msgtext());
  // A push the store refused is neither acknowledged nor shown: the service sends it again. A repeat
  // is acknowledged again.
  if (!saveColonyMsg(&request.msg(), colonyId, seqId) && !colonyMsgHeld(request.msg(), colonyId)) return -1;
  biz_.sendColonyMsgReceivedAck(colonyId, seqId);
  data.emplace_back(request);
  return 0;
}

std::int32_t ImReceivedPakHandler::ImForumUnreadMsgCountNotify(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.imforumunreadmsgcountnotify();
  data.emplace_back(notice);
  const auto colonyId = static_cast<std::int32_t>(notice.forumid());
  if (static_cast<std::int32_t>(notice.msgcount()) < 1) {
    Utils::logf(LogModule::kService, LogLevel::kDebug, "colony {} has no offline message", colonyId);
    return 0;
  }
  const auto colony = DBCenter::ShareDBCenter()->GetColonyById(colonyId);
  if (colony && Utils::isFlagSet(1, colony->receive_msg_flag)) {
    biz_.getUnreadColonyMsg(colonyId);
  } else {
    Utils::logf(LogModule::kService, LogLevel::kDebug, "colony {} is in closed mode, don't retrieve message", colonyId);
  }
  return 0;
}

std::int32_t ImReceivedPakHandler::ImForumGetUnreadMsgAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.imforumgetunreadmsgack();
  const auto colonyId = static_cast<std::int32_t>(ack.forumid());
  const auto me = ownUid();
  const pb::ImForumReceivedMsg* lastStored = nullptr;
  // The answer to the service covers the messages up to the first one the store refused: those from
  // it on are sent again (the ones stored meanwhile are then known as repeats).
  int taken = 0;
  for (const auto& message : ack.msglist()) {
    Utils::logf(LogModule::kColony, LogLevel::kDebug, "receive colony msg, colonyId={}, msg={}", colonyId,
                message.msgtext());
    if (static_cast<std::int32_t>(message.senderuid()) == me) {
      Utils::logf(LogModule::kColony, LogLevel::kError, "receive self msg from colony! msg={}", message.msgtext());
      ++taken;
      continue;
    }
    if (saveColonyMsg(&message, colonyId, 0))
      lastStored = &message;
    else if (!colonyMsgHeld(message, colonyId))
      break;
    ++taken;
  }
  if (lastStored == nullptr) return 0;
  auto store = DBCenter::ShareDBCenter();
  store->updateUnreadMsgCount(store->getUnreadMsgCountForColony(colonyId), colonyId);
  data.emplace_back(colonyId);
  data.emplace_back(*lastStored);
  biz_.sendImForumGetUnreadMsgAckRes(colonyId, static_cast<std::int32_t>(lastStored->sendtime()), taken);
  return 0;
}

std::int32_t ImReceivedPakHandler::ImForumMsgSendAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.imforummsgsendack();
  data.emplace_back(ack);
  // An answer without a valid result leaves the message to go out again.
  const auto result = resultOf(ack);
  if (result == 0 || result == 3 || result == 4 || result == 5)
    DBCenter::ShareDBCenter()->updateColonyMessgeFromUser(static_cast<std::int32_t>(ack.seqid()), ownUid(), 1);
  return 0;
}

std::int32_t ImReceivedPakHandler::ImForumAddForumReq(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& request = envelope.imforumaddforumreq();
  data.emplace_back(request);
  auto store = DBCenter::ShareDBCenter();
  const auto uid = static_cast<std::int32_t>(request.requestoruid());
  const auto colonyId = static_cast<std::int32_t>(request.forumid());
  if (auto invite = store->GetColonyInviteByUid(uid, colonyId)) {
    invite->time = nowUnix();
    invite->inviteMsg = request.authmsg();
    store->updateColonyInvite(*invite);
  } else {
    DBColonyInvite fresh;
    fresh.uid = uid;
    fresh.colony_id = colonyId;
    fresh.inviteMsg = request.authmsg();
    fresh.time = nowUnix();
    store->addColonyInvite(fresh);
  }
  return 0;
}

std::int32_t ImReceivedPakHandler::ImForumAddForumAckRes(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& answer = envelope.imforumaddforumackres();
  data.emplace_back(answer);
  if (incoming::succeeded(answer)) {
    auto store = DBCenter::ShareDBCenter();
    const auto uid = static_cast<std::int32_t>(answer.requestoruid());
    const auto colonyId = static_cast<std::int32_t>(answer.forumid());
    if (store->GetColonyInviteByUid(uid, colonyId)) store->delColonyInviteUid(colonyId, uid);
  }
  return 0;
}

// Writes the community notice of a group event; the group must be stored unless its name is given.
std::int32_t ImReceivedPakHandler::colonyNotice(std::int32_t colonyId, const std::optional<std::string>& name,
                                                const char* content) {
  auto store = DBCenter::ShareDBCenter();
  std::string title = name.value_or(std::string());
  if (!name) {
    const auto colony = store->GetColonyById(colonyId);
    if (!colony) return 0;
    title = colony->colony_name;
  }
  DBCommunityMessage notice;
  notice.title = fmt::format("[群通知]{}", title);
  notice.content = content;
  notice.time = nowUnix();
  notice.reserve1 = colonyId;
  store->addCommunityMessage(notice);
  return 1;
}

std::int32_t ImReceivedPakHandler::ImForumKickoutNotify(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.imforumkickoutnotify();
  data.emplace_back(notice);
  const auto colonyId = static_cast<std::int32_t>(notice.forumid());
  if (colonyNotice(colonyId, std::nullopt, "你已被请出该群") == 0) return 0;
  auto store = DBCenter::ShareDBCenter();
  store->delColony(colonyId);
  store->delColonyInvite(colonyId);
  onMain([this] { services_.app->refreshUnreadMsg(); });
  return 0;
}

std::int32_t ImReceivedPakHandler::ImNewForumNotify(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.imnewforumnotify();
  data.emplace_back(notice);
  const auto colonyId = static_cast<std::int32_t>(notice.forumid());
  colonyNotice(colonyId, notice.forumname(), "你已被批准加入群");
  auto store = DBCenter::ShareDBCenter();
  if (!store->GetColonyById(colonyId)) {
    DBColony colony;
    colony.colony_id = colonyId;
    colony.colony_name = notice.forumname();
    colony.receive_msg_flag = Utils::setFlag(1, 0);
    store->addColony(colony);
  }
  biz_.queryColonyProperty();
  onMain([this] { services_.app->refreshUnreadMsg(); });
  return 0;
}

std::int32_t ImReceivedPakHandler::ImRejectAddForumNotify(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.imrejectaddforumnotify();
  data.emplace_back(notice);
  const auto colonyId = static_cast<std::int32_t>(notice.forumid());
  if (colonyNotice(colonyId, std::nullopt, "你被拒绝加入群") == 0) return 0;
  DBCenter::ShareDBCenter()->delColony(colonyId);
  onMain([this] { services_.app->refreshUnreadMsg(); });
  return 0;
}

std::int32_t ImReceivedPakHandler::ImForumDeleteNotify(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.imforumdeletenotify();
  data.emplace_back(notice);
  const auto colonyId = static_cast<std::int32_t>(notice.forumid());
  if (colonyNotice(colonyId, std::nullopt, "群已被管理员解散") == 0) return 0;
  auto store = DBCenter::ShareDBCenter();
  store->delColony(colonyId);
  store->delColonyInvite(colonyId);
  onMain([this] { services_.app->refreshUnreadMsg(); });
  return 0;
}

std::int32_t ImReceivedPakHandler::ImForumBannedNotify(const pb::ZProto& envelope, BizDataArray&) {
  const auto& notice = envelope.imforumbannednotify();
  const auto colonyId = static_cast<std::int32_t>(notice.forumid());
  auto store = DBCenter::ShareDBCenter();
  const auto colony = store->GetColonyById(colonyId);
  const auto result = resultOf(notice);
  if (!colony || (result != 0 && result != 1)) return 0;
  const bool muted = result == 0;
  if (muted) {
    Utils::logf(LogModule::kColony, LogLevel::kDebug, "receive colony add banned list msg, colonyId={}, uid={}",
                colonyId, notice.requesteruid());
  } else {
    Utils::logf(LogModule::kColony, LogLevel::kDebug, "receive colony remove banned list msg, colonyId={}, uid={}",
                colonyId, notice.requesteruid());
  }
  DBCommunityMessage message;
  message.title = fmt::format("社区消息-群通知{}", colony->colony_name);
  message.content = muted ? "你在该群被管理员禁言，请向管理员申请解封" : "你在该群被管理员解除禁言";
  message.time = nowUnix();
  message.reserve1 = colonyId;
  store->addCommunityMessage(message);
  onMain([this] { services_.app->refreshUnreadMsg(); });
  return 0;
}

std::int32_t ImReceivedPakHandler::ImForumTailNotify(const pb::ZProto& envelope, BizDataArray&) {
  const auto& notice = envelope.imforumtailnotify();
  if (!notice.has_tail()) return kDrop;
  const std::string tail = notice.tail().empty() ? std::string() : "\r\n" + notice.tail();
  onMain([this, tail] { biz_.colonyTailText = tail; });
  return kDrop;
}

std::int32_t ImReceivedPakHandler::ImForumCardNickNotify(const pb::ZProto& envelope, BizDataArray&) {
  const auto& notice = envelope.imforumcardnicknotify();
  // Group ids without a name of their own keep their card as it is.
  const int paired = std::min(notice.forumlist_size(), notice.nicklist_size());
  std::vector<std::pair<std::int32_t, std::string>> cards;
  for (int i = 0; i < paired; ++i) cards.emplace_back(static_cast<std::int32_t>(notice.forumlist(i)), notice.nicklist(i));
  onMain([this, cards] {
    for (const auto& [id, nick] : cards) biz_.colonyCard[id] = nick;
  });
  return kDrop;
}

std::int32_t ImReceivedPakHandler::SaveForumDisplayModeAck(const pb::ZProto& envelope, BizDataArray& data) {
  data.emplace_back(envelope.saveforumdisplaymodeack());
  return 0;
}

std::int32_t ImReceivedPakHandler::UpdateForumChatWindowStateAck(const pb::ZProto&, BizDataArray&) { return 0; }

}  // namespace zorva
