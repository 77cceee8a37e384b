#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/transfer/NetworkTaskDelegate.h"
#include "store/DBBaseMessage.h"

namespace zorva {

class ImBiz;
class FileMsgHandler;

// The handlers whose downloads still run. Their biz keeps them: a handler leaves once its message
// is announced, and whatever is still fetching when the biz goes goes with it (a handler holding
// itself would outlive a download the close-down cancels).
class FileMsgHandlers {
 public:
  // Holds the handler unless one for the same message is still running; returns the one that runs.
  std::shared_ptr<FileMsgHandler> holdUnlessRunning(std::shared_ptr<FileMsgHandler> handler);
  // The running handler of a message, if any.
  std::shared_ptr<FileMsgHandler> find(const DBTMessage& message) const;
  void release(const FileMsgHandler* handler);
  std::size_t size() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<FileMsgHandler>> live_;
};

// Downloads the pictures or the voice note of one incoming buddy message, then marks the message
// unread, announces it and delivers it to the listeners of its uri. The biz's FileMsgHandlers hold
// it while its downloads run. Counting and the store writes happen on the main loop.
//
// The downloads start before the incoming handlers store the message's row, so the end of the
// downloads waits for the word on that row (rowStored) rather than looking for it: a row the store
// refused announces nothing (the message was not acknowledged and comes again), and the message
// coming again while its first handler still runs is taken over by that handler, so it is
// announced once. A handler started for a row already stored (the next login's fetch) waits for
// its downloads only.
class FileMsgHandler : public NetworkTaskDelegate, public std::enable_shared_from_this<FileMsgHandler> {
 public:
  static constexpr const char* kOldVersionNotice = "收到了语音留言，请升级版本进行收听。";
  static constexpr const char* kImageAction = "kDownloadImImageNotification";

  FileMsgHandler(ImBiz& biz, DBTMessage message, std::int32_t uri);

  // Creates a handler for the message and starts its downloads (waits for the main loop); the
  // message's running handler when it has one.
  static std::shared_ptr<FileMsgHandler> start(ImBiz& biz, const DBTMessage& message, std::int32_t uri);
  // Any thread: whether the store took the message's row; its running handler hears it on the main loop.
  static void rowStored(ImBiz& biz, const DBTMessage& message, bool stored);
  // The text without the notice other clients add to voice notes for old versions.
  static std::string preprocessMessage(const std::string& text);

  void Run();
  void doRun();
  void DownloadFinished(bool success, const Value& values) override;
  void UploadFinished(bool success, const Value& values);

  int requestCount() const { return requestCount_; }
  const DBTMessage& dmsg() const { return dmsg_; }

 private:
  enum class Row { kAwaited, kStored, kRefused };
  // Announces once the downloads are done and the row is there; leaves when the row was refused.
  void settle();
  void announce();
  // Leaves the biz's live handlers (the last hold but those of a running call).
  void done();

  ImBiz& biz_;
  DBTMessage dmsg_;
  std::int32_t uri_;
  std::weak_ptr<FileMsgHandlers> keeper_;
  int requestCount_ = 0;
  std::string audioUrl_;
  // Main loop only, once started.
  Row row_ = Row::kAwaited;
  bool downloadsDone_ = false;
  bool announced_ = false;
};

}  // namespace zorva
