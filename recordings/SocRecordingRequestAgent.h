#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/SocRequestAgent.h"

namespace zorva {

// Where one page's requests stand: 0 nothing asked yet, 1 answered or nothing to ask, 2 waiting.
struct RequestStatus {
  std::int32_t mStatus = 0;
  // The page it stands for (start plus the agent's category); 0 for none.
  std::int32_t mRequestId = 0;
};

// The loader of one paged recording list (hot, latest, subscribed, one user's published list). A
// page query is answered later by the category's page signal (status, start): 0 ready, 1 cannot be
// fetched, 2 time-out, 3 not signed in, 4 no more ids. It takes the ids from the cache or asks for
// more of the list, asks for the missing details and fresh top comments of the page, and prefetches
// the next page.
//
// Requests carry the start plus the agent's category as their id, so an answer is matched to the
// agent that asked and not to another list waiting at the same start. A prefetched page counts as
// ready only for as many rows as were prefetched: were a longer page taken as ready, the rows beyond
// the prefetched ones would never be fetched and would show without their details. Main thread only.
class SocRecordingRequestAgent : public SocRequestAgent,
                                 public SocRecordingListLoader,
                                 public std::enable_shared_from_this<SocRecordingRequestAgent> {
 public:
  static constexpr std::int32_t kHot = 0x10000;
  static constexpr std::int32_t kLatest = 0x20000;
  static constexpr std::int32_t kSubscribe = 0x40000;
  static constexpr std::int32_t kHis = 0x80000;
  static constexpr std::int32_t kListChunk = 50;
  static constexpr std::int32_t kHotCommentCount = 100;

  static std::shared_ptr<SocRecordingRequestAgent> create(std::int32_t category, std::chrono::seconds timeOut,
                                                          std::weak_ptr<SocBiz> biz,
                                                          std::shared_ptr<FileService> files, RunLoop& mainLoop);
  ~SocRecordingRequestAgent() override;

  void queryFrom(std::int32_t start, std::int32_t count, std::int32_t prefetchCount, bool refreshList) override;
  // Another user's list: what is held of the previous user's list (ids, pages asked and
  // prefetched) is not his.
  void setMUid(std::int32_t uid) override;

  // Slots.
  void onListAck();
  void recordingDetailAck(const std::string& context);
  void topCommentAck(const std::string& context, const std::vector<std::uint64_t>& handled);

 private:
  SocRecordingRequestAgent(std::int32_t category, std::chrono::seconds timeOut, std::weak_ptr<SocBiz> biz,
                           std::shared_ptr<FileService> files, RunLoop& mainLoop);
  void connectSignals();
  bool fetchFrom(std::int32_t start, std::int32_t count, RequestStatus& details, RequestStatus& comments,
                 bool forceRefresh, bool mayDownload);
  std::optional<std::vector<std::uint64_t>> getRecordingListFrom(std::int32_t start, std::int32_t count,
                                                                 bool forceRefresh, bool mayDownload);
  std::optional<std::vector<std::uint64_t>> cachedList() const;
  void askForList(std::int32_t from, std::int32_t count);
  std::optional<std::int32_t> answerId(const std::string& context) const;
  // An answer for the page (fetch) or the prefetch; the page is ready once the other part is too.
  void answered(const std::string& context, RequestStatus& fetch, const RequestStatus& other, RequestStatus& prefetch);
  void sendSignal(std::int32_t status, std::int32_t start);
  // No page signal within the time-out: status 2, start 0.
  void timeOut() override;

  const std::int32_t category_;
  std::weak_ptr<SocBiz> biz_;
  std::shared_ptr<FileService> files_;

  RequestStatus fetchRecordingStatus_;
  RequestStatus fetchTopCommentsStatus_;
  RequestStatus prefetchRecordingStatus_;
  RequestStatus prefetchTopCommentsStatus_;
  std::int32_t prefetchedCount_ = 0;
  std::int32_t cachedFetchPos_ = -1;
  std::int32_t cachedFetchCount_ = -1;
  std::int32_t cachedPrefetchCount_ = 0;
  std::optional<std::vector<std::uint64_t>> mCachedIdList_;
  std::int32_t mUid_ = 0;
};

}  // namespace zorva
