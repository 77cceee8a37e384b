#include "channel/directory/ChannelCategoryLists.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "channel/directory/DirectoryJson.h"
#include "foundation/logging/Log.h"
#include "platform/RunLoop.h"
#include "service/contacts/MUser.h"
#include "store/channel/ChannelDirectory.h"

namespace zorva::channel {
namespace {

constexpr int kCids[ChannelCategoryLists::kCategories] = {1, 4, 3, 7, 8};

std::string listKey(int cid) { return fmt::format("nineChannelList_{}", cid); }
std::string sortKey(int cid) { return fmt::format("nineChannelListSort_{}", cid); }
std::string dateKey(int cid) { return fmt::format("nineGetDate_{}", cid); }
std::string diskCountKey(std::int32_t sid) { return fmt::format("onLineCountInDisk_{}", sid); }

std::int64_t wholeSeconds(RunLoop* loop) {
  const auto now = loop ? loop->clock()->wallNow() : std::chrono::system_clock::now();
  return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
}

std::optional<std::int64_t> numberIn(const Value& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    // Only a double inside the 64-bit range converts (2^63 itself does not; NaN is no number).
    const double d = value.get<double>();
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  if (value.is_string()) {
    try {
      return std::stoll(value.get<std::string>());
    } catch (...) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string sidText(const Value& sid) { return sid.is_string() ? sid.get<std::string>() : sid.dump(); }

}  // namespace

ChannelCategoryLists::ChannelCategoryLists(Parts parts) : parts_(std::move(parts)) {
  if (!parts_.needRefetch) parts_.needRefetch = &MUser::needRefetchURL;
  for (const int cid : kCids) cidOfUrl_[categoryUrl(cid)] = cid;
}

ChannelCategoryLists::~ChannelCategoryLists() {
  for (auto& [url, request] : nineReqDic_) request->setNewDelegate({});
  work_.cancelAll();
  work_.waitUntilAllFinished();
}

int ChannelCategoryLists::actualIndex(int viewIndex) {
  return viewIndex >= 0 && viewIndex < kCategories ? kCids[viewIndex] : 0;
}

int ChannelCategoryLists::viewIndex(int cid) {
  for (int i = 0; i < kCategories; ++i) {
    if (kCids[i] == cid) return i;
  }
  return 0;
}

std::string ChannelCategoryLists::categoryUrl(int cid) const { return fmt::format("{}{}{}", parts_.host, kPath, cid); }

void ChannelCategoryLists::send9All() {
  const auto now = wholeSeconds(parts_.mainLoop);
  // Positions 0 to 8 are walked (send9Request ignores those above 4). A stored date in the future
  // (a clock set back) skips the position: the date is looked up under the position itself, not
  // under its category id, so the date of cid 3 holds back position 3 (cid 7), and so on.
  for (int i = 0; i <= 8; ++i) {
    if (const auto date = parts_.user->appAttr(dateKey(i))) {
      const auto stamp = numberIn(*date);
      if (stamp && *stamp > 1 && *stamp > now) continue;
    }
    send9Request(i);
  }
}

void ChannelCategoryLists::send9Request(int v) {
  if (v < 0 || v >= kCategories) return;
  const auto url = categoryUrl(actualIndex(v));
  if (nineReqDic_.count(url) || checking_.count(url)) return;
  std::string stamp;
  if (const auto stored = parts_.user->appAttr(url); stored && stored->is_string()) stamp = stored->get<std::string>();
  checking_.insert(url);
  // The worker holds no reference of its own (the lists are never let go of on a worker): the
  // destructor cancels what has not started and waits for a check under way.
  work_.add([this, url, stamp] { backthread9requst(url, stamp); });
}

void ChannelCategoryLists::backthread9requst(const std::string& url, const std::string& oldString) {
  // Only what never changes after construction is read here: the check and the main loop.
  const bool refetch = parts_.needRefetch(url, oldString);
  if (!parts_.mainLoop) return;
  std::weak_ptr<ChannelCategoryLists> weak = weak_from_this();
  parts_.mainLoop->post([weak, url, refetch] {
    if (auto self = weak.lock()) self->checked(url, refetch);
  });
}

void ChannelCategoryLists::checked(const std::string& url, bool refetch) {
  checking_.erase(url);
  if (refetch) {
    send9RequestDo(url);
    return;
  }
  Outcome outcome;
  outcome.cid = cidOfUrl_.count(url) ? cidOfUrl_.at(url) : 0;
  outcome.unchanged = true;
  if (const auto ary = getCategoryAryOfIndex(viewIndex(outcome.cid)); ary && ary->is_array()) outcome.channels = ary->size();
  finish(std::move(outcome));
}

void ChannelCategoryLists::send9RequestDo(const std::string& url) {
  if (nineReqDic_.count(url) || !parts_.mainLoop) return;
  auto request = ChCustomRequest::initWithDelegate(weak_from_this(), url);
  nineReqDic_[url] = request;
  request->sendRequest(work_, *parts_.mainLoop);
}

void ChannelCategoryLists::customCallBack(const ChCustomAnswer& answer, const std::optional<std::string>& error,
                                          const std::string& url) {
  nineReqDic_.erase(url);
  const auto known = cidOfUrl_.find(url);
  if (known == cidOfUrl_.end()) return;
  const int cid = known->second;
  Outcome outcome;
  outcome.cid = cid;
  if (error || !answer.real) {
    Utils::logf(LogModule::kService, LogLevel::kInfo, "9宫格获取失败 Url = {}", url);
    outcome.error = error ? *error : answer.refused.empty() ? std::string("the answer is not JSON") : answer.refused;
    // A body that came but could not be read is the server's fault: said once per category and run.
    if (!error && errorShown_.insert(url).second) {
      Utils::logf(LogModule::kService, LogLevel::kError, "channel list {} unreadable: {}", cid, outcome.error);
    }
    finish(outcome);
    resend9Request(url);
    return;
  }
  auto parse = parseDirectoryChannels(*answer.real);
  if (!parse.ok()) {
    // A malformed answer stores nothing; it is said once per category and run.
    if (errorShown_.insert(url).second) {
      Utils::logf(LogModule::kService, LogLevel::kError, "channel list {} refused: {}", cid, parse.error);
    }
    outcome.error = parse.error;
    finish(outcome);
    resend9Request(url);
    return;
  }
  const bool empty = parse.channels.empty();
  // The retries are counted once a run, a list arriving or not: once they are used up, a failed
  // fetch keeps the stamp of the stored list, and the next refresh asks whether it changed.
  if (empty) Utils::logf(LogModule::kService, LogLevel::kInfo, "9宫格获取失败 count = 0   Url = {}", url);
  auto& user = *parts_.user;
  Value counts = Value::object();
  Value sorted = Value::array();
  for (const auto& channel : parse.channels) {
    user.setAttr(Value(channel.users), onlineCountKey(channel.sid));
    user.setAppAttr(Value(channel.users), diskCountKey(channel.sid));
    counts[sidText(channel.sidValue)] = channel.users;
    sorted.push_back(channel.sidValue);
  }
  if (!parse.channels.empty()) user.setAttr(Value(), kRefreshMarker);
  if (auto* directory = parts_.directory ? parts_.directory() : nullptr) {
    storeDirectoryChannels(*directory, parse.channels);
  }
  user.setAppAttr(sorted, sortKey(cid));
  user.setAppAttr(counts, listKey(cid));
  user.setAppAttr(Value(wholeSeconds(parts_.mainLoop)), dateKey(cid));
  if (answer.lastM) user.setAppAttr(Value(*answer.lastM), url);
  user.synchronize();
  if (auto* directory = parts_.directory ? parts_.directory() : nullptr) directory->saveContext();
  outcome.channels = parse.channels.size();
  if (empty) outcome.error = "an empty list";
  if (parts_.listsChanged) parts_.listsChanged();
  finish(outcome);
  if (empty) resend9Request(url);
}

void ChannelCategoryLists::finish(Outcome outcome) {
  if (parts_.outcome) parts_.outcome(outcome);
}

void ChannelCategoryLists::resend9Request(const std::string& url) {
  const auto count = ++resendCount_[url];
  if (count > static_cast<std::size_t>(kMaxRetries)) return;
  parts_.user->removeAppAttr(url);
  const auto known = cidOfUrl_.find(url);
  if (known != cidOfUrl_.end()) send9Request(viewIndex(known->second));
}

std::size_t ChannelCategoryLists::retriesOf(const std::string& url) const {
  const auto found = resendCount_.find(url);
  return found == resendCount_.end() ? 0 : std::min<std::size_t>(found->second, kMaxRetries);
}

std::optional<Value> ChannelCategoryLists::getCategoryAryOfIndex(int v) const {
  const int cid = actualIndex(v);
  if (cid == 0) return std::nullopt;
  auto stored = parts_.user->appAttr(sortKey(cid));
  if (!stored || !stored->is_array()) return std::nullopt;
  return stored;
}

std::int64_t ChannelCategoryLists::onlineCountOfIndex(int v) const {
  std::int64_t sum = 0;
  const auto ary = getCategoryAryOfIndex(v);
  if (!ary) return 0;
  for (const auto& sid : *ary) {
    const auto id = numberIn(sid);
    if (!id || *id < 1 || *id > std::numeric_limits<std::int32_t>::max()) continue;
    // A stored count is a user count: anything outside 0..2^31-1 on disk is damage, not a count.
    if (const auto count = parts_.user->appAttr(diskCountKey(static_cast<std::int32_t>(*id)))) {
      sum += std::clamp<std::int64_t>(numberIn(*count).value_or(0), 0, std::numeric_limits<std::int32_t>::max());
    }
  }
  return sum;
}

void ChannelCategoryLists::setChannelOnlineCount(MUser& user, ChannelDirectory* directory, std::int32_t sid,
                                                 std::int32_t count) {
  bool shown = directory && directory->getGuildDic().count(sid) != 0;
  // The lists of positions 2 to 8 are consulted (cids 3, 7 and 8; the rest give cid 0, under which
  // nothing is stored): the lists of cids 1 and 4 are not, and their channels' counts on disk wait
  // for the next list.
  for (int i = 2; i <= 8 && !shown; ++i) {
    const auto list = user.appAttr(listKey(actualIndex(i)));
    shown = list && list->is_object() && list->contains(std::to_string(sid));
  }
  if (!shown) return;
  user.setAppAttr(Value(count), diskCountKey(sid));
  user.setAttr(Value(), kRefreshMarker);
}

void ChannelCategoryLists::cleanDataWhenVersionIsNotEqual(MUser& user, const std::string& host) {
  bool damaged = false;
  for (int cid = 1; cid <= 9 && !damaged; ++cid) {
    const auto list = user.appAttr(listKey(cid));
    if (!list) continue;
    damaged = list->is_array() || !user.appAttr(sortKey(cid)).has_value();
  }
  const auto version = user.appAttr(kVersionKey);
  if (!damaged && version && version->is_string() && version->get<std::string>() == kVersion) return;
  Utils::logf(LogModule::kService, LogLevel::kInfo, "channel lists: version {} {}, stored lists dropped",
              version ? version->dump() : std::string("none"), damaged ? "damaged" : "old");
  user.setAppAttr(Value(kVersion), kVersionKey);
  // Every category's list goes, the damaged one included. Dropping only the lists after the first
  // would keep a damaged list with its Last-Modified stamp: the service then answers "not modified"
  // for it, so it would never be mended, and every start-up would find it damaged again and fetch
  // the other lists anew.
  for (const int cid : kCids) {
    user.removeAppAttr(listKey(cid));
    user.removeAppAttr(fmt::format("diskNineCount_{}", cid));
    user.removeAppAttr(dateKey(cid));
    user.removeAppAttr(sortKey(cid));
    user.removeAppAttr(fmt::format("{}{}{}", host, kPath, cid));
  }
  user.synchronize();
}

}  // namespace zorva::channel
