#include "recordings/SocReceivedPakHandler.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "protocol/recordings/RecordingsSocial.pb.h"
#include "recordings/SocSignals.h"

namespace zorva {
namespace {

// A result that is absent or out of its set (kept among the unknown fields) is no success.
template <class Ack>
std::int32_t resultOf(const Ack& ack) {
  return ack.has_result() ? static_cast<std::int32_t>(ack.result()) : -1;
}

template <class Values>
SocReceivedPakHandler::IdList idsOf(const Values& values) {
  return SocReceivedPakHandler::IdList(values.begin(), values.end());
}

// Uids travel unsigned and are kept signed, as everywhere in the client.
std::vector<std::int32_t> uidsOf(const google::protobuf::RepeatedField<std::uint32_t>& uids) {
  std::vector<std::int32_t> out;
  for (std::uint32_t uid : uids) out.push_back(static_cast<std::int32_t>(uid));
  return out;
}

// A counter answer's values as its signal carries them.
template <class Kind>
void emitCount(std::uint32_t uid, std::uint32_t count) {
  Kind::defaultInstance().emit(static_cast<std::int32_t>(uid), static_cast<std::int32_t>(count));
}

}  // namespace

SocReceivedPakHandler::SocReceivedPakHandler(std::weak_ptr<SocBiz> biz, std::shared_ptr<FileService> files,
                                             RunLoop& mainLoop, ReportToast reportToast)
    : biz_(std::move(biz)), files_(std::move(files)), mainLoop_(mainLoop), reportToast_(std::move(reportToast)) {}

int SocReceivedPakHandler::handOver(const std::function<void()>& postStep) {
  mainLoop_.perform(postStep, true);
  return 0;
}

std::int32_t SocReceivedPakHandler::myUid() const {
  auto biz = biz_.lock();
  return biz ? biz->host().myUid() : 0;
}

void SocReceivedPakHandler::processPack(const pb::ZSoc& envelope) {
  if (!envelope.has_uri()) return;
  switch (envelope.uri()) {  // the handlers' answers are not used here
    case 2: recordingRecentListAck(envelope); break;
    case 4: recordingHotListAck(envelope); break;
    case 6: recordingFollowListAck(envelope); break;
    case 8: recordingPublishAck(envelope); break;
    case 10: recordingQueryByStarAck(envelope); break;
    case 12: recordingQueryByPublisherAck(envelope); break;
    case 14: recordingCountByStarAck(envelope); break;
    case 16: recordingCountByPublisherAck(envelope); break;
    case 18: recordingDetailAck(envelope); break;
    case 20: recordingTopCommentAck(envelope); break;
    case 22: commentListWithDetailAck(envelope); break;
    case 24: commentByUidAck(envelope); break;
    case 26: commentDetailByIDAck(envelope); break;
    case 28: commentCreateAck(envelope); break;
    case 30: commentReferCreateAck(envelope); break;
    case 32: tagListAck(envelope); break;
    case 34: followListAck(envelope); break;
    case 36: followAddAck(envelope); break;
    case 38: followRemoveAck(envelope); break;
    case 40: fansCountAck(envelope); break;
    case 42: micqueueStatusAck(envelope); break;
    case 43: myPublishCommentChanged(envelope); break;
    case 44: myCastChanged(envelope); break;
    case 46: reportRecordingAck(envelope); break;
    case 48: singerPhotoAck(envelope); break;
    case 50: fansListAck(envelope); break;
    case 52: recordingQueryByOwnerAck(envelope); break;
    case 54: recordingCountByOwnerAck(envelope); break;
    case 56: followCountAck(envelope); break;
    default: break;  // requests and unknown kinds
  }
}

SocReceivedPakHandler::IdList SocReceivedPakHandler::pageOnto(const IdList& page, std::uint32_t offset,
                                                             const std::optional<IdList>& cached) {
  return offset != 0 ? appendList(page, cached, 10) : page;
}

void SocReceivedPakHandler::saveCounter(std::uint32_t uid, std::int32_t PersonProfile::*counter, std::uint32_t count) {
  files_->updatePersonProfile(static_cast<std::int32_t>(uid),
                              [counter, count](PersonProfile& p) { p.*counter = static_cast<std::int32_t>(count); });
}

// ---- merged id lists

int SocReceivedPakHandler::recordingRecentListAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.recordingrecentlistack();
  files_->saveLatestIdList(pageOnto(idsOf(ack.recordinglist()), ack.offset(), files_->getLatestIdList()));
  return handOver([this, &ack] { postRecordingRecentListAck(ack); });
}

