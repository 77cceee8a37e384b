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

}  // namespace

SocReceivedPakHandler::SocReceivedPakHandler(std::weak_ptr<SocBiz> biz, std::shared_ptr<FileService> files,
                                             RunLoop& mainLoop, ReportToast reportToast)
    : biz_(std::move(biz)), files_(std::move(files)), mainLoop_(mainLoop), reportToast_(std::move(reportToast)) {}

void SocReceivedPakHandler::onMain(std::function<void()> step) { mainLoop_.perform(std::move(step), true); }

std::int32_t SocReceivedPakHandler::myUid() const {
  auto biz = biz_.lock();
  return biz ? biz->host().myUid() : 0;
}

void SocReceivedPakHandler::processPack(const pb::ZSoc& envelope) {
  if (!envelope.has_uri()) return;
  switch (envelope.uri()) {
    case 2:
    case 4:
    case 52:
      return idListAck(envelope);
    case 6:
      return recordingFollowListAck(envelope);
    case 8: {
      const auto& ack = envelope.recordingpublishack();
      const std::int32_t result = resultOf(ack);
      if (result == 0 || result == 3) {
        if (auto biz = biz_.lock()) biz->queryRecordingCountByPublisher(biz->host().myUid());
      }
      return onMain([&ack, result] {
        Utils::logf(LogModule::kService, LogLevel::kInfo, "Recording publish ack result:{} url:{}", result,
                    ack.info().recordingurl());
        SignalSocRecordingPublishAck::defaultInstance().emit(result, static_cast<std::int32_t>(ack.requestid()),
                                                             ack.info());
      });
    }
    case 10: {
      const auto& ack = envelope.recordingquerybystarack();
      files_->savePerformedList(static_cast<std::int32_t>(ack.staruid()), idsOf(ack.recordinglist()));
      return onMain([] { SignalSocRecordingQueryByStarAck::defaultInstance().emit(); });
    }
    case 12: {
      const auto& ack = envelope.recordingquerybypublisherack();
      files_->savePublishedList(static_cast<std::int32_t>(ack.publisheruid()), idsOf(ack.recordinglist()));
      return onMain([] { SignalSocRecordingQueryByPublisherAck::defaultInstance().emit(); });
    }
    case 14:
    case 16:
    case 40:
    case 54:
    case 56:
      return counterAck(envelope);
    case 18:
      return recordingDetailAck(envelope);
    case 20:
      return recordingTopCommentAck(envelope);
    case 22: {
      const auto& ack = envelope.commentlistwithdetailack();
      Utils::logf(LogModule::kService, LogLevel::kInfo, "commentListWithDetailAck id:{} count:{}", ack.recordingid(),
                  ack.commentlist_size());
      DetailComments saved = saveDetailComment(ack.commentlist(), ack.recordingid());
      return onMain([&saved] {
        SignalSocCommentListWithDetailAck::defaultInstance().emit(saved.recordingId, saved.commentIds, saved.page);
      });
    }
    case 24:
      return commentByUidAck(envelope);
    case 26:
      return commentDetailByIDAck(envelope);
    case 28: {
      // A result only: nothing is cached (the recording's count comes with its next details).
      const auto& ack = envelope.commentcreateack();
      return onMain([&ack] { SignalSocCommentCreateAck::defaultInstance().emit(resultOf(ack), ack.recordingid()); });
    }
    case 30: {
      const auto& ack = envelope.commentrefercreateack();
      return onMain(
          [&ack] { SignalSocCommentReferCreateAck::defaultInstance().emit(resultOf(ack), ack.recordingid()); });
    }
    case 32: {
      TagListCoder tags;
      for (const auto& tag : envelope.taglistack().taglist())
        tags.tagArray.push_back(RecordingTag{static_cast<std::int32_t>(tag.id()), tag.tag()});
      files_->saveTagList(tags);
      return onMain([] { SignalSocTagListAck::defaultInstance().emit(); });
    }
    case 34: {
      const auto& ack = envelope.followlistack();
      const auto uid = static_cast<std::int32_t>(ack.uid());
      std::vector<std::int32_t> follows;
      for (std::uint32_t peer : ack.followlist()) follows.push_back(static_cast<std::int32_t>(peer));
      files_->saveFollowList(uid, follows);
      return onMain([this, uid, &follows] {
        auto biz = biz_.lock();
        if (biz && uid == biz->host().myUid()) biz->setMFollowList(follows);
        SignalSocFollowListAck::defaultInstance().emit();
      });
    }
    case 36:
    case 38:
      return followChangeAck(envelope);
    case 42: {
      const auto& ack = envelope.micqueuestatusack();
      if (ack.statuslist().empty()) return;
      std::vector<pb::MicqueueStatusAck_MicqueueStatus> statuses(ack.statuslist().begin(), ack.statuslist().end());
      return onMain([&] { SignalSocMicqueueStatusAck::defaultInstance().emit(resultOf(ack) == 0, statuses); });
    }
    case 43: {
      const auto& push = envelope.mypublishcommentchanged();
      return onMain([&push] {
        SignalSocMyPublishCommentChanged::defaultInstance().emit(push.recordingid(),
                                                                 static_cast<std::int32_t>(push.newcommentcreator()),
                                                                 static_cast<std::int32_t>(push.commentcount()));
      });
    }
    case 44: {
      const auto& push = envelope.mycastchanged();
      return onMain([&push] {
        SignalSocMyCastChanged::defaultInstance().emit(push.newrecordingid(),
                                                       static_cast<std::int32_t>(push.recordingcount()));
      });
    }
    case 46: {
      const bool ok = resultOf(envelope.reportrecordingack()) == 0;
      return onMain([this, ok] {
        if (reportToast_) reportToast_(ok, ok ? "举报成功，谢谢支持" : "举报失改，请重试");
      });
    }
    case 48:
      return onMain([&envelope] {
        SignalSocSingerPhotoAck::defaultInstance().emit(envelope.context(), envelope.singerphotoack());
      });
    case 50: {
      const auto& ack = envelope.fanslistack();
      const IdList fans = idsOf(ack.fanslist());
      files_->saveFansList(static_cast<std::int32_t>(ack.uid()), fans);
      return onMain([&] {
        SignalSocFansListAck::defaultInstance().emit(static_cast<std::int32_t>(ack.uid()),
                                                     static_cast<std::int32_t>(ack.offset()), fans);
      });
    }
    default:
      return;  // requests and unknown kinds
  }
}

