#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/Clock.h"
#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/recordings/ZSocCodec.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/SocReceivedPakHandler.h"
#include "recordings/SocRecordingRequestAgent.h"
#include "recordings/SocSignals.h"
#include "foundation/net/Reachability.h"
#include "foundation/net/ReachabilitySource.h"
#include "recordings/RecordingsInstall.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/FixedRoute.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;
using AgentIdList = std::vector<std::uint64_t>;
using Page = std::tuple<std::int32_t, std::int32_t>;

constexpr std::int32_t kHot = SocRecordingRequestAgent::kHot;
constexpr std::int32_t kLatest = SocRecordingRequestAgent::kLatest;

AgentIdList range(std::uint64_t from, std::uint64_t to) {
  AgentIdList ids;
  for (std::uint64_t id = from; id <= to; ++id) ids.push_back(id);
  return ids;
}

template <class Kind>
using PageRecorder = test::Recorder<Kind, std::int32_t, std::int32_t>;

// One request as the service sees it: kind, context and the ids or positions it asks for.
struct Sent {
  std::int32_t uri;
  std::string context;
  AgentIdList ids;
  bool operator==(const Sent&) const = default;
};

struct AgentFixture : ::testing::Test, test::RecordingsWorld {
  std::vector<Sent> takeSent() {
    std::vector<Sent> out;
    for (const pb::ZSoc& soc : host->sent) {
      Sent sent{soc.uri(), soc.context(), {}};
      switch (soc.uri()) {
        case 3:
          sent.ids = {soc.recordinghotlistreq().offset(), soc.recordinghotlistreq().count()};
          break;
        case 1:
          sent.ids = {soc.recordingrecentlistreq().offset(), soc.recordingrecentlistreq().count()};
          break;
        case 51:
          sent.ids = {soc.recordingquerybyownerreq().offset(), soc.recordingquerybyownerreq().count()};
          break;
        case 17:
          EXPECT_EQ(soc.recordingdetailreq().hotcommentcount(), 100u);
          sent.ids.assign(soc.recordingdetailreq().idlist().begin(), soc.recordingdetailreq().idlist().end());
          break;
        case 19:
          EXPECT_EQ(soc.recordingtopcommentreq().hotcommentcount(), 100u);
          sent.ids.assign(soc.recordingtopcommentreq().recordinglist().begin(),
                          soc.recordingtopcommentreq().recordinglist().end());
          break;
        default:
          break;
      }
      out.push_back(std::move(sent));
    }
    host->sent.clear();
    host->senders.clear();
    return out;
  }

  void hotListReply(std::uint32_t offset, const AgentIdList& ids) {
    pb::ZSoc envelope;
    envelope.set_uri(static_cast<pb::SocUri>(4));
    envelope.mutable_recordinghotlistack()->set_offset(offset);
    for (auto id : ids) envelope.mutable_recordinghotlistack()->add_recordinglist(id);
    receive(envelope);
  }
  void latestListReply(const AgentIdList& ids) {
    pb::ZSoc envelope;
    envelope.set_uri(static_cast<pb::SocUri>(2));
    for (auto id : ids) envelope.mutable_recordingrecentlistack()->add_recordinglist(id);
    receive(envelope);
  }
  void detailsReply(const std::string& context, const AgentIdList& ids) {
    pb::ZSoc envelope;
    envelope.set_uri(static_cast<pb::SocUri>(18));
    envelope.set_context(context);
    for (auto id : ids) envelope.mutable_recordingdetailack()->add_recordinglist()->mutable_info()->set_recordingid(id);
    receive(envelope);
  }
  void topCommentsReply(const std::string& context, const AgentIdList& ids) {
    pb::ZSoc envelope;
    envelope.set_uri(static_cast<pb::SocUri>(20));
    envelope.set_context(context);
    for (auto id : ids) envelope.mutable_recordingtopcommentack()->add_commentlist()->set_recordingid(id);
    receive(envelope);
  }
  void cacheDetails(const AgentIdList& ids) {
    for (auto id : ids) files->saveRecordingInfo(id, RecordingInfoCoder{});
  }
  static std::string id(std::int32_t category, std::int32_t start) { return std::to_string(category + start); }

  std::shared_ptr<PageRecorder<SignalSocHotSegNotify>> hot = PageRecorder<SignalSocHotSegNotify>::connect();
  std::shared_ptr<PageRecorder<SignalSocLatestSegNotify>> latest = PageRecorder<SignalSocLatestSegNotify>::connect();
};

