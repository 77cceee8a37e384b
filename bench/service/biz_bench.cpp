// The receive road of the business interface: envelopes handed to ImBiz, decoded one at a time on
// its queue and delivered on the main loop to 1, 10 or 50 listeners, beside the same hand-over
// (a serial queue whose worker waits for the main loop) without the registry.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/PhoneBookContacts.h"

namespace {

using namespace zorva;

class PassHandler : public ImReceivedPakHandlerPort {
 public:
  void resetFetchesAfterLogin(const std::string&) override {}  // no fetch flags here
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

std::vector<std::string> pinyinKeys(std::size_t count) {
  std::vector<std::string> keys;
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    std::string key;
    for (int j = 0; j < 8; ++j) {
      seed = seed * 1103515245u + 12345u;
      key.push_back(static_cast<char>('a' + (seed >> 16) % 26));
    }
    keys.push_back(key);
  }
  return keys;
}

// The phone book's ordered insertion of every contact of a reading, as a reading applies it, beside
// one stable sort of the same contacts (the goal: within 2x).
void BM_PhoneBookOrderedInsertion(benchmark::State& state) {
  const auto keys = pinyinKeys(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    PhoneBookContacts list;
    PhoneBookReading reading(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto contact = std::make_shared<PhoneBookContact>();
      contact->pinyin = keys[i];
      contact->tag = std::to_string(i);
      reading.insert(contact);
    }
    list.takeReading(std::move(reading));
    benchmark::DoNotOptimize(list.phoneBookArray.data());
  }
}
BENCHMARK(BM_PhoneBookOrderedInsertion)->Arg(500)->Arg(5000);

void BM_PhoneBookSortOnce(benchmark::State& state) {
  const auto keys = pinyinKeys(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::shared_ptr<PhoneBookContact>> contacts;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto contact = std::make_shared<PhoneBookContact>();
      contact->pinyin = keys[i];
      contact->tag = std::to_string(i);
      contacts.push_back(contact);
    }
    std::stable_sort(contacts.begin(), contacts.end(), [](const auto& a, const auto& b) { return a->pinyin < b->pinyin; });
    benchmark::DoNotOptimize(contacts.data());
  }
}
BENCHMARK(BM_PhoneBookSortOnce)->Arg(500)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
