// Arbitrary bytes read by each packet record of the media link (the first byte picks the record).
// Nothing may be read past the bytes; a record that reads must write bytes that read back to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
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
    record.serialTo(again);
  } catch (const sox::WireError&) {
    return;  // a field too long to write again (a text record's length is 32 bits, the message's 16)
  }
  Record back;
  if (Record::parseFrom(reinterpret_cast<const std::uint8_t*>(again.data()), again.size(), back) !=
      zorvap::parsed::ok)
    std::abort();
  if (!(back == record)) std::abort();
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
  switch (data[0] % 9) {
    case 0: check<zorvap::MediaStop>(body, length); break;
    case 1: check<zorvap::PacketLost>(body, length); break;
    case 2: check<zorvap::PacketLost2>(body, length); break;
    case 3: check<zorvap::PacketNotifyNum>(body, length); break;
    case 4: check<zorvap::SubChanNotify>(body, length); break;
    case 5: check<zorvap::SessionPubText>(body, length); break;
    case 6: check<zorvap::SessionVoice>(body, length); break;
    case 7: check<zorvap::ChatQualityVoiceRes>(body, length); break;
    default: check_report(body, length); break;
  }
  return 0;
}
