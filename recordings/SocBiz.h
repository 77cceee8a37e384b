#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/Value.h"
#include "protocol/recordings/Recordings.pb.h"
#include "protocol/recordings/ZSoc.pb.h"
#include "recordings/FileService.h"
#include "service/biz/BizUpwardPorts.h"

namespace zorva {

// What the recordings request service needs of the messaging core.
class SocBizHost {
 public:
  virtual ~SocBizHost() = default;
  virtual bool loginedSuccess() const = 0;
  // Whether the user is signed in, asked of the messaging core: when not, and the network is
  // reachable, the core starts a relogin; with showAlert it also tells the user why.
  virtual bool isOnline(bool showAlert) = 0;
  virtual bool isGuest() const = 0;
  // The signed-in user's uid.
  virtual std::int32_t myUid() const = 0;
  // Sends a service envelope without the response watchdog; any thread.
  virtual void sendDataWithEncrypt(std::string payload) = 0;
  // The device's vibration (after some comment requests).
  virtual void playVibrate() = 0;
};

// A paged list loader of the request service (hot, latest, subscribed, one user's list).
class SocRecordingListLoader {
 public:
  virtual ~SocRecordingListLoader() = default;
  virtual void queryFrom(std::int32_t start, std::int32_t count, std::int32_t prefetchCount, bool refreshList) = 0;
  virtual void setMUid(std::int32_t uid) = 0;
};

// Handles each received recordings envelope (the reply dispatch).
class SocPackHandler {
 public:
  virtual ~SocPackHandler() = default;
  virtual void processPack(const pb::ZSoc& envelope) = 0;
};

// The one object through which every recordings request goes out: each query becomes one message in
// a recordings envelope, carried in a TransmitDataSend of type 1 on the service link. Nothing is
// sent while the user is not signed in; some queries are suppressed when repeated within 300 s. It
// also keeps the signed-in user's follow list and re-sends the publish request of uploaded
// recordings every 60 s until their publication is confirmed.
//
// Threads: queries come from the main thread and from the messaging core's queue worker; the
// request history and the follow list are kept under one lock. The resend timer and the paged-list
// loaders live on the main loop: the login hook, which runs on the worker, hands them its work there.
class SocBiz : public SocBizPort, public std::enable_shared_from_this<SocBiz> {
 public:
  static constexpr std::int32_t kHistoryWindowSeconds = 300;
  static constexpr auto kPublishPeriod = std::chrono::seconds(60);
  // How long a follow-list query may go unanswered before the follow test asks again.
  static constexpr auto kFollowListAnswerWait = std::chrono::seconds(10);
  // Categories of the four paged lists.
  enum ListKind { kHotList = 0, kLatestList = 1, kSubscribeList = 2, kHisList = 3 };

  // Connects to the publish answers and asks for the tag list (dropped when signed out).
  static std::shared_ptr<SocBiz> create(std::shared_ptr<SocBizHost> host, RunLoop& mainLoop,
                                        std::shared_ptr<FileService> files);
  ~SocBiz() override;
  SocBiz(const SocBiz&) = delete;
  SocBiz& operator=(const SocBiz&) = delete;

  void setListLoader(ListKind kind, std::shared_ptr<SocRecordingListLoader> loader);
  void setPackHandler(std::shared_ptr<SocPackHandler> handler) { handler_ = std::move(handler); }
  // Keeps the recording upload for as long as this service lives.
  void setUploads(std::shared_ptr<void> uploads) { uploads_ = std::move(uploads); }
  // The accounts for which writing a comment (or seconding one) vibrates the device: the two
  // accounts a person signs in with on the embedded world.
  static constexpr std::array<std::int32_t, 2> kVibrateUids{10001, 20001};
  // Replaces those accounts (tests).
  void setVibrateUids(std::vector<std::int32_t> uids) { vibrateUids_ = std::move(uids); }

  // ---- sending
  void sendRequst(const std::string& socBytes);
  // The same send; the context travels inside the envelope already, so the second text is not used.
  void sendRequst(const std::string& socBytes, const std::string& context);

  // ---- request history
  bool addRequestHistory(std::int64_t key, std::int32_t uri);
  void delRequestHistory(std::int64_t key, std::int32_t uri);
  void clearRequestHistoryForUri(std::int32_t uri);
  void clearAllRequestHistory();

  // ---- SocBizPort
  void processPack(const pb::ZSoc& envelope) override;
  void onLoginOk() override;
  void clearFollowList() override;
  void queryMicStatus(const std::vector<std::int32_t>& uids) override;

  // ---- publishing
  void publichRecording(const pb::RecordingInfo& info, std::int32_t requestId);
  void sendUnpublishedRecords();
  void doStartSendUnpublishedRecordsTimer();
  void doSendUnpublishedRecords();
  void stopPublishTimer();
  bool publishTimerRunning() const { return mPublishTimer_ != nullptr; }
  void onPublishAck(const std::int32_t& result, const std::int32_t& requestId, const pb::RecordingInfo& info);
  // An upload's end: the publish timer and its answers carry the publication, so nothing is done here.
  void uploadRecordFinished(const Value& result);

