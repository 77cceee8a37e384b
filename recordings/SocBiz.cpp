#include "recordings/SocBiz.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "protocol/recordings/RecordingsSocial.pb.h"
#include "protocol/recordings/ZSocCodec.h"
#include "protocol/recordings/ZSocFields.h"
#include "recordings/SocRecordingRequestAgent.h"
#include "recordings/SocSignals.h"

namespace zorva {
namespace {

// Seconds between 1970-01-01 and 2001-01-01 (UTC), the reference date of the history's times.
constexpr std::int64_t kSocReferenceDateOffset = 978307200;

template <class List, class Values>
void addAll(List* list, const Values& values) {
  for (const auto& value : values) list->Add(static_cast<typename List::value_type>(value));
}

}  // namespace

std::shared_ptr<SocBiz> SocBiz::create(std::shared_ptr<SocBizHost> host, RunLoop& mainLoop,
                                       std::shared_ptr<FileService> files) {
  std::shared_ptr<SocBiz> biz(new SocBiz(std::move(host), mainLoop, std::move(files)));
  const std::int32_t categories[] = {SocRecordingRequestAgent::kHot, SocRecordingRequestAgent::kLatest,
                                     SocRecordingRequestAgent::kSubscribe, SocRecordingRequestAgent::kHis};
  for (int kind = kHotList; kind <= kHisList; ++kind)
    biz->loaders_[kind] =
        SocRecordingRequestAgent::create(categories[kind], std::chrono::seconds(30), biz, biz->files_, mainLoop);
  SignalSocRecordingPublishAck::defaultInstance().connect(biz, &SocBiz::onPublishAck);
  biz->queryTagList();
  return biz;
}

SocBiz::SocBiz(std::shared_ptr<SocBizHost> host, RunLoop& mainLoop, std::shared_ptr<FileService> files)
    : host_(std::move(host)), mainLoop_(mainLoop), files_(std::move(files)) {}

SocBiz::~SocBiz() {
  SignalSocRecordingPublishAck::defaultInstance().disconnectAll(this);
  if (mPublishTimer_) mPublishTimer_->invalidate();
}

void SocBiz::setListLoader(ListKind kind, std::shared_ptr<SocRecordingListLoader> loader) {
  loaders_.at(kind) = std::move(loader);
}

// ---- sending

void SocBiz::sendRequst(const std::string& socBytes) {
  if (!host_->loginedSuccess()) return;
  host_->sendDataWithEncrypt(ZSocCodec::toTransmitDataSend(socBytes));
}

void SocBiz::sendRequst(const std::string& socBytes, const std::string& /*context*/) { sendRequst(socBytes); }

bool SocBiz::send(std::int32_t uri, const google::protobuf::MessageLite& message,
                  const std::optional<std::string>& context) {
  if (!host_->loginedSuccess()) return false;
  // The envelope is the message itself (no builder) and its kind is typed: a kind outside the set is
  // refused here rather than written as a number no reader of the set would take.
  if (!pb::SocUri_IsValid(uri)) {
    Utils::logf(LogModule::kService, LogLevel::kError, "request of unknown kind {} not sent", uri);
    return false;
  }
  pb::ZSoc envelope;
  envelope.set_uri(static_cast<pb::SocUri>(uri));
  ZSocFields::setMessage(envelope, uri, message);
  if (context) envelope.set_context(*context);
  sendRequst(ZSocCodec::serialize(envelope));
  return true;
}

// ---- request history

std::int32_t SocBiz::historyNow() const {
  const auto unixSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(mainLoop_.clock()->wallNow().time_since_epoch()).count();
  return static_cast<std::int32_t>(unixSeconds - kSocReferenceDateOffset);
}

bool SocBiz::addRequestHistory(std::int64_t key, std::int32_t uri) {
  if (!host_->loginedSuccess()) return false;
  const std::int32_t now = historyNow();
  std::lock_guard lock(mutex_);
  auto& keys = requestHistory_[uri];
  auto found = keys.find(key);
  if (found != keys.end() && static_cast<std::int64_t>(now) - found->second < kHistoryWindowSeconds + 1) return false;
  keys[key] = now;
  return true;
}

void SocBiz::delRequestHistory(std::int64_t key, std::int32_t uri) {
  std::lock_guard lock(mutex_);
  auto found = requestHistory_.find(uri);
  if (found != requestHistory_.end()) found->second.erase(key);
}

void SocBiz::clearRequestHistoryForUri(std::int32_t uri) {
  std::lock_guard lock(mutex_);
  requestHistory_.erase(uri);
}

void SocBiz::clearAllRequestHistory() {
  std::lock_guard lock(mutex_);
  requestHistory_.clear();
}

// ---- SocBizPort

void SocBiz::processPack(const pb::ZSoc& envelope) {
  if (handler_) handler_->processPack(envelope);
}

void SocBiz::onLoginOk() {
  clearAllRequestHistory();
  sendUnpublishedRecords();
  queryRecentActionByFollowListFrom(0, 50);
  // The login answer is handled on the service worker, but the list loaders keep their id lists and
  // page states for the main thread, where the hot and latest screens drive them too: asking from
  // here would race a screen's page query, and a page signal emitted here would be delivered on the
  // worker, which runs no loop. So both lists are asked for on a later turn of the main loop.
  std::weak_ptr<SocBiz> weak = weak_from_this();
  mainLoop_.perform(
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (!self->files_->getHotestIdList()) self->queryHotListDetail(0, 20, 10, true);
        if (!self->files_->getLatestIdList()) self->queryRecentListDetail(0, 20, 10, true);
      },
      false);
  if (!files_->getTagList()) queryTagList();
  const std::int32_t me = host_->myUid();
  if (!files_->getFollowList(me)) queryFollowListForUser(me, 0, 0);
}

