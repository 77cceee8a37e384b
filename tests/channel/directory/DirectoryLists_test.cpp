// The directory's HTTP side against a loopback server: the category lists with Last-Modified and
// 304, their retries and version cleanup, compressed bodies, the checks on every channel object,
// the online counts kept on disk, and the recommended channels.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "channel/directory/ChCustomRequest.h"
#include "channel/directory/ChannelCategoryLists.h"
#include "channel/directory/DirectoryJson.h"
#include "foundation/digest/Gzip.h"
#include "foundation/logging/Log.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "service/contacts/MUser.h"
#include "store/channel/ChannelDirectory.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/Compression.h"
#include "tests/support/LogTrap.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace zorva::channel {
namespace {

using namespace std::chrono_literals;

// What the server answers for one category.
struct Reply {
  int status = 200;
  std::string body;
  std::string encoding;  // "", "gzip" or "deflate"
};

class DirectoryListsTest : public ::testing::Test {
 protected:
  DirectoryListsTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    UserDefaults::setStandard(std::make_shared<UserDefaults>(dir.path() / "defaults.json"));
    MUser::setShared(std::make_shared<MUser>());
    server.server().Get("/commend_channel/recommendcell.php", [this](const httplib::Request& request,
                                                                     httplib::Response& response) {
      const int cid = std::atoi(request.get_param_value("cid").c_str());
      std::lock_guard lock(mutex);
      const auto current = stamps.count(cid) ? stamps[cid] : std::string("Sat, 12 Dec 2026 10:00:00 GMT");
      response.set_header("Last-Modified", current);
      // The conditional check: 304 when the stamp is current, else the new stamp.
      if (request.has_header("If-Modified-Since")) {
        ++checks[cid];
        if (request.get_header_value("If-Modified-Since") == current) response.status = 304;
        return;
      }
      ++fetches[cid];
      acceptEncoding = request.get_header_value("Accept-Encoding");
      Reply reply = replies.count(cid) ? replies[cid] : Reply{200, "[]", ""};
      if (!queued[cid].empty()) {
        reply = queued[cid].front();
        queued[cid].erase(queued[cid].begin());
      }
      response.status = reply.status;
      std::string body = reply.body;
      if (reply.encoding == "gzip") body = zorva::test::gzipFile(body);
      if (reply.encoding == "deflate") body = gzipDeflate(body).value_or("");
      // "gzip-raw": the body is sent as given under a gzip header (a cut stream).
      if (!reply.encoding.empty()) response.set_header("Content-Encoding", reply.encoding == "gzip-raw" ? "gzip" : reply.encoding);
      // With its charset the HTTP library leaves the body as it is (it compresses bare JSON itself).
      response.set_content(body, "application/json; charset=utf-8");
    });
    server.server().Get("/recommendcell1", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex);
      response.status = recommendStatus;
      response.set_content(recommendBody, "application/json");
    });
    server.server().Get("/recommendcell2", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(channelsJson(700, 2), "application/json");
    });
    server.start();
    for (const int cid : {1, 4, 3, 7, 8}) replies[cid] = Reply{200, channelsJson(cid * 10000, 2), ""};
  }
  ~DirectoryListsTest() override {
    lists.reset();
    loop.runUntilIdle();
    server.stop();
    MUser::setShared(nullptr);
    UserDefaults::setStandard(nullptr);
    RunLoop::setMain(nullptr);
  }

  static std::string channelsJson(int firstSid, int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
      out += (i ? "," : "") + fmt::format(R"({{"sid":{},"nick":"频道{}","logoUrl":"http://logo/{}","asid":{},"users":{}}})",
                                          firstSid + i, firstSid + i, firstSid + i, (firstSid + i) / 10, 5 + i);
    }
    return out + "]";
  }

  std::shared_ptr<ChannelCategoryLists> makeLists(
      std::function<bool(const std::string& url, const std::string& stamp)> needRefetch = nullptr) {
    ChannelCategoryLists::Parts parts;
    parts.needRefetch = std::move(needRefetch);
    parts.host = server.url("");
    parts.mainLoop = &loop;
    parts.user = MUser::sharedUser();
    parts.directory = [this] { return &directory; };
    parts.outcome = [this](const ChannelCategoryLists::Outcome& outcome) { outcomes.push_back(outcome); };
    parts.listsChanged = [this] { ++changes; };
    return std::make_shared<ChannelCategoryLists>(std::move(parts));
  }
  // Runs the loop until every check and transfer has ended.
  void settle() {
    ASSERT_TRUE(loop.runUntil([this] { return lists->idle(); }, 10s));
    loop.runUntilIdle();
  }
  void refreshAll() {
    outcomes.clear();
    lists->send9All();
    settle();
  }
  std::optional<Value> sorted(int cid) { return MUser::sharedUser()->appAttr(fmt::format("nineChannelListSort_{}", cid)); }
  int fetchesOf(int cid) {
    std::lock_guard lock(mutex);
    return fetches[cid];
  }
  std::string url(int cid) const { return lists->categoryUrl(cid); }

  zorva::test::TempDir dir;
  RunLoop loop;
  zorva::test::LoopbackHttpServer server;
  ChannelDirectory directory{dir.path() / ChannelDirectory::kFileName, std::make_shared<zorva::test::FakeStorePort>()};
  std::shared_ptr<ChannelCategoryLists> lists;
  std::vector<ChannelCategoryLists::Outcome> outcomes;
  int changes = 0;

  std::mutex mutex;
  std::map<int, Reply> replies;
  std::map<int, std::vector<Reply>> queued;  // answered first, in order
  std::map<int, std::string> stamps;
  std::map<int, int> fetches, checks;
  std::string acceptEncoding;
  int recommendStatus = 200;
  std::string recommendBody;
};

