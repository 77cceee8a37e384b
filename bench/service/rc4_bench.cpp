// jRC4 against OpenSSL's RC4 on the same buffers, and frames per second between the client link
// and the local service peer over loopback.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/RunLoop.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "service/link/RSA_Helper.h"
#include "service/link/ZTcp.h"
#include "service/link/jRC4.h"
#include "tests/service/support/RsaKeyContext.h"
#include "tools/servicepeer/ServicePeer.h"

namespace {

const std::uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_jRC4(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(state.range(0)), 0x5a);
  zorva::jRC4 cipher(kKey, sizeof(kKey));
  for (auto _ : state) {
    cipher.doFinal(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_jRC4)->Arg(64 << 10)->Arg(1 << 20);

void BM_OpenSslRC4(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(state.range(0)), 0x5a);
  RC4_KEY key;
  RC4_set_key(&key, sizeof(kKey), kKey);
  for (auto _ : state) {
    RC4(&key, buffer.size(), buffer.data(), buffer.data());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenSslRC4)->Arg(64 << 10)->Arg(1 << 20);

using Context = zorva::testing::RsaKeyContext;

class Counter : public zorva::ztcpCallbackDelegate {
 public:
  void OnConnected(int, zorva::ZTcp&) override { connected = true; }
  void OnDisconnected(zorva::ZTcp&) override {}
  void OnReaded(std::string& chunk, int) override { bytes += chunk.size(); }
  bool connected = false;
  std::size_t bytes = 0;
};

// Heartbeat requests sent by the client and answered by the peer, one round trip at a time.
void BM_LoopbackFrames(benchmark::State& state) {
  zorva::servicepeer::ServicePeer peer;
  const auto port = peer.listen("127.0.0.1", 0);
  zorva::RunLoop loop;
  Context context;
  Counter counter;
  auto link = std::make_shared<zorva::ZTcp>(loop, &context, zorva::LinkSettings{});
  link->setCallbackDelegate(&counter);
  link->Connect("127.0.0.1", port);
  if (!loop.runUntil([&] { return counter.connected; }, std::chrono::seconds(5))) {
    state.SkipWithError("no key exchange");
    return;
  }
  zorva::pb::ZProto request;
  request.set_uri(zorva::pb::ZProto_TypeHeartBeatReq);
  const std::string payload = zorva::ZProtoCodec::serialize(request);
  for (auto _ : state) {
    const std::size_t before = counter.bytes;
    std::string copy = payload;
    link->sendDataWithEncrypt(copy);
    loop.runUntil([&] { return counter.bytes > before; }, std::chrono::seconds(5));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  link->setCallbackDelegate(nullptr);
}
BENCHMARK(BM_LoopbackFrames)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