TEST_F(AgentFixture, AColdHotListWaitsForItsIdsThenForItsDetails) {
  biz->queryHotListDetail(0, 20, 10, true);
  loop.runUntilIdle();
  EXPECT_EQ(takeSent(), (std::vector<Sent>{Sent{3, "", {0, 50}}}));
  EXPECT_TRUE(hot->got.empty());

  hotListReply(0, range(1, 60));
  EXPECT_EQ(takeSent(), (std::vector<Sent>{{17, id(kHot, 0), range(1, 20)}, {17, id(kHot, 20), range(21, 30)}}));
  EXPECT_TRUE(hot->got.empty());
  detailsReply(id(kHot, 0), range(1, 20));
  EXPECT_EQ(hot->got, (std::vector<Page>{{0, 0}}));
}

TEST_F(AgentFixture, CachedDetailsOnlyRefreshTheirTopComments) {
  files->saveHotestIdList(range(1, 45));
  cacheDetails({41, 43});
  biz->queryHotListDetail(40, 20, 10, false);  // ids 40..44 of the held 45
  EXPECT_EQ(takeSent(), (std::vector<Sent>{{19, id(kHot, 40), {41, 43}}, {17, id(kHot, 40), {42, 44, 45}}}));
  topCommentsReply(id(kHot, 40), {41, 43});
  EXPECT_TRUE(hot->got.empty());  // the details are still under way
  detailsReply(id(kHot, 40), {42, 44, 45});
  EXPECT_EQ(hot->got, (std::vector<Page>{{0, 40}}));
}

TEST_F(AgentFixture, APageBeyondTheListWaitsForMoreIds) {
  files->saveHotestIdList(range(1, 45));
  biz->queryHotListDetail(60, 20, 10, false);
  EXPECT_EQ(takeSent(), (std::vector<Sent>{Sent{3, "", {45, 50}}}));
  hotListReply(45, {});  // nothing more
  EXPECT_EQ(hot->got, (std::vector<Page>{{4, 0}}));
  hotListReply(45, {45});  // grown, but not past the waiting start
  EXPECT_EQ(hot->got, (std::vector<Page>{{4, 0}, {4, 0}}));
  hotListReply(45, range(45, 70));
  EXPECT_EQ(takeSent(), (std::vector<Sent>{{17, id(kHot, 60), range(61, 70)}}));
  detailsReply(id(kHot, 60), range(61, 70));
  EXPECT_EQ(hot->got.back(), Page(0, 60));
}

TEST_F(AgentFixture, SignedOutPagesAreRefusedWithTheirStart) {
  host->loggedIn = false;
  biz->queryHotListDetail(20, 20, 10, false);
  loop.runUntilIdle();
  EXPECT_EQ(hot->got, (std::vector<Page>{{3, 20}}));
  EXPECT_TRUE(takeSent().empty());
  // The messaging core was asked, without a toast: it is the one that starts a relogin.
  EXPECT_EQ(host->onlineAsked, std::vector<bool>{false});
}

TEST_F(AgentFixture, ATimeOutIsReportedAndALateAnswerStillCompletesThePage) {
  files->saveHotestIdList(range(1, 20));
  biz->queryHotListDetail(0, 20, 10, false);
  clock->advance(29s);
  loop.runUntilIdle();
  EXPECT_TRUE(hot->got.empty());
  clock->advance(1s);
  loop.runUntilIdle();
  EXPECT_EQ(hot->got, (std::vector<Page>{{2, 0}}));
  detailsReply(id(kHot, 0), range(1, 20));
  EXPECT_EQ(hot->got, (std::vector<Page>{{2, 0}, {0, 0}}));
  clock->advance(60s);
  loop.runUntilIdle();
  EXPECT_EQ(hot->got.size(), 2u);  // a completed page stops the timer
}

TEST_F(AgentFixture, APrefetchedPageIsReadyAtOnceForTheRowsItHolds) {
  files->saveHotestIdList(range(1, 60));
  biz->queryHotListDetail(0, 20, 10, false);
  detailsReply(id(kHot, 0), range(1, 20));
  detailsReply(id(kHot, 20), range(21, 30));
  takeSent();
  biz->queryHotListDetail(20, 10, 10, false);
  loop.runUntilIdle();
  EXPECT_EQ(hot->got, (std::vector<Page>{{0, 0}, {0, 20}}));
  // Only the next prefetch goes out.
  EXPECT_EQ(takeSent(), (std::vector<Sent>{{17, id(kHot, 30), range(31, 40)}}));

  // More rows than were prefetched: the page is fetched, not reported at once.
  detailsReply(id(kHot, 30), range(31, 40));
  biz->queryHotListDetail(30, 20, 10, false);
  loop.runUntilIdle();
  EXPECT_EQ(hot->got.size(), 2u);
  EXPECT_EQ(takeSent().front(), (Sent{19, id(kHot, 30), range(31, 40)}));
}

