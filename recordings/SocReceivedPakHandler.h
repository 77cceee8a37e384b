#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "protocol/recordings/RecordingsSocial.pb.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/SocRecords.h"

namespace zorva {

// Turns each received recordings envelope (answers and pushes) into cache updates through
// FileService and then one result signal, emitted on the main thread while the calling queue
// waits. Kinds that are not answers or pushes are dropped. Runs on the messaging core's queue
// worker, one envelope at a time; in tests it may run on the main thread itself.
//
// A `result` that is absent or outside its set reads as -1 here: never success.
class SocReceivedPakHandler : public SocPackHandler {
 public:
  using IdList = std::vector<std::uint64_t>;
  // Shows the report answer to the user: the text as a good toast when the report was taken (ok),
  // else as a warning.
  using ReportToast = std::function<void(bool ok, const std::string& text)>;

  SocReceivedPakHandler(std::weak_ptr<SocBiz> biz, std::shared_ptr<FileService> files, RunLoop& mainLoop,
                        ReportToast reportToast = {});

  // Hands the envelope to the handler of its kind; a kind that is not an answer or a push (an
  // absent one, the requests, anything unknown) is dropped.
  void processPack(const pb::ZSoc& envelope) override;

  // ---- one handler per answer or push kind, named after it
  // Each reads its message from the envelope, does its cache work on the calling queue and then runs
  // its post step on the main thread, waiting for it: the post step (post + the kind's name) emits
  // the kind's signal. Each answers 0, except that commentDetailByIDAck answers -1 when the answer
  // holds no comment.
  int recordingRecentListAck(const pb::ZSoc& envelope);
  int recordingHotListAck(const pb::ZSoc& envelope);
  int recordingFollowListAck(const pb::ZSoc& envelope);
  int recordingPublishAck(const pb::ZSoc& envelope);
  int recordingQueryByStarAck(const pb::ZSoc& envelope);
  int recordingQueryByPublisherAck(const pb::ZSoc& envelope);
  int recordingCountByStarAck(const pb::ZSoc& envelope);
  int recordingCountByPublisherAck(const pb::ZSoc& envelope);
  int recordingDetailAck(const pb::ZSoc& envelope);
  int recordingTopCommentAck(const pb::ZSoc& envelope);
  int commentListWithDetailAck(const pb::ZSoc& envelope);
  int commentByUidAck(const pb::ZSoc& envelope);
  int commentDetailByIDAck(const pb::ZSoc& envelope);
  int commentCreateAck(const pb::ZSoc& envelope);
  int commentReferCreateAck(const pb::ZSoc& envelope);
  int tagListAck(const pb::ZSoc& envelope);
  int followListAck(const pb::ZSoc& envelope);
  int followAddAck(const pb::ZSoc& envelope);
  int followRemoveAck(const pb::ZSoc& envelope);
  int fansCountAck(const pb::ZSoc& envelope);
  int micqueueStatusAck(const pb::ZSoc& envelope);
  int myPublishCommentChanged(const pb::ZSoc& envelope);
  int myCastChanged(const pb::ZSoc& envelope);
  int reportRecordingAck(const pb::ZSoc& envelope);
  int singerPhotoAck(const pb::ZSoc& envelope);
  int fansListAck(const pb::ZSoc& envelope);
  int recordingQueryByOwnerAck(const pb::ZSoc& envelope);
  int recordingCountByOwnerAck(const pb::ZSoc& envelope);
  int followCountAck(const pb::ZSoc& envelope);

  // ---- list and comment routines
  // The page behind the cached list; a page that overlaps the last `window` cached ids replaces the
  // cached ids from its first id on.
  static IdList appendList(const IdList& page, const std::optional<IdList>& cached, std::size_t window);
  // A check of the merge by hand: merges a few fixed pages behind a fixed cached list, writes each
  // result to the console as "result array=(...)" and answers the results in that order.
  static std::vector<IdList> testMergeListFunc();
  static bool isServerListUpdated(const std::optional<IdList>& cached, const IdList& page);
  static bool isArrayIdenticalyFromStart(const IdList& a, const IdList& b);
  static bool isFriendCommentDataChanged(const std::optional<std::vector<FriendCommentCoder>>& cached,
                                         const std::vector<FriendCommentCoder>& fresh);

