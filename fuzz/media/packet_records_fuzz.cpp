// Arbitrary bytes read by each packet record of the media link (the first byte picks the record).
// Nothing may be read past the bytes; a record that reads must write bytes that read back to it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "media/protocol/Records.h"

namespace {

using namespace zorva::media;

template <typename Record>
void check(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> exact(data, data + size);
  Record record;
  if (Record::parseFrom(exact.data(), exact.size(), record) != zorvap::parsed::ok) return;
  std::string again;
  try {
    Record copy = record;  // writing a key exchange empties its record
    copy.serialTo(again);
  } catch (const sox::WireError&) {
    return;  // a field too long to write again (a text record's length is 32 bits, the message's 16)
  }
  Record back;
  if (Record::parseFrom(reinterpret_cast<const std::uint8_t*>(again.data()), again.size(), back) !=
      zorvap::parsed::ok)
    std::abort();
  if (!(back == record)) std::abort();
}

std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t> words(const zorvap::ChatQualityVoice2& r) {
  return {r.seq, r.uid, r.ssid, r.stamp};
}
std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> words(const zorvap::Opaque& r) {
  return {r.ssid, r.uid, r.third};
}

// The records that read into a caller's string (member names it): the words and the string read
// back the same.
template <typename Record>
void check_caller_string(const std::uint8_t* data, std::size_t size, std::string* Record::*member) {
  const std::vector<std::uint8_t> exact(data, data + size);
  std::string read;
  Record record;
  record.*member = &read;
  if (Record::parseFrom(exact.data(), exact.size(), record) != zorvap::parsed::ok) return;
  std::string again;
  record.serialTo(again);  // the string was read from a 16-bit count: it fits again
  std::string read_again;
  Record back;
  back.*member = &read_again;
  if (Record::parseFrom(reinterpret_cast<const std::uint8_t*>(again.data()), again.size(), back) !=
      zorvap::parsed::ok)
    std::abort();
  if (read_again != read || words(back) != words(record)) std::abort();
}

// The parameters read into an array of pairs: never more than it holds, in ascending key order.
void check_param_pairs(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  const std::int32_t n = data[0] % 9;
  const std::vector<std::uint8_t> exact(data + 1, data + size);
  std::uint32_t out[9];
  std::fill(std::begin(out), std::end(out), 0xA5A5A5A5u);
  std::int32_t pairs = -1;
  const zorvap::parsed result = zorvap::MediaParam::parseFrom(exact.data(), exact.size(), out, n, pairs);
  if (pairs < 0 || pairs > n / 2 || (result != zorvap::parsed::ok && pairs != 0)) std::abort();
  for (std::int32_t k = 2 * pairs; k < 9; ++k) {
    if (out[k] != 0xA5A5A5A5u) std::abort();
  }
  for (std::int32_t k = 1; k < pairs; ++k) {
    if (out[2 * k] <= out[2 * (k - 1)]) std::abort();
  }
}

// A report reads as a sum and a count of its values, which it does not write again.
void check_report(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> exact(data, data + size);
  zorvap::RttMeasure record;
  if (zorvap::RttMeasure::parseFrom(exact.data(), exact.size(), record) != zorvap::parsed::ok) return;
  if (record.rtt_count > size / 12) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 70000) return 0;
  const std::uint8_t* body = data + 1;
  const std::size_t length = size - 1;
  switch (data[0] % 22) {
    case 0: check<zorvap::MediaStop>(body, length); break;
    case 1: check<zorvap::PacketLost>(body, length); break;
    case 2: check<zorvap::PacketLost2>(body, length); break;
    case 3: check<zorvap::PacketNotifyNum>(body, length); break;
    case 4: check<zorvap::SubChanNotify>(body, length); break;
    case 5: check<zorvap::SessionPubText>(body, length); break;
    case 6: check<zorvap::SessionVoice>(body, length); break;
    case 7: check<zorvap::ChatQualityVoiceRes>(body, length); break;
    case 8: check_report(body, length); break;
    case 9: check<zorvap::ExchangeKey>(body, length); break;
    case 10: check<zorvap::ExchangeKeyRes>(body, length); break;
    case 11: check<zorvap::LoginMediaProxy>(body, length); break;
    case 12: check<zorvap::LoginMediaProxyRes>(body, length); break;
    case 13: check<zorvap::MediaProxyPing>(body, length); break;
    case 14: check<zorvap::MediaProxyPingRes>(body, length); break;
    case 15: check<zorvap::LeaveMediaProxyUdp>(body, length); break;
    case 16: check<zorvap::MobileVoiceTextSwitch>(body, length); break;
    case 17: check<zorvap::MobileVoiceTextSwitchRes>(body, length); break;
    case 18: check<zorvap::MediaParam>(body, length); break;
    case 19: check_caller_string(body, length, &zorvap::ChatQualityVoice2::block); break;
    case 20: check_caller_string(body, length, &zorvap::Opaque::data); break;
    default: check_param_pairs(body, length); break;
  }
  return 0;
}
