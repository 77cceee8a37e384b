// Envelope parse and serialise per message, in time and heap allocations, for a heartbeat and a
// login answer with its address lists. The peer is libprotobuf's own parse without our limits
// and with an arena, measured in the same run. "ours" parses by value, "ours_receive_path" merges
// into a fresh envelope as the link does; "ours_on_heap" adds the envelope's own allocation.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <google/protobuf/arena.h>

#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/envelope/requests/LinkRequests.h"

namespace {

std::atomic<std::size_t> allocations{0};

}  // namespace

// Out of line, so the compiler does not pair these with the library's own new and delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using zorva::pb::ZProto;

std::string heartbeat() { return zorva::toProtobuf::toHeartBeatReq(); }

std::string loginAnswer() {
  ZProto envelope;
  envelope.set_uri(zorva::pb::ZProto_TypeLoginAck);
  zorva::pb::LoginAck* ack = envelope.mutable_loginack();
  ack->set_result(zorva::pb::LoginAckResultSuccess);
  ack->set_uid(123456789);
  ack->set_cookie(std::string(48, 'c'));
  ack->set_cookiekeyver(3);
  ack->set_passport("13800000000");
  ack->set_servertime(1700000000);
  for (int i = 0; i < 10; ++i) {
    std::string host = "http://media" + std::to_string(i) + ".example.net:8080/path/";
    ack->add_imagedownloadurllist(host + "img");
    ack->add_imageuploadurllist(host + "user_upl.php");
    ack->add_voicedownloadurllist(host + "snd");
    ack->add_voiceuploadurllist(host + "user_snd.php");
    ack->add_picturedownloadurllist(host + "get_pic.php");
    ack->add_pictureuploadurllist(host + "put_pic.php");
  }
  for (int i = 0; i < 5; ++i) {
    zorva::pb::ServerInfo* server = ack->add_mediaproxyentry();
    server->set_ipv4(0x0100000A + i);
    server->mutable_tcpports()->add_port(8080);
    server->mutable_tcpports()->add_port(443);
    server->mutable_udpports()->add_port(9000 + i);
    server->set_isptype(zorva::pb::IspType1);
  }
  return zorva::ZProtoCodec::serialize(envelope);
}

void reportAllocations(benchmark::State& state, std::size_t before) {
  state.counters["allocs/msg"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                   benchmark::Counter::kAvgIterations);
}

template <std::string (*Make)()>
void ParseOurs(benchmark::State& state) {
  const std::string bytes = Make();
  std::size_t before = allocations.load();
  for (auto _ : state) {
    auto parsed = zorva::ZProtoCodec::parse(bytes);
    benchmark::DoNotOptimize(parsed);
  }
  reportAllocations(state, before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

template <std::string (*Make)()>
void ParseOursOnHeap(benchmark::State& state) {
  const std::string bytes = Make();
  std::size_t before = allocations.load();
  for (auto _ : state) {
    auto parsed = zorva::ZProtoCodec::parseUnique(bytes);
    benchmark::DoNotOptimize(parsed);
  }
  reportAllocations(state, before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// What the link's receive path does: a fresh envelope on the stack, merged with our limits.
template <std::string (*Make)()>
void MergeOursFresh(benchmark::State& state) {
  const std::string bytes = Make();
  std::size_t before = allocations.load();
  for (auto _ : state) {
    ZProto envelope;
    benchmark::DoNotOptimize(zorva::ZProtoCodec::mergeFrom(envelope, bytes));
  }
  reportAllocations(state, before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

template <std::string (*Make)()>
void ParsePeerPlain(benchmark::State& state) {
  const std::string bytes = Make();
  std::size_t before = allocations.load();
  for (auto _ : state) {
    ZProto envelope;
    benchmark::DoNotOptimize(envelope.ParsePartialFromString(bytes));
  }
  reportAllocations(state, before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

template <std::string (*Make)()>
void ParsePeerArena(benchmark::State& state) {
  const std::string bytes = Make();
  std::size_t before = allocations.load();
  for (auto _ : state) {
    google::protobuf::Arena arena;
    auto* envelope = google::protobuf::Arena::CreateMessage<ZProto>(&arena);
    benchmark::DoNotOptimize(envelope->ParsePartialFromString(bytes));
  }
  reportAllocations(state, before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

template <std::string (*Make)()>
void Serialize(benchmark::State& state) {
  const ZProto envelope = zorva::ZProtoCodec::parse(Make()).value();
  std::size_t before = allocations.load();
  for (auto _ : state) {
    std::string bytes = zorva::ZProtoCodec::serialize(envelope);
    benchmark::DoNotOptimize(bytes);
  }
  reportAllocations(state, before);
}

void BuildHeartbeatRequest(benchmark::State& state) {
  std::size_t before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(zorva::toProtobuf::toHeartBeatReq());
  reportAllocations(state, before);
}

BENCHMARK_TEMPLATE(ParseOurs, heartbeat)->Name("Parse/Heartbeat/ours");
BENCHMARK_TEMPLATE(ParseOursOnHeap, heartbeat)->Name("Parse/Heartbeat/ours_on_heap");
BENCHMARK_TEMPLATE(MergeOursFresh, heartbeat)->Name("Parse/Heartbeat/ours_receive_path");
BENCHMARK_TEMPLATE(ParsePeerPlain, heartbeat)->Name("Parse/Heartbeat/libprotobuf");
BENCHMARK_TEMPLATE(ParsePeerArena, heartbeat)->Name("Parse/Heartbeat/libprotobuf_arena");
BENCHMARK_TEMPLATE(ParseOurs, loginAnswer)->Name("Parse/LoginAck/ours");
BENCHMARK_TEMPLATE(ParseOursOnHeap, loginAnswer)->Name("Parse/LoginAck/ours_on_heap");
BENCHMARK_TEMPLATE(MergeOursFresh, loginAnswer)->Name("Parse/LoginAck/ours_receive_path");
BENCHMARK_TEMPLATE(ParsePeerPlain, loginAnswer)->Name("Parse/LoginAck/libprotobuf");
BENCHMARK_TEMPLATE(ParsePeerArena, loginAnswer)->Name("Parse/LoginAck/libprotobuf_arena");
BENCHMARK_TEMPLATE(Serialize, heartbeat)->Name("Serialize/Heartbeat");
BENCHMARK_TEMPLATE(Serialize, loginAnswer)->Name("Serialize/LoginAck");
BENCHMARK(BuildHeartbeatRequest)->Name("Build/HeartbeatRequest");

}  // namespace

BENCHMARK_MAIN();