void SocBiz::clearFollowList() {
  std::lock_guard lock(mutex_);
  mFollowList_.reset();
  followListAskedAt_.reset();
}

// ---- publishing

void SocBiz::publichRecording(const pb::RecordingInfo& info, std::int32_t requestId) {
  pb::RecordingPublishReq request;
  *request.mutable_info() = info;
  request.set_requestid(static_cast<std::uint32_t>(requestId));
  send(7, request);
  clearAllRequestHistory();
}

void SocBiz::sendUnpublishedRecords() {
  std::weak_ptr<SocBiz> weak = weak_from_this();
  mainLoop_.perform(
      [weak] {
        if (auto self = weak.lock()) self->doStartSendUnpublishedRecordsTimer();
      },
      false);
}

void SocBiz::doStartSendUnpublishedRecordsTimer() {
  if (!mPublishTimer_) {
    std::weak_ptr<SocBiz> weak = weak_from_this();
    mPublishTimer_ = mainLoop_.scheduleTimer(kPublishPeriod, true, [weak](Timer&) {
      if (auto self = weak.lock()) self->doSendUnpublishedRecords();
    });
  }
  // The first tick runs now, whether the timer is new or was running already.
  auto timer = mPublishTimer_;
  timer->fire();
}

void SocBiz::doSendUnpublishedRecords() {
  const std::int32_t me = host_->myUid();
  const FileService::Path folder = files_->getUploadedDir(me);
  bool sent = false;
  for (const std::string& name : FileService::listNames(folder).value_or(std::vector<std::string>{})) {
    if (auto meta = files_->getRecordingMetaInfo(name)) {
      publichRecording(meta->getInfo(), meta->createTime);
      sent = true;
      continue;
    }
    if (files_->hasRecordingMetaFile(name)) {
      // A meta record that cannot be read is no reason to lose the user's upload.
      Utils::logf(LogModule::kService, LogLevel::kError, "unreadable meta-info for file:{}, kept", name);
      continue;
    }
    Utils::logf(LogModule::kService, LogLevel::kError, "no meta-info found for file:{}", name);
    std::error_code error;
    std::filesystem::remove(folder / name, error);
  }
  if (!sent) stopPublishTimer();
}