void SocReceivedPakHandler::postRecordingRecentListAck(const pb::RecordingRecentListAck&) {
  SignalSocRecordingRecentListAck::defaultInstance().emit();
}

int SocReceivedPakHandler::recordingHotListAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.recordinghotlistack();
  files_->saveHotestIdList(pageOnto(idsOf(ack.recordinglist()), ack.offset(), files_->getHotestIdList()));
  return handOver([this, &ack] { postRecordingHotListAck(ack); });
}

void SocReceivedPakHandler::postRecordingHotListAck(const pb::RecordingHotListAck&) {
  SignalSocRecordingHotListAck::defaultInstance().emit();
}

int SocReceivedPakHandler::recordingQueryByOwnerAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.recordingquerybyownerack();
  const auto owner = static_cast<std::int32_t>(ack.owneruid());
  files_->savePublishedList(owner,
                            pageOnto(idsOf(ack.recordinglist()), ack.offset(), files_->getPublishedIdList(owner)));
  return handOver([this, &ack] { postRecordingQueryByOwnerAck(ack); });
}

void SocReceivedPakHandler::postRecordingQueryByOwnerAck(const pb::RecordingQueryByOwnerAck&) {
  SignalSocRecordingQueryByOwnerAck::defaultInstance().emit();
}

// ---- lists stored as they come

int SocReceivedPakHandler::recordingQueryByStarAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.recordingquerybystarack();
  files_->savePerformedList(static_cast<std::int32_t>(ack.staruid()), idsOf(ack.recordinglist()));
  return handOver([this, &ack] { postRecordingQueryByStarAck(ack); });
}

void SocReceivedPakHandler::postRecordingQueryByStarAck(const pb::RecordingQueryByStarAck&) {
  SignalSocRecordingQueryByStarAck::defaultInstance().emit();
}

int SocReceivedPakHandler::recordingQueryByPublisherAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.recordingquerybypublisherack();
  files_->savePublishedList(static_cast<std::int32_t>(ack.publisheruid()), idsOf(ack.recordinglist()));
  return handOver([this, &ack] { postRecordingQueryByPublisherAck(ack); });
}

void SocReceivedPakHandler::postRecordingQueryByPublisherAck(const pb::RecordingQueryByPublisherAck&) {
  SignalSocRecordingQueryByPublisherAck::defaultInstance().emit();
}

int SocReceivedPakHandler::followListAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.followlistack();
  files_->saveFollowList(static_cast<std::int32_t>(ack.uid()), uidsOf(ack.followlist()));
  return handOver([this, &ack] { postFollowListAck(ack); });
}

void SocReceivedPakHandler::postFollowListAck(const pb::FollowListAck& ack) {
  auto biz = biz_.lock();
  if (biz && static_cast<std::int32_t>(ack.uid()) == biz->host().myUid()) biz->setMFollowList(uidsOf(ack.followlist()));
  SignalSocFollowListAck::defaultInstance().emit();
}

int SocReceivedPakHandler::fansListAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.fanslistack();
  files_->saveFansList(static_cast<std::int32_t>(ack.uid()), idsOf(ack.fanslist()));
  return handOver([this, &ack] { postFansListAck(ack); });
}

