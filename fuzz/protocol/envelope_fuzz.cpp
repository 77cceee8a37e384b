// Feeds arbitrary bytes to the envelope's parse entry points. Whatever parses must serialize, parse
// again and serialize to the same bytes; the raw-data entry reads the same bytes behind a 4-byte
// prefix, and the link's entry (into a region) reads them as the heap entry does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/envelope/ZProtoCodec.h"
#include "tests/protocol/support/ZProtoFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view payload(reinterpret_cast<const char*>(data), size);
  auto parsed = zorva::ZProtoCodec::parseUnique(payload);
  const auto raw = zorva::ZProtoCodec::parseProtoRawData(std::string("\0\0\0\0", 4) + std::string(payload));
  if (raw.ok() != parsed.ok() && !payload.empty()) std::abort();
  // The link's entry, into a region of its own, reads alike.
  const auto shared = zorva::ZProtoCodec::parseShared(payload);
  if (shared.ok() != parsed.ok()) std::abort();
  if (!parsed.ok()) return 0;
  if (zorva::ZProtoCodec::serialize(*shared.value()) != zorva::ZProtoCodec::serialize(*parsed.value())) std::abort();
  const zorva::pb::ZProto& envelope = *parsed.value();
  (void)zorva::ZProtoFields::messageOfKind(envelope);
  (void)envelope.IsInitialized();

  std::string first = zorva::ZProtoCodec::serialize(envelope);
  if (first.size() != envelope.ByteSizeLong()) std::abort();
  auto again = zorva::ZProtoCodec::parseUnique(first);
  if (!again.ok()) std::abort();
  if (zorva::ZProtoCodec::serialize(*again.value()) != first) std::abort();
  return 0;
}