void SocBiz::stopPublishTimer() {
  if (!mPublishTimer_) return;
  mPublishTimer_->invalidate();
  mPublishTimer_.reset();
}

void SocBiz::onPublishAck(const std::int32_t& result, const std::int32_t& /*requestId*/,
                          const pb::RecordingInfo& info) {
  Utils::logf(LogModule::kService, LogLevel::kInfo, "publish {} with result={}", info.recordingid(), result);
  if (result != 0 && result != 3) return;
  RecordingInfoCoder coder(info);
  files_->saveRecordingInfo(info.recordingid(), coder);
  const std::int32_t me = host_->myUid();
  files_->localAudioFilePublishedOK(FileService::getFilenameFromPath(coder.recordingUrl.value_or("")), me);
  auto left = FileService::listNames(files_->getUploadedDir(me));
  if (left && left->empty()) stopPublishTimer();
}

void SocBiz::uploadRecordFinished(const Value& /*result*/) {}

// ---- follow list

std::int32_t SocBiz::isUserFollowed(std::int32_t uid) {
  const std::int32_t me = host_->myUid();
  bool ask = false;
  {
    std::lock_guard lock(mutex_);
    if (!mFollowList_) {
      mFollowList_ = files_->getFollowList(me);
      // Asked only while the list was unknown, and once while an answer may still come: each row
      // asks on every redraw, and each answer redraws.
      const auto now = mainLoop_.clock()->now();
      ask = !followListAskedAt_ || now - *followListAskedAt_ >= kFollowListAnswerWait;
      if (ask) followListAskedAt_ = now;
    }
  }
  if (ask) queryFollowListForUser(me, 0, 0);
  std::lock_guard lock(mutex_);
  if (!mFollowList_) return 2;
  return std::find(mFollowList_->begin(), mFollowList_->end(), uid) != mFollowList_->end() ? 0 : 1;
}

std::optional<std::vector<std::int32_t>> SocBiz::mFollowList() const {
  std::lock_guard lock(mutex_);
  return mFollowList_;
}

void SocBiz::setMFollowList(std::optional<std::vector<std::int32_t>> list) {
  std::lock_guard lock(mutex_);
  mFollowList_ = std::move(list);
}

void SocBiz::changeFollowList(std::int32_t peer, bool follow) {
  std::lock_guard lock(mutex_);
  if (!mFollowList_) return;
  if (follow)
    mFollowList_->push_back(peer);
  else
    std::erase(*mFollowList_, peer);
}

// ---- queries

void SocBiz::queryRecentListFrom(std::int32_t from, std::int32_t count) {
  pb::RecordingRecentListReq request;
  request.set_offset(static_cast<std::uint32_t>(from));
  request.set_count(static_cast<std::uint32_t>(count));
  send(1, request);
}

void SocBiz::queryHotListFrom(std::int32_t from, std::int32_t count) {
  pb::RecordingHotListReq request;
  request.set_offset(static_cast<std::uint32_t>(from));
  request.set_count(static_cast<std::uint32_t>(count));
  send(3, request);
}

void SocBiz::queryRecentActionByFollowListFrom(std::int32_t from, std::int32_t count) {
  if (host_->isGuest()) return;
  pb::RecordingFollowListReq request;
  request.set_offset(static_cast<std::uint32_t>(from));
  request.set_count(static_cast<std::uint32_t>(count));
  send(5, request);
}

void SocBiz::queryRecordingByStar(std::int32_t uid, std::int32_t from, std::int32_t count) {
  if (!addRequestHistory(uid, 9)) return;
  pb::RecordingQueryByStarReq request;
  request.set_staruid(static_cast<std::uint32_t>(uid));
  request.set_offset(static_cast<std::uint32_t>(from));
  request.set_count(static_cast<std::uint32_t>(count));
  send(9, request);
}

