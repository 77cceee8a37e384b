#include "channel/directory/ChCustomRequest.h"

#include <fmt/format.h>

#include "channel/directory/DirectoryJson.h"
#include "foundation/logging/Log.h"
#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "store/channel/ChannelDirectory.h"

namespace zorva::channel {

std::shared_ptr<ChCustomRequest> ChCustomRequest::initWithDelegate(std::weak_ptr<ChCustomRequestDelegate> delegate,
                                                                   std::string url) {
  return std::make_shared<ChCustomRequest>(std::move(delegate), std::move(url));
}

ChCustomRequest::ChCustomRequest(std::weak_ptr<ChCustomRequestDelegate> delegate, std::string url)
    : delegate_(std::move(delegate)), url_(std::move(url)) {}

HttpRequest ChCustomRequest::makeRequest(const std::string& url) {
  HttpRequest request;
  request.url = url;
  request.timeout = kTimeout;
  request.acceptCompressed = true;
  request.maxResponseBytes = kMaxBodyBytes;
  request.headers.emplace_back("Cache-Control", "no-cache");
  return request;
}

std::pair<ChCustomAnswer, std::optional<std::string>> ChCustomRequest::readAnswer(const HttpResponse& response) {
  ChCustomAnswer answer;
  answer.status = response.status;
  if (auto stamp = response.header("Last-Modified"); !stamp.empty()) answer.lastM = std::move(stamp);
  std::optional<std::string> error;
  if (response.status == 0) {
    error = response.error.empty() ? std::string("no answer") : response.error;
  } else if (response.status != 200) {
    // An error answer is no list: its body (an error page, or JSON such as "[]") read as the
    // category's channels would replace the stored list with nothing or with garbage.
    error = fmt::format("HTTP {}", response.status);
  } else {
    answer.real = parseJsonBody(response.body, &answer.refused);
  }
  return {std::move(answer), std::move(error)};
}

void ChCustomRequest::sendRequest(OperationQueue& queue, RunLoop& deliverOn) {
  Utils::logf(LogModule::kService, LogLevel::kInfo, "NSURLConnection created in ChCustomRequest url = |{}|", url_);
  HttpClient::sendAsync(makeRequest(url_), queue, deliverOn, [self = shared_from_this()](HttpResponse response) {
    auto [answer, error] = readAnswer(response);
    if (auto delegate = self->delegate_.lock()) delegate->customCallBack(answer, error, self->url_);
  });
}

std::vector<DBTChannel> storeDirectoryChannels(ChannelDirectory& directory, const std::vector<DirectoryChannel>& channels) {
  std::vector<DBTChannel> records;
  records.reserve(channels.size());
  for (const auto& channel : channels) {
    DBTChannel record = directory.GetChannel(channel.sid).value_or(DBTChannel{});
    record.sid = channel.sid;
    record.asid = channel.asid;
    record.title = channel.nick;
    if (channel.logoUrl) record.logoUrl = *channel.logoUrl;
    record.count = channel.users;
    directory.AddChannel(record);
    records.push_back(std::move(record));
  }
  return records;
}

FetchRecommendChannelList::FetchRecommendChannelList(std::string host, std::function<ChannelDirectory*()> directory)
    : host_(std::move(host)), directory_(std::move(directory)) {}

std::optional<std::vector<DBTChannel>> FetchRecommendChannelList::ParseChannelJason(const std::string& body,
                                                                                    std::string* error) {
  std::string unread;
  auto json = parseJsonBody(body, &unread);
  if (!json) {
    if (error) *error = unread;
    return std::nullopt;
  }
  Value info = Value::object();
  info["1"] = std::move(*json);
  return doParseChannelInfo(info, error);
}

std::optional<std::vector<DBTChannel>> FetchRecommendChannelList::doParseChannelInfo(const Value& info,
                                                                                     std::string* error) {
  // Only a non-empty list of channels is a list.
  const Value* channels = info.is_object() && !info.empty() ? &info.begin().value() : nullptr;
  if (!channels || !channels->is_array() || channels->empty()) {
    if (error) *error = "the answer is not a list of channels";
    return std::nullopt;
  }
  const auto parse = parseDirectoryChannels(*channels);
  if (!parse.ok()) {
    if (error) *error = parse.error;
    return std::nullopt;
  }
  auto* directory = directory_ ? directory_() : nullptr;
  if (!directory) {
    if (error) *error = "no channel directory";
    return std::nullopt;
  }
  auto records = storeDirectoryChannels(*directory, parse.channels);
  directory->saveContext();
  return records;
}

void FetchRecommendChannelList::FetchRecommendSongList(Delegate delegate, OperationQueue& queue, RunLoop& deliverOn) {
  Utils::log(LogModule::kService, LogLevel::kInfo, "NSURLConnection called by FetchRecommendSongList");
  fetch(kSongPath, &FetchRecommendChannelList::generation_, std::move(delegate), queue, deliverOn);
}

void FetchRecommendChannelList::FetchRecommendAmusementList(Delegate delegate, OperationQueue& queue,
                                                            RunLoop& deliverOn) {
  Utils::log(LogModule::kService, LogLevel::kInfo, "NSURLConnection called by FetchRecommendAmusementList");
  fetch(kAmusementPath, &FetchRecommendChannelList::amusementGeneration_, std::move(delegate), queue, deliverOn);
}

void FetchRecommendChannelList::fetch(const char* path, std::uint64_t FetchRecommendChannelList::*generation,
                                      Delegate delegate, OperationQueue& queue, RunLoop& deliverOn) {
  HttpRequest request;
  request.url = host_ + path;
  request.maxResponseBytes = ChCustomRequest::kMaxBodyBytes;
  const auto mine = ++(this->*generation);
  std::weak_ptr<FetchRecommendChannelList> weak = shared_from_this();
  HttpClient::sendAsync(std::move(request), queue, deliverOn,
                        [weak, generation, mine, delegate = std::move(delegate)](HttpResponse response) {
                          auto self = weak.lock();
                          // A newer call replaced this transfer.
                          if (!self || mine != (*self).*generation) return;
                          if (response.status != 200) {
                            Utils::logf(LogModule::kService, LogLevel::kInfo, "recommended channels: no list ({})",
                                        response.status == 0 ? response.error : fmt::format("HTTP {}", response.status));
                            return;
                          }
                          std::string error;
                          auto records = self->ParseChannelJason(response.body, &error);
                          if (!records) {
                            Utils::logf(LogModule::kService, LogLevel::kError, "recommended channels refused: {}", error);
                          }
                          if (delegate) delegate(std::move(records));
                        });
}

}  // namespace zorva::channel
