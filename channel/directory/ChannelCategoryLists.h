#pragma once
// The five channel categories of the grid: each category's channels in the service's order with
// their online counts, fetched from the directory host as JSON, kept in the user defaults with the
// answer's Last-Modified stamp and asked for again only when the host says the list changed
// (a conditional GET on a worker before the transfer). Failures are retried at most three times
// per category until a list arrives; every channel also goes into the channel directory store.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "channel/directory/ChCustomRequest.h"
#include "platform/OperationQueue.h"
#include "platform/Value.h"

namespace zorva {
class ChannelDirectory;
class MUser;
class RunLoop;
}  // namespace zorva

namespace zorva::channel {

class ChannelCategoryLists : public ChCustomRequestDelegate, public std::enable_shared_from_this<ChannelCategoryLists> {
 public:
  static constexpr int kCategories = 5;
  static constexpr int kMaxRetries = 3;
  static constexpr const char* kVersion = "1.3";
  static constexpr const char* kVersionKey = "macro_nineGridVersion";
  static constexpr const char* kRefreshMarker = "needRefreshCountInNineGrid";
  static constexpr const char* kPath = "/commend_channel/recommendcell.php?cid=";

  // One category's fetch as it ended.
  struct Outcome {
    int cid = 0;
    bool unchanged = false;    // the host said the stored list is current
    std::size_t channels = 0;  // channels stored by this answer
    std::string error;         // why nothing was stored
  };

  struct Parts {
    std::string host;  // "http://host:port", no trailing slash
    RunLoop* mainLoop = nullptr;
    std::shared_ptr<MUser> user;
    std::function<ChannelDirectory*()> directory;
    // The stored lists changed (the list page redraws).
    std::function<void()> listsChanged;
    std::function<void(const Outcome&)> outcome;
    // The conditional check; MUser::needRefetchURL by default (runs on a worker).
    std::function<bool(const std::string& url, const std::string& stamp)> needRefetch;
  };

  explicit ChannelCategoryLists(Parts parts);
  ~ChannelCategoryLists() override;

  // View index (0..4) ↔ the service's category id.
  static int actualIndex(int viewIndex);
  static int viewIndex(int cid);
  std::string categoryUrl(int cid) const;

  void send9All();
  void send9Request(int viewIndex);
  // The conditional check of one category, on a worker (send9Request starts it with the stored
  // stamp, "" without one): asks needRefetch, then has the main loop take the answer, where a list
  // to fetch goes to send9RequestDo and an unchanged one is reported as such.
  void backthread9requst(const std::string& url, const std::string& oldString);
  void resend9Request(const std::string& url);
  // The stored channel ids of a view index in the service's order (numbers or strings as answered).
  std::optional<Value> getCategoryAryOfIndex(int viewIndex) const;
  // The sum of the stored online counts of a view index's channels.
  std::int64_t onlineCountOfIndex(int viewIndex) const;
  void customCallBack(const ChCustomAnswer& answer, const std::optional<std::string>& error,
                      const std::string& url) override;

  // No check or transfer in flight.
  bool idle() const { return checking_.empty() && nineReqDic_.empty(); }
  std::size_t retriesOf(const std::string& url) const;
  // The workers the transfers run on.
  OperationQueue& work() { return work_; }

  // An online count from the service: kept on disk for channels a list shows (the guild list or
  // the lists of cids 3, 7 and 8).
  static void setChannelOnlineCount(MUser& user, ChannelDirectory* directory, std::int32_t sid, std::int32_t count);
  // Drops the stored lists when their version differs or they are damaged.
  static void cleanDataWhenVersionIsNotEqual(MUser& user, const std::string& host);

 private:
  void checked(const std::string& url, bool refetch);
  void send9RequestDo(const std::string& url);
  void finish(Outcome outcome);

  Parts parts_;
  std::map<std::string, int> cidOfUrl_;
  std::map<std::string, std::shared_ptr<ChCustomRequest>> nineReqDic_;
  std::set<std::string> checking_;
  std::map<std::string, std::size_t> resendCount_;
  std::set<std::string> errorShown_;
  OperationQueue work_{2, "ChannelLists"};
};

}  // namespace zorva::channel