void SocReceivedPakHandler::postFansListAck(const pb::FansListAck& ack) {
  SignalSocFansListAck::defaultInstance().emit(static_cast<std::int32_t>(ack.uid()),
                                               static_cast<std::int32_t>(ack.offset()), idsOf(ack.fanslist()));
}

// ---- the followed performers' recordings

int SocReceivedPakHandler::recordingFollowListAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.recordingfollowlistack();
  IdList page;
  for (const auto& follow : ack.recordinglist()) {
    if (follow.recordingid() == 0)
      Utils::log(LogModule::kService, LogLevel::kInfo, "recordingFollowListAck RecordingId Read from Server is 0");
    page.push_back(follow.recordingid());
  }
  const std::int32_t me = myUid();
  const auto cached = files_->getSubscriberRecordingList(me);
  const bool hasNew = !cached || (ack.offset() == 0 && isServerListUpdated(cached, page));
  const auto profile = files_->getPersonProfile(me);
  if (!profile || profile->hasNewMsg != hasNew)
    files_->updatePersonProfile(me, [hasNew](PersonProfile& p) { p.hasNewMsg = hasNew; });
  files_->saveSubscriberRecordingList(me, pageOnto(page, ack.offset(), cached));
  return handOver([this, &ack] { postRecordingFollowListAck(ack); });
}

void SocReceivedPakHandler::postRecordingFollowListAck(const pb::RecordingFollowListAck&) {
  SignalSocRecordingFollowListAck::defaultInstance().emit();
}

// ---- counters kept in a person's profile

int SocReceivedPakHandler::recordingCountByStarAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.recordingcountbystarack();
  saveCounter(ack.staruid(), &PersonProfile::performCount, ack.totalcount());
  return handOver([this, &ack] { postRecordingCountByStarAck(ack); });
}

void SocReceivedPakHandler::postRecordingCountByStarAck(const pb::RecordingCountByStarAck& ack) {
  emitCount<SignalSocRecordingCountByStarAck>(ack.staruid(), ack.totalcount());
}

int SocReceivedPakHandler::recordingCountByPublisherAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.recordingcountbypublisherack();
  saveCounter(ack.publisheruid(), &PersonProfile::publishCount, ack.totalcount());
  return handOver([this, &ack] { postRecordingCountByPublisherAck(ack); });
}

void SocReceivedPakHandler::postRecordingCountByPublisherAck(const pb::RecordingCountByPublisherAck& ack) {
  emitCount<SignalSocRecordingCountByPublisherAck>(ack.publisheruid(), ack.totalcount());
}

int SocReceivedPakHandler::fansCountAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.fanscountack();
  saveCounter(ack.uid(), &PersonProfile::fansCount, ack.fanscount());
  return handOver([this, &ack] { postFansCountAck(ack); });
}

void SocReceivedPakHandler::postFansCountAck(const pb::FansCountAck& ack) {
  emitCount<SignalSocFansCountAck>(ack.uid(), ack.fanscount());
}

int SocReceivedPakHandler::recordingCountByOwnerAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.recordingcountbyownerack();
  saveCounter(ack.owneruid(), &PersonProfile::myRecordsCount, ack.totalcount());
  return handOver([this, &ack] { postRecordingCountByOwnerAck(ack); });
}

void SocReceivedPakHandler::postRecordingCountByOwnerAck(const pb::RecordingCountByOwnerAck& ack) {
  emitCount<SignalSocRecordingCountByUser>(ack.owneruid(), ack.totalcount());
}

int SocReceivedPakHandler::followCountAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.followcountack();
  saveCounter(ack.uid(), &PersonProfile::followCount, ack.followcount());
  return handOver([this, &ack] { postFollowCountAck(ack); });
}

void SocReceivedPakHandler::postFollowCountAck(const pb::FollowCountAck& ack) {
  emitCount<SignalSocFollowCountByUser>(ack.uid(), ack.followcount());
}