TEST_F(DirectoryListsTest, ListsAreStoredWithTheirStampAndFetchedAgainOnlyWhenChanged) {
  lists = makeLists();
  refreshAll();
  ASSERT_EQ(outcomes.size(), 5u);
  for (const auto& outcome : outcomes) {
    SCOPED_TRACE(outcome.cid);
    EXPECT_FALSE(outcome.unchanged);
    EXPECT_EQ(outcome.channels, 2u);
    EXPECT_EQ(outcome.error, "");
  }
  EXPECT_EQ(*sorted(3), (Value::array({30000, 30001})));
  EXPECT_EQ(*MUser::sharedUser()->appAttr("nineChannelList_3"), (Value{{"30000", 5}, {"30001", 6}}));
  EXPECT_EQ(*MUser::sharedUser()->appAttr(url(3)), "Sat, 12 Dec 2026 10:00:00 GMT");
  EXPECT_TRUE(MUser::sharedUser()->appAttr("nineGetDate_3").has_value());
  EXPECT_EQ(*MUser::sharedUser()->appAttr("onLineCountInDisk_30001"), 6);
  EXPECT_TRUE(MUser::sharedUser()->attr("onLineCount_30001").has_value());
  EXPECT_EQ(lists->onlineCountOfIndex(ChannelCategoryLists::viewIndex(3)), 11);
  ASSERT_TRUE(directory.GetChannel(30001));
  EXPECT_EQ(directory.GetChannel(30001)->title, "频道30001");
  EXPECT_EQ(directory.GetChannel(30001)->asid, 3000);
  EXPECT_NE(acceptEncoding.find("gzip"), std::string::npos);
  EXPECT_NE(acceptEncoding.find("deflate"), std::string::npos);
  EXPECT_EQ(changes, 5);

  // The same stamps: nothing is transferred again.
  refreshAll();
  ASSERT_EQ(outcomes.size(), 5u);
  for (const auto& outcome : outcomes) EXPECT_TRUE(outcome.unchanged) << outcome.cid;
  for (const int cid : {1, 4, 3, 7, 8}) EXPECT_EQ(fetchesOf(cid), 1) << cid;

  // Only the changed category comes again, with its new list and stamp.
  {
    std::lock_guard lock(mutex);
    stamps[7] = "Sun, 13 Dec 2026 09:00:00 GMT";
    replies[7] = Reply{200, channelsJson(70500, 1), ""};
  }
  refreshAll();
  EXPECT_EQ(fetchesOf(7), 2);
  EXPECT_EQ(fetchesOf(1), 1);
  EXPECT_EQ(*sorted(7), Value::array({70500}));
  EXPECT_EQ(*MUser::sharedUser()->appAttr(url(7)), "Sun, 13 Dec 2026 09:00:00 GMT");

  // A new run (a new controller) keeps the stored stamps: still nothing to transfer.
  lists = makeLists();
  refreshAll();
  EXPECT_EQ(fetchesOf(1), 1);
}