void SocReceivedPakHandler::idListAck(const pb::ZSoc& envelope) {
  const std::int32_t uri = envelope.uri();
  IdList page;
  std::uint32_t offset = 0;
  std::optional<IdList> cached;
  std::int32_t owner = 0;
  if (uri == 2) {
    page = idsOf(envelope.recordingrecentlistack().recordinglist());
    offset = envelope.recordingrecentlistack().offset();
    cached = files_->getLatestIdList();
  } else if (uri == 4) {
    page = idsOf(envelope.recordinghotlistack().recordinglist());
    offset = envelope.recordinghotlistack().offset();
    cached = files_->getHotestIdList();
  } else {
    const auto& ack = envelope.recordingquerybyownerack();
    page = idsOf(ack.recordinglist());
    offset = ack.offset();
    owner = static_cast<std::int32_t>(ack.owneruid());
    cached = files_->getPublishedIdList(owner);
  }
  const IdList stored = offset != 0 ? appendList(page, cached, 10) : page;
  if (uri == 2) {
    files_->saveLatestIdList(stored);
    onMain([] { SignalSocRecordingRecentListAck::defaultInstance().emit(); });
  } else if (uri == 4) {
    files_->saveHotestIdList(stored);
    onMain([] { SignalSocRecordingHotListAck::defaultInstance().emit(); });
  } else {
    files_->savePublishedList(owner, stored);
    onMain([] { SignalSocRecordingQueryByOwnerAck::defaultInstance().emit(); });
  }
}

void SocReceivedPakHandler::recordingFollowListAck(const pb::ZSoc& envelope) {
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
  files_->saveSubscriberRecordingList(me, ack.offset() == 0 ? page : appendList(page, cached, 10));
  onMain([] { SignalSocRecordingFollowListAck::defaultInstance().emit(); });
}

void SocReceivedPakHandler::counterAck(const pb::ZSoc& envelope) {
  std::int32_t uid = 0;
  std::int32_t count = 0;
  std::int32_t PersonProfile::*counter = nullptr;
  switch (envelope.uri()) {
    case 14:
      uid = static_cast<std::int32_t>(envelope.recordingcountbystarack().staruid());
      count = static_cast<std::int32_t>(envelope.recordingcountbystarack().totalcount());
      counter = &PersonProfile::performCount;
      break;
    case 16:
      uid = static_cast<std::int32_t>(envelope.recordingcountbypublisherack().publisheruid());
      count = static_cast<std::int32_t>(envelope.recordingcountbypublisherack().totalcount());
      counter = &PersonProfile::publishCount;
      break;
    case 40:
      uid = static_cast<std::int32_t>(envelope.fanscountack().uid());
      count = static_cast<std::int32_t>(envelope.fanscountack().fanscount());
      counter = &PersonProfile::fansCount;
      break;
    case 54:
      uid = static_cast<std::int32_t>(envelope.recordingcountbyownerack().owneruid());
      count = static_cast<std::int32_t>(envelope.recordingcountbyownerack().totalcount());
      counter = &PersonProfile::myRecordsCount;
      break;
    default:
      uid = static_cast<std::int32_t>(envelope.followcountack().uid());
      count = static_cast<std::int32_t>(envelope.followcountack().followcount());
      counter = &PersonProfile::followCount;
      break;
  }
  files_->updatePersonProfile(uid, [counter, count](PersonProfile& p) { p.*counter = count; });
  const std::int32_t uri = envelope.uri();
  onMain([uri, uid, count] {
    switch (uri) {
      case 14:
        return SignalSocRecordingCountByStarAck::defaultInstance().emit(uid, count);
      case 16:
        return SignalSocRecordingCountByPublisherAck::defaultInstance().emit(uid, count);
      case 40:
        return SignalSocFansCountAck::defaultInstance().emit(uid, count);
      case 54:
        return SignalSocRecordingCountByUser::defaultInstance().emit(uid, count);
      default:
        return SignalSocFollowCountByUser::defaultInstance().emit(uid, count);
    }
  });
}