// ---- details and comments

int SocReceivedPakHandler::recordingDetailAck(const pb::ZSoc& envelope) {
  for (const auto& detail : envelope.recordingdetailack().recordinglist()) {
    RecordingInfoCoder coder(detail.info());
    coder.commentCount = detail.commentcount();
    files_->saveRecordingInfo(detail.info().recordingid(), coder);
    Utils::logf(LogModule::kService, LogLevel::kInfo, "Recording Detail Received From Server title:{} publisherUid:{}",
                coder.title.value_or(""), coder.publisherUid);
    if (!detail.topcommentlist().empty()) saveDetailComment(detail.topcommentlist(), detail.info().recordingid());
  }
  return handOver([this, &envelope] { postRecordingDetailAck(envelope.context()); });
}

void SocReceivedPakHandler::postRecordingDetailAck(const std::string& requestId) {
  SignalSocRecordingDetailAck::defaultInstance().emit(requestId);
}

int SocReceivedPakHandler::recordingTopCommentAck(const pb::ZSoc& envelope) {
  IdList handled;
  for (const auto& comments : envelope.recordingtopcommentack().commentlist()) {
    const std::uint64_t rid = comments.recordingid();
    handled.push_back(rid);
    // Only a cached record takes the count: a record written for a recording whose details are not
    // cached would stop the lists from ever asking for those details.
    if (auto record = files_->getRecordingInfo(rid);
        record && record->commentCount != static_cast<std::int64_t>(comments.commentcount())) {
      record->commentCount = comments.commentcount();
      files_->saveRecordingInfo(rid, *record);
    }
    const IdList top = idsOf(comments.topcommentlist());
    const IdList cached = files_->getCommentIdList(rid).value_or(IdList{});
    if (cached.size() < top.size()) {
      files_->saveCommentIdList(rid, top);
    } else if (!isArrayIdenticalyFromStart(cached, top)) {
      if (top.size() <= 99) {
        files_->saveCommentIdList(rid, top);
      } else {
        IdList merged = cached;
        std::copy(top.begin(), top.end(), merged.begin());
        files_->saveCommentIdList(rid, merged);
      }
    }
  }
  return handOver([&] { postRecordingTopCommentAck(envelope.context(), handled); });
}

void SocReceivedPakHandler::postRecordingTopCommentAck(const std::string& requestId, const IdList& recordingIds) {
  SignalSocRecordingTopCommentAck::defaultInstance().emit(requestId, recordingIds);
}

int SocReceivedPakHandler::commentListWithDetailAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.commentlistwithdetailack();
  Utils::logf(LogModule::kService, LogLevel::kInfo, "commentListWithDetailAck id:{} count:{}", ack.recordingid(),
              ack.commentlist_size());
  const DetailComments saved = saveDetailComment(ack.commentlist(), ack.recordingid());
  return handOver([this, &saved] { postCommentListWithDetailAck(saved); });
}

void SocReceivedPakHandler::postCommentListWithDetailAck(const DetailComments& saved) {
  SignalSocCommentListWithDetailAck::defaultInstance().emit(saved.recordingId, saved.commentIds, saved.page);
}

int SocReceivedPakHandler::commentByUidAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.commentbyuidack();
  std::vector<FriendCommentCoder> fresh;
  for (const auto& item : ack.itemlist()) {
    fresh.emplace_back(static_cast<std::int32_t>(item.uid()), static_cast<std::int64_t>(item.commentid()));
    Utils::consoleLog(fmt::format("Friend Comment recordingId:{} id:{} uid:{}", ack.recordingid(), item.commentid(),
                                  static_cast<std::int32_t>(item.uid())));
  }
  if (!isFriendCommentDataChanged(files_->getCommentedFriendListForRecording(ack.recordingid()), fresh)) return 0;
  files_->saveCommentedFriendList(fresh, ack.recordingid());
  return handOver([&] { postCommentByUidAck(ack.recordingid(), fresh); });
}

