#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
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

  void processPack(const pb::ZSoc& envelope) override;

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
  void onMain(std::function<void()> step);
  std::int32_t myUid() const;
  void idListAck(const pb::ZSoc& envelope);
  void recordingFollowListAck(const pb::ZSoc& envelope);
  void counterAck(const pb::ZSoc& envelope);
  void recordingDetailAck(const pb::ZSoc& envelope);
  void recordingTopCommentAck(const pb::ZSoc& envelope);
  void commentByUidAck(const pb::ZSoc& envelope);
  void commentDetailByIDAck(const pb::ZSoc& envelope);
  void followChangeAck(const pb::ZSoc& envelope);

  std::weak_ptr<SocBiz> biz_;
  std::shared_ptr<FileService> files_;
  RunLoop& mainLoop_;
  ReportToast reportToast_;
};

}  // namespace zorva
