// The incoming dispatch on a real account database: 10,000 mixed envelopes (member lists of 600,
// buddy messages, receipts) parsed and handed to their handlers, beside the same envelopes only
// parsed (the peer), and one member list of 600 alone for the time per 1,000 members.
// BM_DispatchMixedEnvelopes calls the handlers directly, outside any batch: every statement commits
// on its own, with a sync each, which is what the client no longer does.
// BM_DispatchMixedEnvelopesThroughTheQueue is the client's own road: the link reads the envelopes on
// the main loop, each into a region of its own, and stops reading while many wait for the messaging
// core; they arrive on the core's queue, envelopes waiting together are stored in one transaction
// (write-ahead journal, a sync per commit) and acknowledged after it; its time over
// BM_ParseMixedEnvelopes (the library's own parse, onto the heap) is the ratio the goal of 8x is
// about. BM_ParseMixedEnvelopesIntoRegions parses as the link does, for comparison. BM_DispatchMixedEnvelopesHeardThroughTheQueue is the same with
// a listener for the buddy messages: each one it hears is committed before it is told, without a
// sync, and the batch syncs once before its receipts leave; the same goal of 8x holds for it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/logging/Logger.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace {

using namespace zorva;

constexpr int kEnvelopes = 10000;
constexpr int kMembers = 600;
constexpr std::int32_t kOwnUid = 1000;
constexpr std::int32_t kChannel = 10;

std::filesystem::path dataDir() {
  if (const char* dir = std::getenv("ZORVA_DATA_DIR")) return dir;
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";
}

std::string memberList() {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeSubsessionUserListAck);
  auto* ack = envelope.mutable_subsessionuserlistack();
  ack->set_result(static_cast<pb::SubSessionUserListAck_Result>(0));
  ack->set_subsessionid(kChannel);
  for (int i = 0; i < kMembers; ++i) {
    auto* member = ack->add_userinfolist();
    member->mutable_userinfo()->set_uid(static_cast<std::uint32_t>(5000 + i));
    member->mutable_userinfo()->set_nickname("member " + std::to_string(i));
    auto* role = member->add_roles();
    role->set_sid(kChannel);
    role->set_role(pb::ChannelRole25);
  }
  return ZProtoCodec::serialize(envelope);
}

std::string buddyMessage(std::uint32_t msgId) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeImMsgReceivedReq);
  auto* msg = envelope.mutable_immsgreceivedreq()->add_msglist();
  msg->mutable_id()->set_msgid(msgId);
  msg->mutable_id()->set_peerid(100 + msgId % 50);
  msg->set_sendtime(1'700'000'000);
  msg->set_msgtext("hello number " + std::to_string(msgId));
  return ZProtoCodec::serialize(envelope);
}

std::string receipt(std::uint32_t msgId) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeImMsgReachedServer);
  auto* id = envelope.mutable_immsgreachedserver()->add_msglist();
  id->set_msgid(msgId);
  id->set_peerid(100);
  return ZProtoCodec::serialize(envelope);
}

// One envelope in ten is a member list, the rest alternate buddy messages and receipts; message ids
// start at `base` so every run stores new messages.
std::vector<std::string> mixed(std::uint32_t base) {
  std::vector<std::string> out;
  out.reserve(kEnvelopes);
  const std::string members = memberList();
  for (int i = 0; i < kEnvelopes; ++i) {
    if (i % 10 == 0) {
      out.push_back(members);
    } else if (i % 2 == 0) {
      out.push_back(buddyMessage(base + static_cast<std::uint32_t>(i)));
    } else {
      out.push_back(receipt(base + static_cast<std::uint32_t>(i)));
    }
  }
  return out;
}