void SocReceivedPakHandler::postCommentByUidAck(std::uint64_t recordingId,
                                                const std::vector<FriendCommentCoder>& friends) {
  SignalSocCommentByUidAck::defaultInstance().emit(recordingId, friends);
}

int SocReceivedPakHandler::commentDetailByIDAck(const pb::ZSoc& envelope) {
  const auto& comments = envelope.commentdetailbyidack().commentlist();
  if (comments.empty()) return -1;
  // The recording is named by the context its query put there; an answer naming none is left alone
  // rather than filed under recording 0.
  const std::string& context = envelope.context();
  std::uint64_t rid = 0;
  const auto parsed = std::from_chars(context.data(), context.data() + context.size(), rid);
  if (parsed.ec != std::errc() || parsed.ptr != context.data() + context.size()) {
    Utils::logf(LogModule::kService, LogLevel::kWarning, "commentDetailByIDAck: no recording id in context \"{}\"",
                context);
    return 0;
  }
  const pb::CommentDetail& detail = comments.Get(0);
  const auto updated = files_->updateCommentInfoDict(rid, [&detail](CommentInfoDictCoder& dict) {
    if (!dict.commentInfoDict) dict.commentInfoDict.emplace();
    CommentInfoCoder& comment = (*dict.commentInfoDict)[fmt::format("{}", detail.commentid())];
    comment.commentId = static_cast<std::int64_t>(detail.commentid());
    comment.content = detail.content();
    comment.creater_uid = static_cast<std::int32_t>(detail.authoruid());
    comment.refer_count = static_cast<std::int32_t>(detail.refercount());
    comment.create_time = static_cast<std::int32_t>(detail.authortime());
  });
  if (!updated) return 0;
  return handOver([&] { postCommentDetailByIDAck(rid, *updated); });
}

void SocReceivedPakHandler::postCommentDetailByIDAck(std::uint64_t recordingId, const CommentInfoDictCoder& comments) {
  SignalSocCommentDetailByIDAck::defaultInstance().emit(recordingId, comments);
}

// ---- tags

int SocReceivedPakHandler::tagListAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.taglistack();
  TagListCoder tags;
  for (const auto& tag : ack.taglist())
    tags.tagArray.push_back(RecordingTag{static_cast<std::int32_t>(tag.id()), tag.tag()});
  files_->saveTagList(tags);
  return handOver([this, &ack] { postTagListAck(ack); });
}

void SocReceivedPakHandler::postTagListAck(const pb::TagListAck&) { SignalSocTagListAck::defaultInstance().emit(); }

// ---- results and pushes: nothing is cached

int SocReceivedPakHandler::recordingPublishAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.recordingpublishack();
  const std::int32_t result = resultOf(ack);
  if (result == 0 || result == 3) {
    if (auto biz = biz_.lock()) biz->queryRecordingCountByPublisher(biz->host().myUid());
  }
  return handOver([this, &ack] { postRecordingPublishAck(ack); });
}

void SocReceivedPakHandler::postRecordingPublishAck(const pb::RecordingPublishAck& ack) {
  const std::int32_t result = resultOf(ack);
  Utils::logf(LogModule::kService, LogLevel::kInfo, "Recording publish ack result:{} url:{}", result,
              ack.info().recordingurl());
  SignalSocRecordingPublishAck::defaultInstance().emit(result, static_cast<std::int32_t>(ack.requestid()), ack.info());
}

// A result only: the recording's comment count comes with its next details.
int SocReceivedPakHandler::commentCreateAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.commentcreateack();
  return handOver([this, &ack] { postCommentCreateAck(ack); });
}

void SocReceivedPakHandler::postCommentCreateAck(const pb::CommentCreateAck& ack) {
  SignalSocCommentCreateAck::defaultInstance().emit(resultOf(ack), ack.recordingid());
}

