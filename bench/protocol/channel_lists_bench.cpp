// Decoding the channel's long lists through the protocol codec, beside a bare libprotobuf parse of
// the same bytes in the same run. Items are list entries, so the rate reads as time per entry.
#include <benchmark/benchmark.h>

#include <string>

#include "protocol/envelope/MessageCodec.h"
#include "protocol/messages/channel/Channel.pb.h"

namespace {

std::string memberListBytes(int members) {
  zorva::pb::SubSessionUserListAck ack;
  ack.set_result(zorva::pb::SubSessionUserListAck::ResultSuccess);
  ack.set_subsessionid(301);
  for (int i = 0; i < members; ++i) {
    zorva::pb::SessionUserInfo* member = ack.add_userinfolist();
    member->mutable_userinfo()->set_uid(100000u + static_cast<unsigned>(i));
    member->mutable_userinfo()->set_nickname("member " + std::to_string(i));
    member->mutable_userinfo()->set_gender(zorva::pb::Gender1);
    zorva::pb::SessionUserInfo_UserRole* role = member->add_roles();
    role->set_sid(301);
    role->set_role(zorva::pb::ChannelRole25);
  }
  return zorva::MessageCodec::serialize(ack);
}

std::string subChannelListBytes(int entries) {
  zorva::pb::SubSessionListAllAck tree;
  tree.set_result(zorva::pb::SubSessionListAllAck::ResultSuccess);
  for (int i = 0; i < entries; ++i) {
    zorva::pb::SubSessionListAllAck_SidPidPair* pair = tree.add_idlist();
    pair->set_sid(1000u + static_cast<unsigned>(i));
    pair->set_pid(300u + static_cast<unsigned>(i / 10));
  }
  return zorva::MessageCodec::serialize(tree);
}

template <class T>
void decodeWithCodec(benchmark::State& state, const std::string& wire) {
  for (auto _ : state) {
    auto decoded = zorva::MessageCodec::parse<T>(wire);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class T>
void decodeBare(benchmark::State& state, const std::string& wire) {
  for (auto _ : state) {
    T message;
    benchmark::DoNotOptimize(message.ParsePartialFromString(wire));
    benchmark::DoNotOptimize(message);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Codec_MemberList(benchmark::State& state) {
  decodeWithCodec<zorva::pb::SubSessionUserListAck>(state, memberListBytes(static_cast<int>(state.range(0))));
}
BENCHMARK(Codec_MemberList)->Arg(600)->Arg(5000);

void Libprotobuf_MemberList(benchmark::State& state) {
  decodeBare<zorva::pb::SubSessionUserListAck>(state, memberListBytes(static_cast<int>(state.range(0))));
}
BENCHMARK(Libprotobuf_MemberList)->Arg(600)->Arg(5000);

void Codec_SubChannelList(benchmark::State& state) {
  decodeWithCodec<zorva::pb::SubSessionListAllAck>(state, subChannelListBytes(static_cast<int>(state.range(0))));
}
BENCHMARK(Codec_SubChannelList)->Arg(1000);

void Libprotobuf_SubChannelList(benchmark::State& state) {
  decodeBare<zorva::pb::SubSessionListAllAck>(state, subChannelListBytes(static_cast<int>(state.range(0))));
}
BENCHMARK(Libprotobuf_SubChannelList)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
