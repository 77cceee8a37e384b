#pragma once
// The directory's HTTP GETs: one category list (ChCustomRequest, conditional on the stored
// Last-Modified stamp by the caller) and the recommended channels (FetchRecommendChannelList).
// Both send on a worker and answer on the main run loop; compressed bodies (gzip, deflate) come
// back inflated.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/directory/DirectoryJson.h"
#include "platform/HttpClient.h"
#include "platform/Value.h"
#include "store/channel/ChannelRecords.h"

namespace zorva {
class ChannelDirectory;
class OperationQueue;
class RunLoop;
}  // namespace zorva

namespace zorva::channel {

// What one category request brought: the body's JSON ("real", none when the body did not parse or
// no answer came) and the answer's Last-Modified header ("lastM").
struct ChCustomAnswer {
  std::optional<Value> real;
  std::optional<std::string> lastM;
  int status = 0;
  std::string refused;  // why a body that came was not read (not JSON, too long, too deep)
};

class ChCustomRequestDelegate {
 public:
  virtual ~ChCustomRequestDelegate() = default;
  // Called once per request on the main loop; error is set when the transfer failed.
  virtual void customCallBack(const ChCustomAnswer& answer, const std::optional<std::string>& error,
                              const std::string& url) = 0;
};

class ChCustomRequest : public std::enable_shared_from_this<ChCustomRequest> {
 public:
  static constexpr std::chrono::seconds kTimeout{30};
  static constexpr std::size_t kMaxBodyBytes = kMaxAnswerBytes;

  // The request of a category list for the delegate (not retained).
  static std::shared_ptr<ChCustomRequest> initWithDelegate(std::weak_ptr<ChCustomRequestDelegate> delegate, std::string url);
  ChCustomRequest(std::weak_ptr<ChCustomRequestDelegate> delegate, std::string url);
  void setNewDelegate(std::weak_ptr<ChCustomRequestDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::string& url() const { return url_; }
  // The GET as it goes out: no cache, 30 s, gzip and deflate accepted.
  static HttpRequest makeRequest(const std::string& url);
  void sendRequest(OperationQueue& queue, RunLoop& deliverOn);
  // Turns an answer into the callback's arguments.
  static std::pair<ChCustomAnswer, std::optional<std::string>> readAnswer(const HttpResponse& response);

 private:
  std::weak_ptr<ChCustomRequestDelegate> delegate_;
  std::string url_;
};

// Writes checked channels into the channel directory (a stored record keeps its logo when the
// answer's is null) and answers the records in the answer's order.
std::vector<DBTChannel> storeDirectoryChannels(ChannelDirectory& directory, const std::vector<DirectoryChannel>& channels);

// The recommended channels ("/recommendcell1" on the directory host) and the second list
// ("/recommendcell2"): a non-empty JSON list of channel objects, stored in the directory and handed
// on as records; anything else hands on none. A failed transfer is only logged. A newer call for a
// list replaces the one under way for that list.
class FetchRecommendChannelList : public std::enable_shared_from_this<FetchRecommendChannelList> {
 public:
  using Delegate = std::function<void(std::optional<std::vector<DBTChannel>>)>;
  static constexpr const char* kSongPath = "/recommendcell1";
  static constexpr const char* kAmusementPath = "/recommendcell2";

  FetchRecommendChannelList(std::string host, std::function<ChannelDirectory*()> directory);
  void FetchRecommendSongList(Delegate delegate, OperationQueue& queue, RunLoop& deliverOn);
  void FetchRecommendAmusementList(Delegate delegate, OperationQueue& queue, RunLoop& deliverOn);
  // The records of a body, or none (not JSON, not a non-empty list, a malformed channel): the parsed
  // value goes to doParseChannelInfo as the only value of a dictionary, under "1".
  std::optional<std::vector<DBTChannel>> ParseChannelJason(const std::string& body, std::string* error = nullptr);
  // The channels of the dictionary's first value, written into the directory (a stored record keeps
  // its logo when the answer's is null), in the list's order; none for a dictionary without values,
  // a first value that is not a non-empty list, or a malformed channel (then nothing is stored).
  std::optional<std::vector<DBTChannel>> doParseChannelInfo(const Value& info, std::string* error = nullptr);

 private:
  void fetch(const char* path, std::uint64_t FetchRecommendChannelList::*generation, Delegate delegate,
             OperationQueue& queue, RunLoop& deliverOn);
  std::string host_;
  std::function<ChannelDirectory*()> directory_;
  std::uint64_t generation_ = 0;           // of the recommended list
  std::uint64_t amusementGeneration_ = 0;  // of the second list
};

}  // namespace zorva::channel