int SocReceivedPakHandler::commentReferCreateAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.commentrefercreateack();
  return handOver([this, &ack] { postCommentReferCreateAck(ack); });
}

void SocReceivedPakHandler::postCommentReferCreateAck(const pb::CommentReferCreateAck& ack) {
  SignalSocCommentReferCreateAck::defaultInstance().emit(resultOf(ack), ack.recordingid());
}

// The follow list in memory is changed on the main thread only, where the screens read it.
int SocReceivedPakHandler::followAddAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.followaddack();
  return handOver([this, &ack] { postFollowAddAck(ack); });
}

void SocReceivedPakHandler::postFollowAddAck(const pb::FollowAddAck& ack) {
  const bool ok = resultOf(ack) == 0;
  if (ok) followChanged(static_cast<std::int32_t>(ack.peer()), true);
  SignalSocFollowAddAck::defaultInstance().emit(ok, static_cast<std::int32_t>(ack.peer()));
}

int SocReceivedPakHandler::followRemoveAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.followremoveack();
  return handOver([this, &ack] { postFollowRemoveAck(ack); });
}

void SocReceivedPakHandler::postFollowRemoveAck(const pb::FollowRemoveAck& ack) {
  const bool ok = resultOf(ack) == 0;
  if (ok) followChanged(static_cast<std::int32_t>(ack.peer()), false);
  SignalSocFollowRemoveAck::defaultInstance().emit(ok, static_cast<std::int32_t>(ack.peer()));
}

void SocReceivedPakHandler::followChanged(std::int32_t peer, bool follow) {
  if (auto biz = biz_.lock()) {
    biz->changeFollowList(peer, follow);
    biz->querySubscribeListDetail(0, 20, 10, true);
  }
}

int SocReceivedPakHandler::micqueueStatusAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.micqueuestatusack();
  if (ack.statuslist().empty()) return 0;
  return handOver([this, &ack] { postMicqueueStatusAck(ack); });
}

void SocReceivedPakHandler::postMicqueueStatusAck(const pb::MicqueueStatusAck& ack) {
  SignalSocMicqueueStatusAck::defaultInstance().emit(
      resultOf(ack) == 0,
      std::vector<pb::MicqueueStatusAck_MicqueueStatus>(ack.statuslist().begin(), ack.statuslist().end()));
}

int SocReceivedPakHandler::myPublishCommentChanged(const pb::ZSoc& envelope) {
  const auto& push = envelope.mypublishcommentchanged();
  return handOver([this, &push] { postMyPublishCommentChanged(push); });
}

void SocReceivedPakHandler::postMyPublishCommentChanged(const pb::MyPublishCommentChanged& push) {
  SignalSocMyPublishCommentChanged::defaultInstance().emit(
      push.recordingid(), static_cast<std::int32_t>(push.newcommentcreator()),
      static_cast<std::int32_t>(push.commentcount()));
}

int SocReceivedPakHandler::myCastChanged(const pb::ZSoc& envelope) {
  const auto& push = envelope.mycastchanged();
  return handOver([this, &push] { postMyCastChanged(push); });
}

void SocReceivedPakHandler::postMyCastChanged(const pb::MyCastChanged& push) {
  SignalSocMyCastChanged::defaultInstance().emit(push.newrecordingid(),
                                                 static_cast<std::int32_t>(push.recordingcount()));
}

int SocReceivedPakHandler::reportRecordingAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.reportrecordingack();
  return handOver([this, &ack] { postReportRecordingAck(ack); });
}

// A toast, not a signal.
void SocReceivedPakHandler::postReportRecordingAck(const pb::ReportRecordingAck& ack) {
  const bool ok = resultOf(ack) == 0;
  if (reportToast_) reportToast_(ok, ok ? "举报成功，谢谢支持" : "举报失改，请重试");
}