void SocBiz::queryRecordingByPublisher(std::int32_t uid, std::int32_t from, std::int32_t count) {
  if (!addRequestHistory(uid, 11)) return;
  pb::RecordingQueryByPublisherReq request;
  request.set_publisheruid(static_cast<std::uint32_t>(uid));
  request.set_offset(static_cast<std::uint32_t>(from));
  request.set_count(static_cast<std::uint32_t>(count));
  send(11, request);
}

void SocBiz::queryRecordingCountByStar(std::int32_t uid) {
  if (!addRequestHistory(uid, 13)) return;
  pb::RecordingCountByStarReq request;
  request.set_staruid(static_cast<std::uint32_t>(uid));
  send(13, request);
}

void SocBiz::queryRecordingCountByPublisher(std::int32_t uid) {
  if (!addRequestHistory(uid, 15)) return;
  pb::RecordingCountByPublisherReq request;
  request.set_publisheruid(static_cast<std::uint32_t>(uid));
  send(15, request);
}

void SocBiz::queryRecordingDetail(const std::vector<std::uint64_t>& ids, std::int32_t hotCommentCount,
                                  std::int32_t requestId) {
  pb::RecordingDetailReq request;
  request.set_hotcommentcount(static_cast<std::uint32_t>(hotCommentCount));
  addAll(request.mutable_idlist(), ids);
  send(17, request, fmt::format("{}", requestId));
}

void SocBiz::queryTopComment(const std::vector<std::uint64_t>& ids, std::int32_t hotCommentCount,
                             std::int32_t requestId) {
  pb::RecordingTopCommentReq request;
  request.set_hotcommentcount(static_cast<std::uint32_t>(hotCommentCount));
  addAll(request.mutable_recordinglist(), ids);
  send(19, request, fmt::format("{}", requestId));
}

void SocBiz::queryCommentListWithDetail(std::uint64_t recordingId, std::int32_t from, std::int32_t count) {
  if (!addRequestHistory(static_cast<std::int64_t>(recordingId), 21)) return;
  pb::CommentListWithDetailReq request;
  request.set_offset(static_cast<std::uint32_t>(from));
  request.set_count(static_cast<std::uint32_t>(count));
  request.set_recordingid(recordingId);
  send(21, request);
}

void SocBiz::queryCommentsForRecord(std::uint64_t recordingId, const std::optional<std::vector<std::int32_t>>& uids) {
  if (!addRequestHistory(static_cast<std::int64_t>(recordingId), 23)) return;
  pb::CommentByUidReq request;
  request.set_recordingid(recordingId);
  if (uids) addAll(request.mutable_uidlist(), *uids);
  send(23, request);
}

void SocBiz::queryCommentDetailById(std::uint64_t commentId, std::uint64_t recordingId) {
  if (!addRequestHistory(static_cast<std::int64_t>(commentId), 25)) return;
  pb::CommentDetailByIDReq request;
  request.add_commentidlist(commentId);
  send(25, request, fmt::format("{}", recordingId));
}

void SocBiz::afterCommentCreated() {
  const std::int32_t me = host_->myUid();
  if (std::find(vibrateUids_.begin(), vibrateUids_.end(), me) != vibrateUids_.end()) host_->playVibrate();
  clearAllRequestHistory();
}

void SocBiz::createComment(const std::string& text, std::uint64_t recordingId) {
  pb::CommentCreateReq request;
  request.set_comment(text);
  request.set_recordingid(recordingId);
  send(27, request);
  afterCommentCreated();
}

void SocBiz::createReferForComment(std::uint64_t commentId, std::uint64_t recordingId) {
  pb::CommentReferCreateReq request;
  request.set_commentid(commentId);
  request.set_recordingid(recordingId);
  send(29, request);
  afterCommentCreated();
}

void SocBiz::queryTagList() {
  if (!addRequestHistory(0, 31)) return;
  send(31, pb::TagListReq());
}