// The conditional check runs on a thread of its own with the category's address and the stamp stored
// under it; only the main loop acts on its answer: a changed list is fetched, an unchanged one is
// reported as such.
TEST_F(DirectoryListsTest, TheConditionalCheckAsksWithTheStoredStampAndTheMainLoopActsOnItsAnswer) {
  std::mutex asked;
  std::vector<std::pair<std::string, std::string>> checks;
  bool answer = true;
  lists = makeLists([&](const std::string& url, const std::string& stamp) {
    std::lock_guard lock(asked);
    checks.emplace_back(url, stamp);
    return answer;
  });
  const auto lastCheck = [&] {
    std::lock_guard lock(asked);
    return checks.empty() ? std::pair<std::string, std::string>{} : checks.back();
  };

  // A changed list: nothing is fetched until the main loop takes the answer.
  std::thread([&] { lists->backthread9requst(url(3), "Fri, 11 Dec 2026 10:00:00 GMT"); }).join();
  EXPECT_EQ(lastCheck(), std::make_pair(url(3), std::string("Fri, 11 Dec 2026 10:00:00 GMT")));
  EXPECT_EQ(fetchesOf(3), 0);
  loop.runUntilIdle();
  settle();
  EXPECT_EQ(fetchesOf(3), 1);
  EXPECT_EQ(*sorted(3), (Value::array({30000, 30001})));

  // An unchanged list: reported, not fetched.
  {
    std::lock_guard lock(asked);
    answer = false;
  }
  outcomes.clear();
  std::thread([&] { lists->backthread9requst(url(7), ""); }).join();
  loop.runUntilIdle();
  settle();
  EXPECT_EQ(fetchesOf(7), 0);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].cid, 7);
  EXPECT_TRUE(outcomes[0].unchanged);

  // A category's refresh goes through the check with the stamp its list was stored with.
  lists->send9Request(ChannelCategoryLists::viewIndex(3));
  settle();
  EXPECT_EQ(lastCheck(), std::make_pair(url(3), std::string("Sat, 12 Dec 2026 10:00:00 GMT")));
  lists->send9Request(ChannelCategoryLists::viewIndex(8));
  settle();
  EXPECT_EQ(lastCheck(), std::make_pair(url(8), std::string()));
}

TEST_F(DirectoryListsTest, AnswerFormsAndCompressedBodies) {
  struct Case {
    const char* name;
    Reply reply;
    Value sorted;
    std::int32_t sid;
    std::int64_t asid;
    std::int32_t users;
    const char* logo;  // after a stored logo "http://old"
  };
  const std::vector<Case> cases = {
      {"single object", {200, R"({"sid":401,"nick":"一个","logoUrl":"http://l/401","asid":41,"users":3})", ""},
       Value::array({401}), 401, 41, 3, "http://l/401"},
      {"ids as strings", {200, R"([{"sid":"402","nick":"串","logoUrl":null,"asid":"42","users":"17"}])", ""},
       Value::array({"402"}), 402, 42, 17, "http://old"},
      {"users of another type", {200, R"([{"sid":403,"nick":"x","asid":43,"users":[1]}])", ""}, Value::array({403}), 403,
       43, 0, "http://old"},
      {"gzip body", {200, channelsJson(404, 1), "gzip"}, Value::array({404}), 404, 40, 5, "http://logo/404"},
      {"deflate body", {200, channelsJson(405, 1), "deflate"}, Value::array({405}), 405, 40, 5, "http://logo/405"},
      {"short id at 32 bits", {200, R"([{"sid":406,"nick":"x","asid":2147483647,"users":1}])", ""},
       Value::array({406}), 406, 2147483647, 1, "http://old"},
      {"short id past 32 bits", {200, R"([{"sid":407,"nick":"x","asid":1099511627776,"users":1}])", ""},
       Value::array({407}), 407, 1099511627776, 1, "http://old"},
      {"short id past 32 bits as a string", {200, R"([{"sid":408,"nick":"x","asid":"9223372036854775807","users":1}])", ""},
       Value::array({408}), 408, 9223372036854775807, 1, "http://old"},
  };
  lists = makeLists();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DBTChannel old;
    old.sid = c.sid;
    old.logoUrl = "http://old";
    ASSERT_TRUE(directory.AddChannel(old));
    {
      std::lock_guard lock(mutex);
      replies[4] = c.reply;
      stamps[4] = c.name;  // a new stamp per case: the list is fetched
    }
    outcomes.clear();
    lists->send9Request(ChannelCategoryLists::viewIndex(4));
    settle();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].error, "");
    EXPECT_EQ(*sorted(4), c.sorted);
    const auto stored = directory.GetChannel(c.sid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->asid, c.asid);
    EXPECT_EQ(stored->logoUrl, c.logo);
    EXPECT_EQ(*MUser::sharedUser()->appAttr(fmt::format("onLineCountInDisk_{}", c.sid)), c.users);
  }
}

