#include "app/directory/HeadlessDirectory.h"

#include <fmt/format.h>

#include <map>

#include "channel/directory/ChannelCategoryLists.h"
#include "channel/directory/ChannelDirectoryViews.h"
#include "foundation/logging/Log.h"
#include "platform/RunLoop.h"
#include "service/biz/DemoSession.h"
#include "service/biz/ImBiz.h"
#include "service/biz/ImBizNetBridge.h"
#include "service/contacts/MUser.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/DBCenter.h"
#include "store/channel/ChannelDirectory.h"

namespace zorva::app {
namespace {

using channel::ChannelCategoryLists;

std::string channelNames(ChannelDirectory& directory, const Value& sids) {
  std::string out;
  for (const auto& sid : sids) {
    const auto id = sid.is_string() ? std::atoi(sid.get<std::string>().c_str()) : sid.get<std::int32_t>();
    const auto channel = directory.GetChannel(id);
    if (!out.empty()) out += ", ";
    out += channel ? fmt::format("{} ({})", channel->title, channel->asid) : fmt::format("{}", id);
  }
  return out;
}

}  // namespace

HeadlessDirectoryResult runHeadlessDirectory(RunLoop& loop, const HeadlessDirectoryOptions& options) {
  HeadlessDirectoryResult result;
  auto report = options.report ? options.report : [](const std::string&) {};
  auto store = DBCenter::ShareDBCenter();
  if (!store->InitAndCopyDBFile(DBCenter::kTemplateName, options.account)) {
    report(fmt::format("directory: cannot open the account database of {}", options.account));
    return result;
  }
  auto biz = std::make_shared<ImBiz>(loop);
  auto bridge = installFixedAddressBridge(*biz, options.server, options.port);
  biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, IncomingServices{}));
  biz->login(options.account, options.password);
  result.signedIn = loop.runUntil([&] { return biz->state.loginedSuccess; }, std::chrono::seconds(10));
  report(fmt::format("directory: {} {}", options.account, result.signedIn ? "signed in" : "not signed in"));
  if (!result.signedIn) return result;

  auto& directory = store->channelDirectory();
  auto user = MUser::sharedUser();
  ChannelCategoryLists::cleanDataWhenVersionIsNotEqual(*user, options.host);
  std::map<int, ChannelCategoryLists::Outcome> outcomes;
  ChannelCategoryLists::Parts parts;
  parts.host = options.host;
  parts.mainLoop = &loop;
  parts.user = user;
  parts.directory = [&directory] { return &directory; };
  parts.outcome = [&outcomes](const ChannelCategoryLists::Outcome& outcome) { outcomes[outcome.cid] = outcome; };
  auto lists = std::make_shared<ChannelCategoryLists>(std::move(parts));
  lists->send9All();
  loop.runUntil([&] { return outcomes.size() == ChannelCategoryLists::kCategories && lists->idle(); }, options.bound);
  for (int v = 0; v < ChannelCategoryLists::kCategories; ++v) {
    const int cid = ChannelCategoryLists::actualIndex(v);
    const auto found = outcomes.find(cid);
    const std::string title = channel::gridTitle(&directory, v);
    if (found == outcomes.end() || !found->second.error.empty()) {
      ++result.failed;
      report(fmt::format("directory: list {} ({}) failed: {}", cid, title,
                         found == outcomes.end() ? std::string("no answer") : found->second.error));
      continue;
    }
    ++result.lists;
    if (found->second.unchanged) ++result.unchanged;
    const auto sids = lists->getCategoryAryOfIndex(v).value_or(Value::array());
    report(fmt::format("directory: list {} ({}) {}, {} channels: {}", cid, title,
                       found->second.unchanged ? "unchanged" : "fetched", sids.size(), channelNames(directory, sids)));
  }

  // The recommended channels.
  auto fetch = std::make_shared<channel::FetchRecommendChannelList>(options.host, [&directory] { return &directory; });
  std::optional<std::optional<std::vector<DBTChannel>>> recommended;
  fetch->FetchRecommendSongList([&](std::optional<std::vector<DBTChannel>> channels) { recommended.emplace(std::move(channels)); },
                                lists->work(), loop);
  loop.runUntil([&] { return recommended.has_value(); }, std::chrono::seconds(15));
  if (recommended && *recommended) {
    result.recommended = true;
    directory.UpdateRecommend(**recommended);
    std::string names;
    for (const auto& channel : **recommended) names += (names.empty() ? "" : ", ") + fmt::format("{} ({})", channel.title, channel.asid);
    report(fmt::format("directory: recommended {} channels: {}", (*recommended)->size(), names));
  } else {
    report("directory: recommended channels: none");
  }
  biz->logout();
  loop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
  loop.runUntilIdle();
  return result;
}

}  // namespace zorva::app