  struct DetailComments {
    std::uint64_t recordingId = 0;
    IdList commentIds;
    CommentInfoDictCoder page;
  };
  DetailComments saveDetailComment(const google::protobuf::RepeatedPtrField<pb::CommentDetail>& comments,
                                   std::uint64_t recordingId);

 private:
  // Runs a handler's post step on the main thread and waits for it; answers the handler's 0.
  int handOver(const std::function<void()>& postStep);
  std::int32_t myUid() const;
  // A page of ids at `offset`: the first page replaces the cached list, a later one is merged behind it.
  static IdList pageOnto(const IdList& page, std::uint32_t offset, const std::optional<IdList>& cached);
  // Sets one counter of the uid's profile (a new profile when none is cached) and stores it.
  void saveCounter(std::uint32_t uid, std::int32_t PersonProfile::*counter, std::uint32_t count);

  // ---- the post steps, on the main thread: each emits its kind's signal
  void postRecordingRecentListAck(const pb::RecordingRecentListAck& ack);
  void postRecordingHotListAck(const pb::RecordingHotListAck& ack);
  void postRecordingFollowListAck(const pb::RecordingFollowListAck& ack);
  void postRecordingPublishAck(const pb::RecordingPublishAck& ack);
  void postRecordingQueryByStarAck(const pb::RecordingQueryByStarAck& ack);
  void postRecordingQueryByPublisherAck(const pb::RecordingQueryByPublisherAck& ack);
  void postRecordingCountByStarAck(const pb::RecordingCountByStarAck& ack);
  void postRecordingCountByPublisherAck(const pb::RecordingCountByPublisherAck& ack);
  void postRecordingDetailAck(const std::string& requestId);
  void postRecordingTopCommentAck(const std::string& requestId, const IdList& recordingIds);
  void postCommentListWithDetailAck(const DetailComments& saved);
  void postCommentByUidAck(std::uint64_t recordingId, const std::vector<FriendCommentCoder>& friends);
  void postCommentDetailByIDAck(std::uint64_t recordingId, const CommentInfoDictCoder& comments);
  void postCommentCreateAck(const pb::CommentCreateAck& ack);
  void postCommentReferCreateAck(const pb::CommentReferCreateAck& ack);
  void postTagListAck(const pb::TagListAck& ack);
  void postFollowListAck(const pb::FollowListAck& ack);
  void postFollowAddAck(const pb::FollowAddAck& ack);
  void postFollowRemoveAck(const pb::FollowRemoveAck& ack);
  // The follow list in memory and the subscribed recordings after a follow change the service took.
  void followChanged(std::int32_t peer, bool follow);
  void postFansCountAck(const pb::FansCountAck& ack);
  void postMicqueueStatusAck(const pb::MicqueueStatusAck& ack);
  void postMyPublishCommentChanged(const pb::MyPublishCommentChanged& push);
  void postMyCastChanged(const pb::MyCastChanged& push);
  void postReportRecordingAck(const pb::ReportRecordingAck& ack);
  void postSingerPhotoAck(const pb::ZSoc& envelope);
  void postFansListAck(const pb::FansListAck& ack);
  void postRecordingQueryByOwnerAck(const pb::RecordingQueryByOwnerAck& ack);
  void postRecordingCountByOwnerAck(const pb::RecordingCountByOwnerAck& ack);
  void postFollowCountAck(const pb::FollowCountAck& ack);

  std::weak_ptr<SocBiz> biz_;
  std::shared_ptr<FileService> files_;
  RunLoop& mainLoop_;
  ReportToast reportToast_;
};

}  // namespace zorva