TEST_F(DirectoryListsTest, AShortIdThatDoesNotFitLeavesOutOnlyItsChannel) {
  {
    std::lock_guard lock(mutex);
    replies[7] = Reply{200,
                       R"([{"sid":501,"nick":"a","asid":51,"users":1},)"
                       R"({"sid":502,"nick":"b","asid":"123456789012345678901234","users":2},)"
                       R"({"sid":503,"nick":"c","asid":123456789012345678901234,"users":3},)"
                       R"({"sid":504,"nick":"d","asid":"5x","users":4},)"
                       R"({"sid":505,"nick":"e","asid":4294967296,"users":5}])",
                       ""};
  }
  zorva::test::LogTrap trap(dir.path() / "log" / "dropped");
  lists = makeLists();
  lists->send9Request(ChannelCategoryLists::viewIndex(7));
  settle();
  EXPECT_EQ(*sorted(7), (Value::array({501, 505})));
  EXPECT_EQ(directory.GetChannel(505)->asid, 4294967296);
  for (const std::int32_t sid : {502, 503, 504}) {
    EXPECT_FALSE(directory.GetChannel(sid).has_value()) << sid;
    EXPECT_NE(trap.everything().find(fmt::format("of channel {}", sid)), std::string::npos) << sid;
  }
  EXPECT_EQ(fetchesOf(7), 1) << "a stored list is not retried";
}