void SocBiz::queryFollowListForUser(std::int32_t uid, std::int32_t from, std::int32_t count) {
  pb::FollowListReq request;
  request.set_uid(static_cast<std::uint32_t>(uid));
  request.set_offset(static_cast<std::uint32_t>(from));
  request.set_count(static_cast<std::uint32_t>(count));
  send(33, request);
}

void SocBiz::addFollow(std::int32_t uid) {
  pb::FollowAddReq request;
  request.set_peer(static_cast<std::uint32_t>(uid));
  send(35, request);
  clearAllRequestHistory();
}

void SocBiz::removeFollow(std::int32_t uid) {
  pb::FollowRemoveReq request;
  request.set_peer(static_cast<std::uint32_t>(uid));
  send(37, request);
  clearAllRequestHistory();
}

void SocBiz::queryFansCount(std::int32_t uid) {
  pb::FansCountReq request;
  if (uid != 0) request.set_uid(static_cast<std::uint32_t>(uid));
  send(39, request);
}

void SocBiz::queryMicStatus(const std::vector<std::int32_t>& uids) {
  pb::MicqueueStatusReq request;
  addAll(request.mutable_peerlist(), uids);
  send(41, request);
}

void SocBiz::reportBadRecording(std::uint64_t recordingId, const std::string& reason) {
  pb::ReportRecordingReq request;
  request.set_recordingid(recordingId);
  request.set_reason(reason);
  send(45, request);
}

bool SocBiz::querySingerPhoto(const std::vector<std::int32_t>& uids, const std::string& fileName) {
  pb::SingerPhotoReq request;
  addAll(request.mutable_uidlist(), uids);
  return send(47, request, fileName);
}

void SocBiz::queryFansListForUser(std::int32_t uid, std::int32_t from, std::int32_t count) {
  pb::FansListReq request;
  request.set_uid(static_cast<std::uint32_t>(uid));
  request.set_offset(static_cast<std::uint32_t>(from));
  request.set_count(static_cast<std::uint32_t>(count));
  send(49, request);
}

void SocBiz::queryRecordingListByOwner(std::int32_t uid, std::int32_t from, std::int32_t count) {
  pb::RecordingQueryByOwnerReq request;
  request.set_owneruid(static_cast<std::uint32_t>(uid));
  request.set_offset(static_cast<std::uint32_t>(from));
  request.set_count(static_cast<std::uint32_t>(count));
  send(51, request);
}

void SocBiz::queryRecordCountForUser(std::int32_t uid) {
  pb::RecordingCountByOwnerReq request;
  request.set_owneruid(static_cast<std::uint32_t>(uid));
  send(53, request);
}

void SocBiz::queryFollowCountForUser(std::int32_t uid) {
  pb::FollowCountReq request;
  request.set_uid(static_cast<std::uint32_t>(uid));
  send(55, request);
}

// ---- paged lists

void SocBiz::queryHotListDetail(std::int32_t start, std::int32_t count, std::int32_t prefetchCount, bool refreshList) {
  if (loaders_[kHotList]) loaders_[kHotList]->queryFrom(start, count, prefetchCount, refreshList);
}

void SocBiz::queryRecentListDetail(std::int32_t start, std::int32_t count, std::int32_t prefetchCount,
                                   bool refreshList) {
  if (loaders_[kLatestList]) loaders_[kLatestList]->queryFrom(start, count, prefetchCount, refreshList);
}

void SocBiz::querySubscribeListDetail(std::int32_t start, std::int32_t count, std::int32_t prefetchCount,
                                      bool refreshList) {
  if (loaders_[kSubscribeList]) loaders_[kSubscribeList]->queryFrom(start, count, prefetchCount, refreshList);
}

void SocBiz::queryHisListDetail(std::int32_t uid, std::int32_t start, std::int32_t count, std::int32_t prefetchCount,
                                bool refreshList) {
  if (!loaders_[kHisList]) return;
  hisListOwner_ = uid;
  loaders_[kHisList]->setMUid(uid);
  loaders_[kHisList]->queryFrom(start, count, prefetchCount, refreshList);
}

}  // namespace zorva