void SocReceivedPakHandler::recordingDetailAck(const pb::ZSoc& envelope) {
  for (const auto& detail : envelope.recordingdetailack().recordinglist()) {
    RecordingInfoCoder coder(detail.info());
    coder.commentCount = detail.commentcount();
    files_->saveRecordingInfo(detail.info().recordingid(), coder);
    Utils::logf(LogModule::kService, LogLevel::kInfo, "Recording Detail Received From Server title:{} publisherUid:{}",
                coder.title.value_or(""), coder.publisherUid);
    if (!detail.topcommentlist().empty()) saveDetailComment(detail.topcommentlist(), detail.info().recordingid());
  }
  onMain([&envelope] { SignalSocRecordingDetailAck::defaultInstance().emit(envelope.context()); });
}

void SocReceivedPakHandler::recordingTopCommentAck(const pb::ZSoc& envelope) {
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
  onMain([&] { SignalSocRecordingTopCommentAck::defaultInstance().emit(envelope.context(), handled); });
}

void SocReceivedPakHandler::commentByUidAck(const pb::ZSoc& envelope) {
  const auto& ack = envelope.commentbyuidack();
  std::vector<FriendCommentCoder> fresh;
  for (const auto& item : ack.itemlist()) {
    fresh.emplace_back(static_cast<std::int32_t>(item.uid()), static_cast<std::int64_t>(item.commentid()));
    Utils::consoleLog(fmt::format("Friend Comment recordingId:{} id:{} uid:{}", ack.recordingid(), item.commentid(),
                                  static_cast<std::int32_t>(item.uid())));
  }
  if (!isFriendCommentDataChanged(files_->getCommentedFriendListForRecording(ack.recordingid()), fresh)) return;
  files_->saveCommentedFriendList(fresh, ack.recordingid());
  onMain([&] { SignalSocCommentByUidAck::defaultInstance().emit(ack.recordingid(), fresh); });
}

void SocReceivedPakHandler::commentDetailByIDAck(const pb::ZSoc& envelope) {
  const std::string& context = envelope.context();
  std::uint64_t rid = 0;
  const auto parsed = std::from_chars(context.data(), context.data() + context.size(), rid);
  if (parsed.ec != std::errc() || parsed.ptr != context.data() + context.size()) return;
  const auto& comments = envelope.commentdetailbyidack().commentlist();
  if (comments.empty()) return;
  const pb::CommentDetail& detail = comments.Get(0);
  auto updated = files_->updateCommentInfoDict(rid, [&detail](CommentInfoDictCoder& dict) {
    if (!dict.commentInfoDict) dict.commentInfoDict.emplace();
    CommentInfoCoder& comment = (*dict.commentInfoDict)[fmt::format("{}", detail.commentid())];
    comment.commentId = static_cast<std::int64_t>(detail.commentid());
    comment.content = detail.content();
    comment.creater_uid = static_cast<std::int32_t>(detail.authoruid());
    comment.refer_count = static_cast<std::int32_t>(detail.refercount());
    comment.create_time = static_cast<std::int32_t>(detail.authortime());
  });
  if (!updated) return;
  onMain([&] { SignalSocCommentDetailByIDAck::defaultInstance().emit(rid, *updated); });
}

void SocReceivedPakHandler::followChangeAck(const pb::ZSoc& envelope) {
  const bool follow = envelope.uri() == 36;
  const bool ok = follow ? resultOf(envelope.followaddack()) == 0 : resultOf(envelope.followremoveack()) == 0;
  const auto peer =
      static_cast<std::int32_t>(follow ? envelope.followaddack().peer() : envelope.followremoveack().peer());
  onMain([this, follow, ok, peer] {
    if (ok) {
      if (auto biz = biz_.lock()) {
        biz->changeFollowList(peer, follow);
        biz->querySubscribeListDetail(0, 20, 10, true);
      }
    }
    if (follow)
      SignalSocFollowAddAck::defaultInstance().emit(ok, peer);
    else
      SignalSocFollowRemoveAck::defaultInstance().emit(ok, peer);
  });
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