TEST_F(DirectoryListsTest, MalformedAnswersStoreNothingAndAreRetriedThreeTimes) {
  const auto gzipped = zorva::test::gzipFile(channelsJson(801, 3));
  struct Case {
    const char* name;
    Reply reply;
    bool refused;  // JSON that the checks refuse (said once in the log)
  };
  const std::vector<Case> cases = {
      {"not JSON", {200, "<html>busy</html>", ""}, false},
      {"cut body", {200, R"([{"sid":801,"nick":"半)", ""}, false},
      {"cut gzip stream", {200, gzipped.substr(0, gzipped.size() / 2), "gzip-raw"}, false},
      {"a number", {200, "42", ""}, true},
      {"sid a boolean", {200, R"([{"sid":true,"nick":"x","asid":1}])", ""}, true},
      {"sid zero", {200, R"([{"sid":0,"nick":"x","asid":1}])", ""}, true},
      {"sid beyond 32 bits", {200, R"([{"sid":4294967296,"nick":"x","asid":1}])", ""}, true},
      {"sid not digits", {200, R"([{"sid":"80x","nick":"x","asid":1}])", ""}, true},
      {"sid a fraction", {200, R"([{"sid":801.5,"nick":"x","asid":1}])", ""}, true},
      {"nick a number", {200, R"([{"sid":801,"nick":5,"asid":1}])", ""}, true},
      {"logo an object", {200, R"([{"sid":801,"nick":"x","logoUrl":{},"asid":1}])", ""}, true},
      {"one bad among good", {200, R"([{"sid":801,"nick":"x","asid":1},{"nick":"no id"}])", ""}, true},
      {"server error", {500, "[]", ""}, false},
      // A hostile server: nesting no reader of a list needs, far past any stack.
      {"a list nested 200,000 deep", {200, std::string(200000, '[') + std::string(200000, ']'), ""}, false},
      {"sid nested 200,000 deep", {200, R"([{"sid":)" + std::string(200000, '[') + std::string(200000, ']') + "}]", ""}, false},
      {"sid a list", {200, R"([{"sid":[[1]],"nick":"x"}])", ""}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MUser::setShared(std::make_shared<MUser>());
    // A good list first, which must survive the bad answers.
    {
      std::lock_guard lock(mutex);
      replies[8] = Reply{200, channelsJson(800, 1), ""};
      stamps[8] = std::string("good ") + c.name;
    }
    lists = makeLists();
    lists->send9Request(ChannelCategoryLists::viewIndex(8));
    settle();
    ASSERT_EQ(*sorted(8), Value::array({800}));
    {
      std::lock_guard lock(mutex);
      replies[8] = c.reply;
      fetches[8] = 0;
      stamps[8] = std::string("bad ") + c.name;
    }
    zorva::test::LogTrap trap(dir.path() / "log" / c.name);
    // How often one line shows in what the trap caught (console and file).
    Utils::log(LogModule::kService, LogLevel::kError, "one marker line");
    outcomes.clear();
    lists->send9Request(ChannelCategoryLists::viewIndex(8));
    settle();
    EXPECT_EQ(fetchesOf(8), 1 + ChannelCategoryLists::kMaxRetries);
    ASSERT_EQ(outcomes.size(), 1u + ChannelCategoryLists::kMaxRetries);
    for (const auto& outcome : outcomes) EXPECT_NE(outcome.error, "");
    EXPECT_EQ(*sorted(8), Value::array({800}));
    EXPECT_FALSE(directory.GetChannel(801).has_value());
    // The stamp goes with the first retry, so that the next run asks for the list in full.
    EXPECT_FALSE(MUser::sharedUser()->appAttr(url(8)).has_value());
    const auto log = trap.everything();
    const auto count = [&log](const std::string& text) {
      std::size_t n = 0;
      for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("refused"), c.refused ? count("one marker line") : 0u);
    // A fetch that failed or brought no list is logged at every try; a list read and refused is not.
    EXPECT_EQ(count("[SERVICE:INFO] 9宫格获取失败 Url = " + url(8)),
              c.refused ? 0u : (1 + ChannelCategoryLists::kMaxRetries) * count("one marker line"));
  }
}

TEST_F(DirectoryListsTest, EmptyListIsStoredAndRetriedAtMostThreeTimes) {
  replies[1] = Reply{200, "[]", ""};
  lists = makeLists();
  {
    zorva::test::LogTrap trap(dir.path() / "log" / "empty");
    lists->send9Request(0);
    settle();
    const auto log = trap.everything();
    EXPECT_NE(log.find("[SERVICE:INFO] 9宫格获取失败 count = 0   Url = " + url(1)), std::string::npos) << log;
  }
  EXPECT_EQ(fetchesOf(1), 4);
  EXPECT_EQ(*sorted(1), Value::array());
  // Unchanged on the host: only the check goes out.
  lists->send9Request(0);
  settle();
  EXPECT_EQ(fetchesOf(1), 4);
  // Changed, still empty: fetched, but the retries of this run are used up.
  {
    std::lock_guard lock(mutex);
    stamps[1] = "changed";
  }
  lists->send9Request(0);
  settle();
  EXPECT_EQ(fetchesOf(1), 5);
}

TEST_F(DirectoryListsTest, RetriesAreCountedOnceARunAndAFailureAfterThemKeepsTheStamp) {
  queued[3] = {Reply{500, "", ""}, Reply{500, "", ""}};
  lists = makeLists();
  lists->send9Request(2);
  settle();
  EXPECT_EQ(fetchesOf(3), 3);  // two failures, then the list
  EXPECT_EQ(*sorted(3), (Value::array({30000, 30001})));
  EXPECT_EQ(lists->retriesOf(url(3)), 2u) << "a list arriving does not give the retries back";
  // A failure takes the last retry (the stamp goes with it), the refetched list brings it back.
  {
    std::lock_guard lock(mutex);
    queued[3] = {Reply{503, "", ""}};
    stamps[3] = "v2";
  }
  lists->send9Request(2);
  settle();
  EXPECT_EQ(fetchesOf(3), 3 + 2);
  EXPECT_EQ(*MUser::sharedUser()->appAttr(url(3)), Value("v2"));
  // The retries are used up: a failure keeps the stored list and its stamp...
  {
    std::lock_guard lock(mutex);
    replies[3] = Reply{503, "", ""};
    stamps[3] = "v3";
  }
  lists->send9Request(2);
  settle();
  EXPECT_EQ(fetchesOf(3), 3 + 2 + 1);
  EXPECT_EQ(*MUser::sharedUser()->appAttr(url(3)), Value("v2"));
  EXPECT_EQ(*sorted(3), (Value::array({30000, 30001})));
  // ...so a later refresh asks with it, and the host's "not modified" transfers nothing.
  {
    std::lock_guard lock(mutex);
    stamps[3] = "v2";
  }
  lists->send9Request(2);
  settle();
  EXPECT_EQ(fetchesOf(3), 3 + 2 + 1);
  ASSERT_FALSE(outcomes.empty());
  EXPECT_TRUE(outcomes.back().unchanged);
}

TEST_F(DirectoryListsTest, AnUnreachableHostFailsEachCategoryAfterThreeRetries) {
  ChannelCategoryLists::Parts parts;
  parts.host = "http://127.0.0.1:" + std::to_string(zorva::test::unusedLoopbackPort());
  parts.mainLoop = &loop;
  parts.user = MUser::sharedUser();
  parts.directory = [this] { return &directory; };
  parts.outcome = [this](const ChannelCategoryLists::Outcome& outcome) { outcomes.push_back(outcome); };
  lists = std::make_shared<ChannelCategoryLists>(std::move(parts));
  lists->send9All();
  settle();
  EXPECT_EQ(outcomes.size(), 5u * 4);
  for (const auto& outcome : outcomes) EXPECT_NE(outcome.error, "");
  EXPECT_FALSE(sorted(1).has_value());
}

TEST_F(DirectoryListsTest, VersionCleanupDropsEveryListWhenDamagedOrOld) {
  auto& user = *MUser::sharedUser();
  const std::string host = server.url("");
  const auto fill = [&] {
    for (const int cid : {1, 4, 3, 7, 8}) {
      user.setAppAttr(Value::object({{"5", 1}}), fmt::format("nineChannelList_{}", cid));
      user.setAppAttr(Value::array({5}), fmt::format("nineChannelListSort_{}", cid));
      user.setAppAttr(Value("stamp"), host + ChannelCategoryLists::kPath + std::to_string(cid));
    }
  };
  struct Case {
    const char* name;
    std::optional<const char*> version;
    bool damageFirstList;
    bool dropped;
  };
  const std::vector<Case> cases = {
      {"current and sound", "1.3", false, false},
      {"no version", std::nullopt, false, true},
      {"older version", "1.2", false, true},
      {"a list stored as an array", "1.3", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fill();
    if (c.version) {
      user.setAppAttr(Value(*c.version), ChannelCategoryLists::kVersionKey);
    } else {
      user.removeAppAttr(ChannelCategoryLists::kVersionKey);
    }
    if (c.damageFirstList) user.setAppAttr(Value::array({5}), "nineChannelList_1");
    ChannelCategoryLists::cleanDataWhenVersionIsNotEqual(user, host);
    EXPECT_EQ(*user.appAttr(ChannelCategoryLists::kVersionKey), "1.3");
    for (const int cid : {1, 4, 3, 7, 8}) {
      EXPECT_EQ(user.appAttr(fmt::format("nineChannelList_{}", cid)).has_value(), !c.dropped) << cid;
      EXPECT_EQ(user.appAttr(host + ChannelCategoryLists::kPath + std::to_string(cid)).has_value(), !c.dropped) << cid;
    }
  }
}

// The service's online count is kept on disk for the guild's channels and those of the lists of
// cids 3, 7 and 8; the lists of cids 1 and 4 are not consulted.
TEST_F(DirectoryListsTest, OnlineCountsAreKeptForTheGuildAndTheListsOfCidsThreeSevenAndEight) {
  auto& user = *MUser::sharedUser();
  user.setAppAttr(Value::object({{"101", 1}, {"150", 1}}), "nineChannelList_1");
  user.setAppAttr(Value::object({{"401", 1}}), "nineChannelList_4");
  user.setAppAttr(Value::object({{"301", 1}, {"150", 1}}), "nineChannelList_3");
  user.setAppAttr(Value::object({{"701", 1}}), "nineChannelList_7");
  user.setAppAttr(Value::object({{"801", 1}}), "nineChannelList_8");
  DBTChannel guild;
  guild.sid = 901;
  ASSERT_TRUE(directory.AddChannel(guild));
  ASSERT_TRUE(directory.UpdateGuild({guild}));
  const std::vector<std::pair<std::int32_t, bool>> cases = {
      {101, false}, {401, false}, {150, true}, {301, true}, {701, true}, {801, true}, {901, true}, {555, false}};
  for (const auto& [sid, kept] : cases) {
    user.removeAttr(ChannelCategoryLists::kRefreshMarker);
    ChannelCategoryLists::setChannelOnlineCount(user, &directory, sid, 77);
    EXPECT_EQ(user.appAttr(fmt::format("onLineCountInDisk_{}", sid)).has_value(), kept) << sid;
    EXPECT_EQ(user.attr(ChannelCategoryLists::kRefreshMarker).has_value(), kept) << sid;
  }
}

// What the user defaults hold may be damaged: numbers out of every range are no stamp, id or count.
TEST_F(DirectoryListsTest, StoredNumbersOutOfRangeAreNoNumbers) {
  auto& user = *MUser::sharedUser();
  for (const int cid : {1, 4, 3, 7, 8}) user.setAppAttr(Value(1e300), fmt::format("nineGetDate_{}", cid));
  user.setAppAttr(Value::array({1e300, -1e300, 18446744073709551615ull, "101", 102}), "nineChannelListSort_1");
  user.setAppAttr(Value(1e300), "onLineCountInDisk_101");
  user.setAppAttr(Value(-5), "onLineCountInDisk_102");
  lists = makeLists();
  EXPECT_EQ(lists->onlineCountOfIndex(ChannelCategoryLists::viewIndex(1)), 0);
  user.setAppAttr(Value(7), "onLineCountInDisk_102");
  EXPECT_EQ(lists->onlineCountOfIndex(ChannelCategoryLists::viewIndex(1)), 7);
  // A date beyond every clock is no date: each category is fetched.
  refreshAll();
  for (const int cid : {1, 4, 3, 7, 8}) EXPECT_EQ(fetchesOf(cid), 1) << cid;
}

// A stored date in the future holds back the position whose number its key carries (not the
// category of that id); the date of cid 8 holds back nothing, as no position 8 is asked for.
TEST_F(DirectoryListsTest, AFutureDateHoldsBackThePositionItsKeyNumbers) {
  struct Case {
    int key;
    std::optional<int> heldBack;  // the cid not asked for
  };
  const Case cases[] = {{0, 1}, {1, 4}, {3, 7}, {4, 8}, {8, std::nullopt}};
  auto& user = *MUser::sharedUser();
  const auto future = std::chrono::duration_cast<std::chrono::seconds>(
                          (loop.clock()->wallNow() + std::chrono::hours(24 * 365)).time_since_epoch())
                          .count();
  lists = makeLists([](const std::string&, const std::string&) { return true; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    for (int i = 0; i <= 8; ++i) user.removeAppAttr(fmt::format("nineGetDate_{}", i));
    user.setAppAttr(Value(future), fmt::format("nineGetDate_{}", c.key));
    std::map<int, int> before;
    for (const int cid : {1, 4, 3, 7, 8}) before[cid] = fetchesOf(cid);
    lists->send9All();
    settle();
    for (const int cid : {1, 4, 3, 7, 8}) {
      EXPECT_EQ(fetchesOf(cid) - before[cid], c.heldBack == cid ? 0 : 1) << "cid " << cid;
    }
  }
}

TEST_F(DirectoryListsTest, CategoryIndexesMapBothWays) {
  const int cids[] = {1, 4, 3, 7, 8};
  for (int v = 0; v < 5; ++v) {
    EXPECT_EQ(ChannelCategoryLists::actualIndex(v), cids[v]);
    EXPECT_EQ(ChannelCategoryLists::viewIndex(cids[v]), v);
  }
  EXPECT_EQ(ChannelCategoryLists::actualIndex(5), 0);
  EXPECT_EQ(ChannelCategoryLists::viewIndex(2), 0);
  lists = makeLists();
  lists->send9Request(5);  // nothing
  EXPECT_TRUE(lists->idle());
}

TEST_F(DirectoryListsTest, RecommendedChannelsAreStoredOrRefused) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::optional<std::vector<std::int32_t>> sids;  // none: the delegate hears none
    bool called;
  };
  const std::vector<Case> cases = {
      {"a list", 200, channelsJson(500, 3), std::vector<std::int32_t>{500, 501, 502}, true},
      {"an empty list", 200, "[]", std::nullopt, true},
      {"an object", 200, R"({"sid":1})", std::nullopt, true},
      {"not JSON", 200, "oops", std::nullopt, true},
      {"a bad channel", 200, R"([{"sid":"x"}])", std::nullopt, true},
      {"nested 200,000 deep", 200, std::string(200000, '[') + std::string(200000, ']'), std::nullopt, true},
      {"a channel nested 200,000 deep", 200, R"([{"sid":1,"nick":)" + std::string(200000, '[') + std::string(200000, ']') + "}]",
       std::nullopt, true},
      {"a failed transfer", 404, "", std::nullopt, false},
  };
  OperationQueue queue(1, "test");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(mutex);
      recommendStatus = c.status;
      recommendBody = c.body;
    }
    auto fetch = std::make_shared<FetchRecommendChannelList>(server.url(""), [this] { return &directory; });
    bool called = false;
    std::optional<std::vector<DBTChannel>> got;
    fetch->FetchRecommendSongList(
        [&](std::optional<std::vector<DBTChannel>> channels) {
          called = true;
          got = std::move(channels);
        },
        queue, loop);
    queue.waitUntilAllFinished();
    loop.runUntil([&] { return called; }, 300ms);
    EXPECT_EQ(called, c.called);
    EXPECT_EQ(got.has_value(), c.sids.has_value());
    if (got && c.sids) {
      std::vector<std::int32_t> sids;
      for (const auto& channel : *got) sids.push_back(channel.sid);
      EXPECT_EQ(sids, *c.sids);
      EXPECT_TRUE(directory.GetChannel(501));
    }
  }
}