// The file name its query put in the context travels with the answer.
int SocReceivedPakHandler::singerPhotoAck(const pb::ZSoc& envelope) {
  return handOver([this, &envelope] { postSingerPhotoAck(envelope); });
}

void SocReceivedPakHandler::postSingerPhotoAck(const pb::ZSoc& envelope) {
  SignalSocSingerPhotoAck::defaultInstance().emit(envelope.context(), envelope.singerphotoack());
}

SocReceivedPakHandler::DetailComments SocReceivedPakHandler::saveDetailComment(
    const google::protobuf::RepeatedPtrField<pb::CommentDetail>& comments, std::uint64_t rid) {
  DetailComments saved;
  saved.recordingId = rid;
  saved.page.commentInfoDict.emplace();
  for (const pb::CommentDetail& comment : comments) {
    saved.commentIds.push_back(comment.commentid());
    CommentInfoCoder info;
    info.commentId = static_cast<std::int64_t>(comment.commentid());
    info.creater_uid = static_cast<std::int32_t>(comment.authoruid());
    info.refer_count = static_cast<std::int32_t>(comment.refercount());
    info.content = comment.content();
    (*saved.page.commentInfoDict)[fmt::format("{}", comment.commentid())] = std::move(info);
  }
  files_->saveCommentIdList(rid, saved.commentIds);
  files_->saveCommentInfoDict(rid, saved.page);
  return saved;
}

SocReceivedPakHandler::IdList SocReceivedPakHandler::appendList(const IdList& page, const std::optional<IdList>& cached,
                                                               std::size_t window) {
  if (page.empty()) return cached.value_or(IdList{});
  if (!cached || cached->empty()) return page;
  const IdList& list = *cached;
  std::size_t keep = list.size();
  for (std::size_t looked = 0; looked < window && looked < list.size(); ++looked) {
    const std::size_t index = list.size() - 1 - looked;
    if (list[index] == page.front()) {
      keep = index;
      break;
    }
  }
  IdList merged(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(keep));
  merged.insert(merged.end(), page.begin(), page.end());
  return merged;
}

std::vector<SocReceivedPakHandler::IdList> SocReceivedPakHandler::testMergeListFunc() {
  const IdList cached{1, 2, 3, 4, 5};
  const struct {
    IdList page;
    std::optional<IdList> cached;
  } merges[] = {
      {{5, 6, 7}, cached},   // overlaps the last cached id
      {{3, 8}, cached},      // overlaps deeper: the cached tail from 3 on gives way
      {{9, 10}, cached},     // no overlap: appended
      {{}, cached},          // nothing new: the cached list
      {{11}, std::nullopt},  // nothing cached: the page
  };
  std::vector<IdList> results;
  for (const auto& merge : merges) {
    results.push_back(appendList(merge.page, merge.cached, 10));
    Utils::consoleLog(fmt::format("result array=({})", fmt::join(results.back(), ", ")));
  }
  return results;
}

bool SocReceivedPakHandler::isServerListUpdated(const std::optional<IdList>& cached, const IdList& page) {
  const IdList empty;
  const IdList& list = cached ? *cached : empty;
  if (page.size() > list.size()) return true;
  for (std::size_t i = 0; i < page.size(); ++i)
    if (page[i] != list[i]) return true;
  return false;
}

bool SocReceivedPakHandler::isArrayIdenticalyFromStart(const IdList& a, const IdList& b) {
  const std::size_t n = std::min(a.size(), b.size());
  return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
}

bool SocReceivedPakHandler::isFriendCommentDataChanged(const std::optional<std::vector<FriendCommentCoder>>& cached,
                                                       const std::vector<FriendCommentCoder>& fresh) {
  const std::vector<FriendCommentCoder> empty;
  const auto& list = cached ? *cached : empty;
  if (list.size() != fresh.size()) return true;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].mUid != fresh[i].mUid || list[i].mCommentId != fresh[i].mCommentId) return true;
  return false;
}

}  // namespace zorva