TEST_F(AgentFixture, AnAnswerCompletesOnlyTheAgentThatAsked) {
  files->saveHotestIdList(range(1, 20));
  files->saveLatestIdList(range(101, 120));
  biz->queryHotListDetail(0, 20, 10, false);
  biz->queryRecentListDetail(0, 20, 10, false);
  detailsReply(id(kHot, 0), range(1, 20));
  EXPECT_EQ(hot->got, (std::vector<Page>{{0, 0}}));
  EXPECT_TRUE(latest->got.empty());
  detailsReply("0", range(101, 120));  // an id no agent of ours uses
  detailsReply("-1", {});
  EXPECT_TRUE(latest->got.empty());
  detailsReply(id(kLatest, 0), range(101, 120));
  EXPECT_EQ(latest->got, (std::vector<Page>{{0, 0}}));
  EXPECT_EQ(hot->got.size(), 1u);
}

TEST_F(AgentFixture, ANewPageLeavesAnswersOfTheOldOneUnmatched) {
  files->saveHotestIdList(range(1, 60));
  biz->queryHotListDetail(0, 20, 0, false);
  biz->queryHotListDetail(40, 20, 0, false);
  detailsReply(id(kHot, 0), range(1, 20));
  EXPECT_TRUE(hot->got.empty());
  detailsReply(id(kHot, 40), range(41, 60));
  EXPECT_EQ(hot->got, (std::vector<Page>{{0, 40}}));
}

TEST_F(AgentFixture, AUsersListAsksFromThePageStart) {
  auto his = PageRecorder<SignalSocHisPageNotify>::connect();
  biz->queryHisListDetail(5, 20, 10, 10, false);
  EXPECT_EQ(takeSent(), (std::vector<Sent>{Sent{51, "", {20, 10}}}));
  EXPECT_TRUE(his->got.empty());
}

TEST_F(AgentFixture, AUsersListPastTheHeldIdsAsksForFiftyMore) {
  auto his = PageRecorder<SignalSocHisPageNotify>::connect();
  files->savePublishedList(5, range(1, 20));
  biz->queryHisListDetail(5, 0, 20, 0, false);
  takeSent();
  // Pulling up past the held list: the next chunk, as for the other lists, not the page's rows.
  biz->queryHisListDetail(5, 20, 10, 10, false);
  EXPECT_EQ(takeSent(), (std::vector<Sent>{Sent{51, "", {20, 50}}}));
  EXPECT_TRUE(his->got.empty());
}

// One loader serves every user's list: after another user's list was shown, pulling up the first
// user's list pages through his own held ids, not past the other user's shorter list.
TEST_F(AgentFixture, AUsersListAfterAnotherUsersPagesThroughHisOwnIds) {
  auto his = PageRecorder<SignalSocHisPageNotify>::connect();
  files->savePublishedList(5, range(1, 40));
  cacheDetails(range(1, 40));
  biz->queryHisListDetail(5, 0, 20, 0, false);
  takeSent();
  biz->queryHisListDetail(6, 0, 20, 0, true);
  EXPECT_EQ(takeSent(), (std::vector<Sent>{Sent{51, "", {0, 20}}}));
  pb::ZSoc owners;
  owners.set_uri(static_cast<pb::SocUri>(52));
  owners.mutable_recordingquerybyownerack()->set_owneruid(6);
  for (auto id : range(101, 102)) owners.mutable_recordingquerybyownerack()->add_recordinglist(id);
  receive(owners);
  takeSent();

  biz->queryHisListDetail(5, 20, 10, 0, false);
  EXPECT_EQ(takeSent(), (std::vector<Sent>{{19, id(SocRecordingRequestAgent::kHis, 20), range(21, 30)}}));
  EXPECT_EQ(files->getPublishedIdList(5), range(1, 40));
}

TEST_F(AgentFixture, ARefreshAsksForTheListAgainAndAnEmptyListEndsThePage) {
  latestListReply({});
  files->saveLatestIdList({});
  // A refresh never serves from the held list: it asks again and waits.
  biz->queryRecentListDetail(0, 20, 10, true);
  EXPECT_EQ(takeSent(), (std::vector<Sent>{Sent{1, "", {0, 50}}}));
  latestListReply({});
  EXPECT_EQ(latest->got, (std::vector<Page>{{4, 0}}));
}

// Where the page signals of the hot and latest lists are delivered.
struct PageThreads : std::enable_shared_from_this<PageThreads> {
  static std::shared_ptr<PageThreads> connect() {
    auto threads = std::make_shared<PageThreads>();
    SignalSocHotSegNotify::defaultInstance().connect(threads, &PageThreads::on);
    SignalSocLatestSegNotify::defaultInstance().connect(threads, &PageThreads::on);
    return threads;
  }
  ~PageThreads() {
    SignalSocHotSegNotify::defaultInstance().disconnectAll(this);
    SignalSocLatestSegNotify::defaultInstance().disconnectAll(this);
  }
  void on(const std::int32_t&, const std::int32_t&) { got.push_back(std::this_thread::get_id()); }
  std::vector<std::thread::id> got;
};