// The parsed answer reaches the store as the first value of a dictionary: only a non-empty list of
// sound channels is stored, in its order, and a null logo keeps the stored one.
TEST_F(DirectoryListsTest, RecommendedChannelsAreReadFromTheDictionarysFirstValue) {
  DBTChannel old;
  old.sid = 611;
  old.logoUrl = "http://old";
  old.title = "旧";
  ASSERT_TRUE(directory.AddChannel(old));
  const Value list = Value::parse(R"([{"sid":"611","nick":"新","logoUrl":null,"asid":61},)"
                                  R"({"sid":612,"nick":"二","logoUrl":"http://l/612","asid":4294967296}])");
  struct Case {
    const char* name;
    Value info;
    std::optional<std::vector<std::int32_t>> sids;
  };
  const std::vector<Case> cases = {
      {"the list under \"1\"", Value{{"1", list}}, std::vector<std::int32_t>{611, 612}},
      {"the first of two values", Value{{"a", list}, {"b", 5}}, std::vector<std::int32_t>{611, 612}},
      {"a first value that is no list", Value{{"a", 5}, {"b", list}}, std::nullopt},
      {"no values", Value::object(), std::nullopt},
      {"an empty list", Value{{"1", Value::array()}}, std::nullopt},
      {"one channel object, not a list", Value{{"1", list[0]}}, std::nullopt},
      {"a list, not a dictionary", list, std::nullopt},
      {"a bad channel among good", Value{{"1", Value::array({list[0], Value{{"nick", "no id"}}})}}, std::nullopt},
  };
  auto fetch = std::make_shared<FetchRecommendChannelList>(server.url(""), [this] { return &directory; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(directory.AddChannel(old));
    std::string error;
    const auto records = fetch->doParseChannelInfo(c.info, &error);
    ASSERT_EQ(records.has_value(), c.sids.has_value());
    const auto stored = directory.GetChannel(611);
    ASSERT_TRUE(stored);
    if (!records) {
      EXPECT_NE(error, "");
      EXPECT_EQ(stored->title, "旧") << "a refused answer stores nothing";
      continue;
    }
    std::vector<std::int32_t> sids;
    for (const auto& channel : *records) sids.push_back(channel.sid);
    EXPECT_EQ(sids, *c.sids);
    EXPECT_EQ(stored->title, "新");
    EXPECT_EQ(stored->asid, 61);
    EXPECT_EQ(stored->logoUrl, "http://old");
    ASSERT_TRUE(directory.GetChannel(612));
    EXPECT_EQ(directory.GetChannel(612)->asid, 4294967296);
    EXPECT_EQ(directory.GetChannel(612)->logoUrl, "http://l/612");
  }
}

// The second list comes from its own address, and asking for it leaves the first list's transfer
// under way: each delegate hears its own list.
TEST_F(DirectoryListsTest, TheSecondRecommendedListComesBesideTheFirst) {
  {
    std::lock_guard lock(mutex);
    recommendStatus = 200;
    recommendBody = channelsJson(500, 3);
  }
  OperationQueue queue(1, "test");
  auto fetch = std::make_shared<FetchRecommendChannelList>(server.url(""), [this] { return &directory; });
  std::optional<std::vector<DBTChannel>> songs, amusements;
  fetch->FetchRecommendSongList([&](std::optional<std::vector<DBTChannel>> channels) { songs = std::move(channels); },
                                queue, loop);
  fetch->FetchRecommendAmusementList(
      [&](std::optional<std::vector<DBTChannel>> channels) { amusements = std::move(channels); }, queue, loop);
  queue.waitUntilAllFinished();
  loop.runUntil([&] { return songs && amusements; }, 300ms);
  const auto sidsOf = [](const std::optional<std::vector<DBTChannel>>& list) {
    std::vector<std::int32_t> sids;
    for (const auto& channel : list.value_or(std::vector<DBTChannel>{})) sids.push_back(channel.sid);
    return sids;
  };
  EXPECT_EQ(sidsOf(songs), (std::vector<std::int32_t>{500, 501, 502}));
  EXPECT_EQ(sidsOf(amusements), (std::vector<std::int32_t>{700, 701}));
  EXPECT_TRUE(directory.GetChannel(701));
}

}  // namespace
}  // namespace zorva::channel
