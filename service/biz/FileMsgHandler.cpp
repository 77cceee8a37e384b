#include "service/biz/FileMsgHandler.h"

#include <algorithm>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/Text.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva {

void FileMsgHandlers::release(const FileMsgHandler* handler) {
  std::shared_ptr<FileMsgHandler> leaving;  // destroyed once the lock is given back
  std::lock_guard lock(lock_);
  const auto it = std::find_if(live_.begin(), live_.end(), [&](const auto& h) { return h.get() == handler; });
  if (it == live_.end()) return;
  leaving = std::move(*it);
  live_.erase(it);
}

namespace {

// Messages from the service carry an id; offline ones may carry only their uuid.
bool sameMessage(const DBTMessage& a, const DBTMessage& b) {
  return a.fromUid == b.fromUid && a.msgId == b.msgId && (a.msgId != 0 || a.uuid == b.uuid);
}

}  // namespace

std::shared_ptr<FileMsgHandler> FileMsgHandlers::holdUnlessRunning(std::shared_ptr<FileMsgHandler> handler) {
  std::lock_guard lock(lock_);
  for (const auto& running : live_)
    if (sameMessage(running->dmsg(), handler->dmsg())) return running;
  live_.push_back(handler);
  return handler;
}

std::shared_ptr<FileMsgHandler> FileMsgHandlers::find(const DBTMessage& message) const {
  std::lock_guard lock(lock_);
  for (const auto& running : live_)
    if (sameMessage(running->dmsg(), message)) return running;
  return nullptr;
}

std::size_t FileMsgHandlers::size() const {
  std::lock_guard lock(lock_);
  return live_.size();
}

FileMsgHandler::FileMsgHandler(ImBiz& biz, DBTMessage message, std::int32_t uri)
    : biz_(biz), dmsg_(std::move(message)), uri_(uri) {}

std::shared_ptr<FileMsgHandler> FileMsgHandler::start(ImBiz& biz, const DBTMessage& message, std::int32_t uri) {
  auto store = DBCenter::ShareDBCenter();
  // A row already stored (the next login's fetch) is not waited for; a new message's row is stored
  // by the incoming handlers after this call, and they say whether it was.
  const bool stored = message.msgId != 0 ? store->IsMessageInDB(message.msgId, message.fromUid)
                                         : store->IsOfflineMessageInDB(message.uuid);
  auto handler = std::make_shared<FileMsgHandler>(biz, message, uri);
  handler->keeper_ = biz.liveFileMsgHandlers();
  handler->row_ = stored ? Row::kStored : Row::kAwaited;
  auto running = biz.liveFileMsgHandlers()->holdUnlessRunning(handler);
  if (running != handler) {
    // The message came again while its media is on its way: the running handler waits for this
    // copy's row instead of a second handler announcing it a second time.
    Utils::logf(LogModule::kService, LogLevel::kDebug, "message {} from {} came again while its media is fetched",
                message.msgId, message.fromUid);
    biz.mainLoop().post([running, stored] {
      if (running->row_ != Row::kStored) running->row_ = stored ? Row::kStored : Row::kAwaited;
      running->settle();
    });
    return running;
  }
  handler->Run();
  return handler;
}

void FileMsgHandler::rowStored(ImBiz& biz, const DBTMessage& message, bool stored) {
  auto handler = biz.liveFileMsgHandlers()->find(message);
  // None runs when another message fetches the same media: the next login's fetch announces this one.
  if (!handler) return;
  biz.mainLoop().post([handler, stored] {
    handler->row_ = stored ? Row::kStored : Row::kRefused;
    handler->settle();
  });
}

std::string FileMsgHandler::preprocessMessage(const std::string& text) {
  if (Utils::parseAudioUrl(text).length == 0) return text;
  const std::string notice = kOldVersionNotice;
  const auto at = text.find(notice);
  if (at == std::string::npos) return text;
  // The part before ends one character ahead of the notice.
  const std::u16string before16 = text::toUtf16(text.substr(0, at));
  const std::string before = text::toUtf8(before16.substr(0, before16.empty() ? 0 : before16.size() - 1));
  return "  " + before + "  " + text.substr(at + notice.size());
}

void FileMsgHandler::Run() {
  auto self = shared_from_this();
  biz_.mainLoop().perform([self] { self->doRun(); }, true);
}

void FileMsgHandler::doRun() {
  requestCount_ = 0;
  auto& manager = NetworkTaskMgr2::shareNetworkTaskMgr();
  auto self = shared_from_this();
  const TextRange audio = Utils::parseAudioUrl(dmsg_.text);
  if (audio.length > 0) {
    audioUrl_ = Utils::substringForRange(dmsg_.text, audio);
    if (manager.addDownloadImAudioTask(audioUrl_, Value(), self)) requestCount_ = 1;
  } else if (auto pictures = Utils::parseImageUrl(dmsg_.text)) {
    for (const auto& range : *pictures)
      if (manager.addDownloadImageTask(Utils::substringForRange(dmsg_.text, range), Value(), kImageAction, false, self))
        ++requestCount_;
  }
  if (requestCount_ == 0) {
    Utils::log(LogModule::kService, LogLevel::kWarning,
               "try downloading message media file, but seems another task is already working on it, ignore this one");
    done();
  }
}

void FileMsgHandler::done() {
  if (const auto keeper = keeper_.lock()) keeper->release(this);
}

void FileMsgHandler::UploadFinished(bool, const Value&) {
  // The handler starts no uploads of its own; an upload counts down like a download but announces nothing.
  if (--requestCount_ == 0) done();
}

void FileMsgHandler::DownloadFinished(bool, const Value&) {
  if (--requestCount_ != 0) return;
  downloadsDone_ = true;
  settle();
}

void FileMsgHandler::settle() {
  if (!downloadsDone_ || row_ == Row::kAwaited || announced_) return;
  if (row_ == Row::kRefused) {
    // Not acknowledged, the message comes again and is announced then; nothing is said of a row
    // that does not exist.
    Utils::logf(LogModule::kService, LogLevel::kError,
                "the message {} from {} was not stored: its media is in but it is not announced", dmsg_.msgId,
                dmsg_.fromUid);
    done();
    return;
  }
  announced_ = true;
  announce();
  done();
}

void FileMsgHandler::announce() {
  auto store = DBCenter::ShareDBCenter();
  NotificationTaskData task;
  task.uri = uri_;
  task.pro = std::make_shared<pb::ZProto>();
  task.dataArray.emplace_back(ImMsgNotification{dmsg_.fromUid, 0, dmsg_.msgId, 0});
  const std::int32_t ownUid = DBMyInfo::sharedUid();
  store->AddUserToDBIfNeeded(dmsg_.fromUid);
  store->AddStrangerIfNeeded(dmsg_.fromUid);
  store->UpdateIncomingMsgState(dmsg_.msgId, dmsg_.uuid, MessageState::kUnread, dmsg_.fromUid, ownUid);
  store->UpdateUnreadMsgCount(store->GetUnreadMsgCountForUser(dmsg_.fromUid), dmsg_.fromUid);
  store->UpdateLastMsgTimestamp(dmsg_.timeStamp, dmsg_.fromUid);
  biz_.notifyNewMessagesArrived(dmsg_.text, dmsg_.fromUid, dmsg_.msgId);
  biz_.DispatchNotification(task);
}

}  // namespace zorva