  // ---- follow list: 0 followed, 1 not followed, 2 no list known yet
  std::int32_t isUserFollowed(std::int32_t uid);
  std::optional<std::vector<std::int32_t>> mFollowList() const;
  void setMFollowList(std::optional<std::vector<std::int32_t>> list);
  // A successful follow (true) or unfollow of the peer; nothing while no list is known.
  void changeFollowList(std::int32_t peer, bool follow);

  // ---- queries
  void queryRecentListFrom(std::int32_t from, std::int32_t count);
  void queryHotListFrom(std::int32_t from, std::int32_t count);
  void queryRecentActionByFollowListFrom(std::int32_t from, std::int32_t count);
  void queryRecordingByStar(std::int32_t uid, std::int32_t from, std::int32_t count);
  void queryRecordingByPublisher(std::int32_t uid, std::int32_t from, std::int32_t count);
  void queryRecordingCountByStar(std::int32_t uid);
  void queryRecordingCountByPublisher(std::int32_t uid);
  void queryRecordingDetail(const std::vector<std::uint64_t>& ids, std::int32_t hotCommentCount, std::int32_t requestId);
  void queryTopComment(const std::vector<std::uint64_t>& ids, std::int32_t hotCommentCount, std::int32_t requestId);
  void queryCommentListWithDetail(std::uint64_t recordingId, std::int32_t from, std::int32_t count);
  void queryCommentsForRecord(std::uint64_t recordingId, const std::optional<std::vector<std::int32_t>>& uids);
  void queryCommentDetailById(std::uint64_t commentId, std::uint64_t recordingId);
  void createComment(const std::string& text, std::uint64_t recordingId);
  void createReferForComment(std::uint64_t commentId, std::uint64_t recordingId);
  void queryTagList();
  void queryFollowListForUser(std::int32_t uid, std::int32_t from, std::int32_t count);
  void addFollow(std::int32_t uid);
  void removeFollow(std::int32_t uid);
  void queryFansCount(std::int32_t uid);
  void reportBadRecording(std::uint64_t recordingId, const std::string& reason);
  // True when the query went out: nothing is sent while the service login does not hold.
  bool querySingerPhoto(const std::vector<std::int32_t>& uids, const std::string& fileName);
  void queryFansListForUser(std::int32_t uid, std::int32_t from, std::int32_t count);
  void queryRecordingListByOwner(std::int32_t uid, std::int32_t from, std::int32_t count);
  void queryRecordCountForUser(std::int32_t uid);
  void queryFollowCountForUser(std::int32_t uid);

  // ---- paged lists (forwarded to the loaders)
  void queryHotListDetail(std::int32_t start, std::int32_t count, std::int32_t prefetchCount, bool refreshList);
  void queryRecentListDetail(std::int32_t start, std::int32_t count, std::int32_t prefetchCount, bool refreshList);
  void querySubscribeListDetail(std::int32_t start, std::int32_t count, std::int32_t prefetchCount, bool refreshList);
  void queryHisListDetail(std::int32_t uid, std::int32_t start, std::int32_t count, std::int32_t prefetchCount,
                          bool refreshList);
  // Whose list the one loader of users' lists serves now (the last asked for); 0 before any. Main thread.
  std::int32_t hisListOwner() const { return hisListOwner_; }

  SocBizHost& host() const { return *host_; }
  RunLoop& mainLoop() const { return mainLoop_; }

 private:
  SocBiz(std::shared_ptr<SocBizHost> host, RunLoop& mainLoop, std::shared_ptr<FileService> files);
  // True when the request went out (the service login holds).
  bool send(std::int32_t uri, const google::protobuf::MessageLite& message,
            const std::optional<std::string>& context = std::nullopt);
  std::int32_t historyNow() const;
  void afterCommentCreated();

  std::shared_ptr<SocBizHost> host_;
  RunLoop& mainLoop_;
  std::shared_ptr<FileService> files_;
  std::shared_ptr<SocPackHandler> handler_;
  std::shared_ptr<void> uploads_;
  std::array<std::shared_ptr<SocRecordingListLoader>, 4> loaders_;
  std::int32_t hisListOwner_ = 0;  // main loop only
  std::vector<std::int32_t> vibrateUids_{kVibrateUids.begin(), kVibrateUids.end()};

  // The request history and the follow list.
  mutable std::mutex mutex_;
  std::map<std::int32_t, std::map<std::int64_t, std::int32_t>> requestHistory_;
  std::optional<std::vector<std::int32_t>> mFollowList_;
  std::optional<std::chrono::steady_clock::time_point> followListAskedAt_;

  std::shared_ptr<Timer> mPublishTimer_;  // main loop only
};

}  // namespace zorva
