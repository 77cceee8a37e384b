// The receive road of the business interface: envelopes handed to ImBiz, decoded one at a time on
// its queue and delivered on the main loop to 1, 10 or 50 listeners, beside the same hand-over
// (a serial queue whose worker waits for the main loop) without the registry.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "service/biz/ImBiz.h"

namespace {

using namespace zorva;

class PassHandler : public ImReceivedPakHandlerPort {
 public:
  std::int32_t toHandler(const pb::ZProto&, BizDataArray& data) override {
    data.emplace_back(ImMsgNotification{});
    return 0;
  }
};

class CountingListener : public ImBizNotificationToUIDelegate {
 public:
  void BizNotificationToUI(std::int32_t, std::int32_t, const BizDataArray&) override { ++calls; }
  std::size_t calls = 0;
};

constexpr int kBatch = 200;

void BM_ImBizDispatch(benchmark::State& state) {
  RunLoop loop;
  loop.bindToCurrentThread();
  RunLoop::setMain(&loop);
  {
    auto biz = std::make_shared<ImBiz>(loop);
    biz->setIncomingHandler(std::make_shared<PassHandler>());
    std::vector<std::shared_ptr<CountingListener>> listeners;
    for (int i = 0; i < state.range(0); ++i) {
      listeners.push_back(std::make_shared<CountingListener>());
      biz->addProtocolListener(listeners.back(), {pb::ZProto_TypeImUserInfoAck});
    }
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeImUserInfoAck);
    for (auto _ : state) {
      const auto target = listeners.front()->calls + kBatch;
      for (int i = 0; i < kBatch; ++i) biz->ProtocolPakArrived(envelope);
      loop.runUntil([&] { return listeners.front()->calls >= target; }, std::chrono::seconds(30));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
  }
  RunLoop::setMain(nullptr);
}
BENCHMARK(BM_ImBizDispatch)->Arg(1)->Arg(10)->Arg(50)->UseRealTime();

void BM_BareHandOver(benchmark::State& state) {
  RunLoop loop;
  loop.bindToCurrentThread();
  OperationQueue queue(1);
  std::size_t delivered = 0;
  for (auto _ : state) {
    const auto target = delivered + kBatch;
    for (int i = 0; i < kBatch; ++i)
      queue.add([&] { loop.perform([&] { ++delivered; }, true); });
    loop.runUntil([&] { return delivered >= target; }, std::chrono::seconds(30));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(BM_BareHandOver)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
