#include "recordings/SocRecordingRequestAgent.h"

#include <charconv>

#include <fmt/format.h>

#include "foundation/files/FileOps.h"
#include "recordings/SocSignals.h"

namespace zorva {

std::shared_ptr<SocRecordingRequestAgent> SocRecordingRequestAgent::create(std::int32_t category,
                                                                           std::chrono::seconds timeOut,
                                                                           std::weak_ptr<SocBiz> biz,
                                                                           std::shared_ptr<FileService> files,
                                                                           RunLoop& mainLoop) {
  std::shared_ptr<SocRecordingRequestAgent> agent(
      new SocRecordingRequestAgent(category, timeOut, std::move(biz), std::move(files), mainLoop));
  agent->connectSignals();
  return agent;
}

SocRecordingRequestAgent::SocRecordingRequestAgent(std::int32_t category, std::chrono::seconds timeOut,
                                                   std::weak_ptr<SocBiz> biz, std::shared_ptr<FileService> files,
                                                   RunLoop& mainLoop)
    : SocRequestAgent(timeOut, mainLoop), category_(category), biz_(std::move(biz)), files_(std::move(files)) {}

void SocRecordingRequestAgent::connectSignals() {
  auto self = shared_from_this();
  SignalSocRecordingTopCommentAck::defaultInstance().connect(self, &SocRecordingRequestAgent::topCommentAck);
  SignalSocRecordingDetailAck::defaultInstance().connect(self, &SocRecordingRequestAgent::recordingDetailAck);
  switch (category_) {
    case kHot:
      SignalSocRecordingHotListAck::defaultInstance().connect(self, &SocRecordingRequestAgent::onListAck);
      break;
    case kLatest:
      SignalSocRecordingRecentListAck::defaultInstance().connect(self, &SocRecordingRequestAgent::onListAck);
      break;
    case kSubscribe:
      SignalSocRecordingFollowListAck::defaultInstance().connect(self, &SocRecordingRequestAgent::onListAck);
      break;
    case kHis:
      SignalSocRecordingQueryByOwnerAck::defaultInstance().connect(self, &SocRecordingRequestAgent::onListAck);
      break;
    default:
      break;
  }
}

SocRecordingRequestAgent::~SocRecordingRequestAgent() {
  SignalSocRecordingTopCommentAck::defaultInstance().disconnectAll(this);
  SignalSocRecordingDetailAck::defaultInstance().disconnectAll(this);
  SignalSocRecordingHotListAck::defaultInstance().disconnectAll(this);
  SignalSocRecordingRecentListAck::defaultInstance().disconnectAll(this);
  SignalSocRecordingFollowListAck::defaultInstance().disconnectAll(this);
  SignalSocRecordingQueryByOwnerAck::defaultInstance().disconnectAll(this);
}

void SocRecordingRequestAgent::setMUid(std::int32_t uid) {
  if (uid == mUid_) return;
  mUid_ = uid;
  mCachedIdList_.reset();
  prefetchRecordingStatus_ = {};
  prefetchTopCommentsStatus_ = {};
  prefetchedCount_ = 0;
  cachedFetchPos_ = -1;
}

void SocRecordingRequestAgent::queryFrom(std::int32_t start, std::int32_t count, std::int32_t prefetchCount,
                                         bool refreshList) {
  auto biz = biz_.lock();
  // Asked of the messaging core, without a toast: a page opened while signed out on a working
  // network starts the relogin.
  if (!biz || !biz->host().isOnline(false)) {
    sendSignal(3, start);
    return;
  }
  startRequestTimer();
  // The prefetched page is known by its start alone. Taken as ready on that alone, a query from
  // the same start for more rows than were prefetched (the screen asks for the missing rows, which
  // can be more than the 10 prefetched) was reported ready at once, and the rows beyond the
  // prefetched ones were never asked for: drawn from a cache without their details. So the page
  // counts as prefetched only when the rows asked for are no more than the rows prefetched
  // (count <= prefetchedCount_); otherwise it is fetched as any page.
  const bool prefetched = !refreshList && prefetchRecordingStatus_.mRequestId == start + category_ &&
                          prefetchRecordingStatus_.mStatus == 1 && prefetchTopCommentsStatus_.mStatus == 1 &&
                          count <= prefetchedCount_;
  if (prefetched) {
    sendSignal(0, start);
  } else if (!fetchFrom(start, count, fetchRecordingStatus_, fetchTopCommentsStatus_, refreshList, true)) {
    if (cachedFetchPos_ == -1)
      sendSignal(1, 0);
    else
      cachedPrefetchCount_ = prefetchCount;
    return;
  }
  prefetchedCount_ = prefetchCount;
  if (!fetchFrom(start + count, prefetchCount, prefetchRecordingStatus_, prefetchTopCommentsStatus_, false, false))
    prefetchRecordingStatus_.mRequestId = 0;
}

bool SocRecordingRequestAgent::fetchFrom(std::int32_t start, std::int32_t count, RequestStatus& details,
                                         RequestStatus& comments, bool forceRefresh, bool mayDownload) {
  details.mRequestId = start + category_;
  comments.mRequestId = start + category_;
  auto ids = getRecordingListFrom(start, count, forceRefresh, mayDownload);
  if (!ids) {
    details.mStatus = 2;
    return false;
  }
  std::vector<std::uint64_t> topComments;
  std::vector<std::uint64_t> missingDetails;
  for (std::uint64_t id : *ids) (files_->isRecordingExists(id) ? topComments : missingDetails).push_back(id);
  auto biz = biz_.lock();
  if (topComments.empty()) {
    comments.mStatus = 1;
  } else {
    Utils::consoleLog(fmt::format("query top comment, request id={}", start + category_));
    if (biz) biz->queryTopComment(topComments, kHotCommentCount, start + category_);
    comments.mStatus = 2;
  }
  if (missingDetails.empty()) {
    details.mStatus = 1;
  } else {
    if (biz) biz->queryRecordingDetail(missingDetails, kHotCommentCount, start + category_);
    details.mStatus = 2;
  }
  return true;
}

std::optional<std::vector<std::uint64_t>> SocRecordingRequestAgent::cachedList() const {
  switch (category_) {
    case kHot:
      return files_->getHotestIdList();
    case kLatest:
      return files_->getLatestIdList();
    case kSubscribe: {
      auto biz = biz_.lock();
      return files_->getSubscriberRecordingList(biz ? biz->host().myUid() : 0);
    }
    case kHis:
      return files_->getPublishedIdList(mUid_);
    default:
      return std::nullopt;
  }
}

void SocRecordingRequestAgent::askForList(std::int32_t from, std::int32_t count) {
  auto biz = biz_.lock();
  if (!biz) return;
  switch (category_) {
    case kHot:
      return biz->queryHotListFrom(from, count);
    case kLatest:
      return biz->queryRecentListFrom(from, count);
    case kSubscribe:
      return biz->queryRecentActionByFollowListFrom(from, count);
    case kHis:
      return biz->queryRecordingListByOwner(mUid_, from, count);
    default:
      return;
  }
}

std::optional<std::vector<std::uint64_t>> SocRecordingRequestAgent::getRecordingListFrom(std::int32_t start,
                                                                                        std::int32_t count,
                                                                                        bool forceRefresh,
                                                                                        bool mayDownload) {
  if (!mCachedIdList_ || forceRefresh) {
    mCachedIdList_ = cachedList();
    if ((!mCachedIdList_ || forceRefresh) && mayDownload) {
      if (category_ == kHis)
        askForList(start, count);
      else
        askForList(0, kListChunk);
      mCachedIdList_.reset();
    }
  }
  if (mCachedIdList_) {
    const auto length = static_cast<std::int64_t>(mCachedIdList_->size());
    if (start >= 0 && start < length) {
      const auto end = std::min<std::int64_t>(length, static_cast<std::int64_t>(start) + std::max(count, 0));
      return std::vector<std::uint64_t>(mCachedIdList_->begin() + start, mCachedIdList_->begin() + end);
    }
    if (mayDownload) askForList(static_cast<std::int32_t>(length), kListChunk);
  }
  if (mayDownload) {
    cachedFetchPos_ = start;
    cachedFetchCount_ = count;
  }
  return std::nullopt;
}

void SocRecordingRequestAgent::onListAck() {
  if (cachedFetchPos_ == -1) return;
  mCachedIdList_ = cachedList();
  const std::int64_t length = mCachedIdList_ ? static_cast<std::int64_t>(mCachedIdList_->size()) : 0;
  if (cachedFetchPos_ < length) {
    const std::int32_t start = cachedFetchPos_;
    cachedFetchPos_ = -1;
    queryFrom(start, cachedFetchCount_, cachedPrefetchCount_, false);
    return;
  }
  sendSignal(4, 0);
}

std::optional<std::int32_t> SocRecordingRequestAgent::answerId(const std::string& context) const {
  std::int32_t value = 0;
  const auto parsed = std::from_chars(context.data(), context.data() + context.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != context.data() + context.size()) return std::nullopt;
  // Our own requests carry start plus category: an answer to another list never matches.
  if (value == 0 || value - category_ < 0) return std::nullopt;
  return value;
}

void SocRecordingRequestAgent::recordingDetailAck(const std::string& context) {
  answered(context, fetchRecordingStatus_, fetchTopCommentsStatus_, prefetchRecordingStatus_);
}

void SocRecordingRequestAgent::topCommentAck(const std::string& context, const std::vector<std::uint64_t>&) {
  Utils::consoleLog(fmt::format("requst id={},top comment request id={}", context, fetchTopCommentsStatus_.mRequestId));
  answered(context, fetchTopCommentsStatus_, fetchRecordingStatus_, prefetchTopCommentsStatus_);
}

void SocRecordingRequestAgent::answered(const std::string& context, RequestStatus& fetch, const RequestStatus& other,
                                        RequestStatus& prefetch) {
  auto id = answerId(context);
  if (!id) return;
  if (*id == fetch.mRequestId) {
    fetch.mStatus = 1;
    if (other.mStatus == 1) sendSignal(0, *id - category_);
  } else if (*id == prefetch.mRequestId) {
    prefetch.mStatus = 1;
  }
}

void SocRecordingRequestAgent::sendSignal(std::int32_t status, std::int32_t start) {
  stopTimer();
  switch (category_) {
    case kHot:
      return SignalSocHotSegNotify::defaultInstance().emit(status, start);
    case kLatest:
      return SignalSocLatestSegNotify::defaultInstance().emit(status, start);
    case kSubscribe:
      return SignalSocSubscribeListPageNotify::defaultInstance().emit(status, start);
    case kHis:
      return SignalSocHisPageNotify::defaultInstance().emit(status, start);
    default:
      return;
  }
}

void SocRecordingRequestAgent::timeOut() { sendSignal(2, 0); }

}  // namespace zorva