struct Fixture {
  Fixture() : folder(std::filesystem::temp_directory_path() / ("dispatch_bench_" + std::to_string(::getpid()))) {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    std::filesystem::create_directories(folder);
    // The log goes to the run's own folder, as a client's does that has been in use for more than a
    // day: its day file records yesterday too (on the first day the file is read again per line).
    const auto today = static_cast<std::int32_t>(std::time(nullptr) / 86400);
    std::ofstream days(folder / std::string(Logger::kDayFileName), std::ios::binary);
    for (const std::int32_t day : {today, today - 1})
      for (int shift = 0; shift < 32; shift += 8) days.put(static_cast<char>((day >> shift) & 0xff));
    days.close();
    Logger::setShared(std::make_shared<Logger>(folder));
    store = std::make_shared<DBCenter>(folder, dataDir(), std::make_shared<DetachedStorePort>());
    store->setOwnUid(kOwnUid);
    if (!store->InitAndCopyDBFile(DBCenter::kTemplateName, "bench")) std::abort();
    DBCenter::setShared(store);
    info = std::make_shared<DBMyInfo>(folder, dataDir(), std::make_shared<DetachedStorePort>());
    info->setUid(kOwnUid);
    DBMyInfo::setShared(info);
    biz = std::make_shared<ImBiz>(loop);
    handler = std::make_shared<ImReceivedPakHandler>(*biz);
    handler->services().channel->setCurrentSid(kChannel);
    handler->services().channel->setTopSid(kChannel);
  }
  ~Fixture() {
    handler.reset();
    biz.reset();
    DBCenter::setShared(nullptr);
    DBMyInfo::setShared(nullptr);
    store.reset();
    RunLoop::setMain(nullptr);
    Logger::setShared(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
  RunLoop loop;
  std::shared_ptr<DBCenter> store;
  std::shared_ptr<DBMyInfo> info;
  std::shared_ptr<ImBiz> biz;
  std::shared_ptr<ImReceivedPakHandler> handler;
};

void BM_DispatchMixedEnvelopes(benchmark::State& state) {
  Fixture fixture;
  std::uint32_t base = 1;
  for (auto _ : state) {
    state.PauseTiming();
    const auto envelopes = mixed(base);
    base += kEnvelopes;
    state.ResumeTiming();
    for (const auto& bytes : envelopes) {
      auto parsed = ZProtoCodec::parseUnique(bytes);
      BizDataArray data;
      benchmark::DoNotOptimize(fixture.handler->toHandler(*parsed.value(), data));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEnvelopes);
  state.counters["envelopes_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kEnvelopes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DispatchMixedEnvelopes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The client's own road: the envelopes given to the messaging core's queue as the link gives them.
void dispatchThroughTheQueue(benchmark::State& state, Fixture& fixture) {
  fixture.biz->setIncomingHandler(fixture.handler);
  std::uint32_t base = 1;
  // The bytes as they came from the link outlive the timed part, as the peer's do: freeing the
  // previous run's 10,000 buffers is no part of the dispatch.
  std::vector<std::string> envelopes;
  for (auto _ : state) {
    state.PauseTiming();
    envelopes = mixed(base);
    base += kEnvelopes;
    state.ResumeTiming();
    // The link reads on the main loop, a read of at most 2 KB per pass of it (here a whole
    // envelope, more than the client ever parses at once), each envelope into a region of its own;
    // between reads the loop runs what the messaging core's worker handed it. Like the link, the
    // reading stops while the core holds it back (many envelopes waiting) and goes on when the core
    // resumes it. The loop runs as the client's does, blocked between events, until the serial queue
    // has come past every envelope and its last results were delivered.
    std::size_t next = 0;
    std::function<void()> read = [&] {
      fixture.biz->ProtocolPakArrived(ZProtoCodec::parseShared(envelopes[next]).value());
      if (++next == envelopes.size()) {
        fixture.biz->taskQueue().add([&] { fixture.loop.post([&] { fixture.loop.stop(); }); });
        return;
      }
      if (!fixture.biz->holdReading([&] { read(); })) fixture.loop.post(read);
    };
    fixture.loop.post(read);
    fixture.loop.run();
  }
  fixture.biz->setIncomingHandler(nullptr);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEnvelopes);
  state.counters["envelopes_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kEnvelopes, benchmark::Counter::kIsRate);
}

void BM_DispatchMixedEnvelopesThroughTheQueue(benchmark::State& state) {
  Fixture fixture;
  dispatchThroughTheQueue(state, fixture);
}
BENCHMARK(BM_DispatchMixedEnvelopesThroughTheQueue)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same road with a listener for the buddy messages, as the buddy list always is: each message
// it hears ends a transaction of the batch before the listener is told.
void BM_DispatchMixedEnvelopesHeardThroughTheQueue(benchmark::State& state) {
  Fixture fixture;
  struct Listener : ImBizNotificationToUIDelegate {
    void BizNotificationToUI(std::int32_t, std::int32_t, const BizDataArray&) override { ++heard; }
    int heard = 0;
  };
  auto listener = std::make_shared<Listener>();
  fixture.biz->addProtocolListener(listener, {pb::ZProto_TypeImMsgReceivedReq});
  dispatchThroughTheQueue(state, fixture);
  fixture.biz->removeListener(listener.get());
  state.counters["heard"] = listener->heard;
}
BENCHMARK(BM_DispatchMixedEnvelopesHeardThroughTheQueue)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The peer: the same envelopes parsed, with no handler and no store.
void BM_ParseMixedEnvelopes(benchmark::State& state) {
  const auto envelopes = mixed(1);
  for (auto _ : state) {
    for (const auto& bytes : envelopes) benchmark::DoNotOptimize(ZProtoCodec::parseUnique(bytes));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEnvelopes);
}
BENCHMARK(BM_ParseMixedEnvelopes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same envelopes parsed as the link parses them, each into a region of its own.
void BM_ParseMixedEnvelopesIntoRegions(benchmark::State& state) {
  const auto envelopes = mixed(1);
  for (auto _ : state) {
    for (const auto& bytes : envelopes) benchmark::DoNotOptimize(ZProtoCodec::parseShared(bytes));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEnvelopes);
}
BENCHMARK(BM_ParseMixedEnvelopesIntoRegions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemberListOf600(benchmark::State& state) {
  Fixture fixture;
  const auto bytes = memberList();
  for (auto _ : state) {
    auto parsed = ZProtoCodec::parseUnique(bytes);
    BizDataArray data;
    benchmark::DoNotOptimize(fixture.handler->toHandler(*parsed.value(), data));
  }
  state.counters["seconds_per_1000_members"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kMembers / 1000.0,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemberListOf600)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