// The login answer is handled on the service worker, as the service core does; the loaders it
// asks belong to the main loop (here the test's thread).
struct LoginFixture : AgentFixture {
  void loginAnsweredOnTheWorker() {
    OperationQueue worker(1, "service");
    worker.add([this] { biz->onLoginOk(); });
    worker.waitUntilAllFinished();
  }
  std::vector<std::int32_t> urisSentFrom(std::thread::id thread) const {
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < host->sent.size(); ++i)
      if (host->senders[i] == thread) out.push_back(host->sent[i].uri());
    return out;
  }
  const std::thread::id mainThread = std::this_thread::get_id();
  std::shared_ptr<PageThreads> pageThreads = PageThreads::connect();
};

TEST_F(LoginFixture, ListsAskedAtLoginAreAskedAndAnsweredOnTheMainLoop) {
  loginAnsweredOnTheWorker();
  EXPECT_TRUE(urisSentFrom(mainThread).empty()) << "nothing of the lists before the main loop turns";
  const auto worker = host->uris();
  EXPECT_EQ(std::count(worker.begin(), worker.end(), 3), 0);
  EXPECT_EQ(std::count(worker.begin(), worker.end(), 1), 0);
  takeSent();

  loop.runUntilIdle();
  EXPECT_EQ(urisSentFrom(mainThread), (std::vector<std::int32_t>{3, 1}));
  EXPECT_EQ(takeSent(), (std::vector<Sent>{Sent{3, "", {0, 50}}, Sent{1, "", {0, 50}}}));

  hotListReply(0, range(1, 60));
  latestListReply(range(101, 160));
  detailsReply(id(kHot, 0), range(1, 20));
  detailsReply(id(kLatest, 0), range(101, 120));
  EXPECT_EQ(hot->got, (std::vector<Page>{{0, 0}}));
  EXPECT_EQ(latest->got, (std::vector<Page>{{0, 0}}));
  EXPECT_EQ(pageThreads->got, (std::vector<std::thread::id>{mainThread, mainThread}));
}

TEST_F(LoginFixture, ASignOutBeforeTheMainLoopTurnsIsReportedToTheOpenPagesThere) {
  loginAnsweredOnTheWorker();
  host->loggedIn = false;  // the link dropped right after the login answer
  loop.runUntilIdle();
  EXPECT_EQ(hot->got, (std::vector<Page>{{3, 0}}));
  EXPECT_EQ(latest->got, (std::vector<Page>{{3, 0}}));
  EXPECT_EQ(pageThreads->got, (std::vector<std::thread::id>{mainThread, mainThread}));
  const auto sent = host->uris();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 3) + std::count(sent.begin(), sent.end(), 1), 0);
}

// The lists over the real messaging core: a page opened while signed out asks the core, which
// logs in again when the network is there and only reports the page refused when it is not.
struct OverTheCore : zorva::testing::BizLoopTest {
  OverTheCore() {
    FileService::Environment env;
    env.documents = dir.path();
    env.myUid = [] { return 77; };
    env.myImid = [] { return 5077; };
    env.clock = clock;
    files = std::make_shared<FileService>(env);
    soc = SocBiz::create(std::make_shared<ImBizSocHost>(biz), loop, files);
    loop.runUntilIdle();
  }
  ~OverTheCore() override { ReachabilitySource::setFactory(nullptr); }

  test::TempDir dir;
  std::shared_ptr<FileService> files;
  std::shared_ptr<SocBiz> soc;
  std::shared_ptr<PageRecorder<SignalSocHotSegNotify>> hot = PageRecorder<SignalSocHotSegNotify>::connect();
};

TEST_F(OverTheCore, APageOpenedSignedOutLogsInAgainWhenTheNetworkIsThere) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> route;
    std::size_t logins;
  };
  const Case cases[] = {
      {"network reachable", ReachabilityFlag::kReachable, 1},
      {"no route", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReachabilitySource::setFactory(
        [route = c.route](const ReachabilityTarget&) { return std::make_unique<test::FixedRoute>(route); });
    net->logins.clear();
    hot->got.clear();
    biz->isBooting = false;
    biz->userName = "alice";
    biz->password = "secret";
    biz->setAutoRelogin(true);
    biz->state.loginedSuccess = false;
    soc->queryHotListDetail(20, 20, 10, false);
    loop.runUntilIdle();
    EXPECT_EQ(hot->got, (std::vector<Page>{{3, 20}}));
    EXPECT_EQ(net->logins.size(), c.logins);
    EXPECT_EQ(net->sentCount(), 0u) << "no list request while signed out";
  }
}

}  // namespace
}  // namespace zorva
