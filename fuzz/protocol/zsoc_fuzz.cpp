// Feeds arbitrary bytes to the recordings envelope's parse entry point. Whatever parses must
// serialize, parse again and serialize to the same bytes, and its own kind's message must read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/recordings/ZSocCodec.h"
#include "protocol/recordings/ZSocFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = zorva::ZSocCodec::parse(bytes);
  if (!parsed.ok()) return 0;
  const zorva::pb::ZSoc& envelope = parsed.value();
  (void)zorva::ZSocFields::messageOfKind(envelope);
  if (const auto* answer = zorva::ZSocFields::messageOrDefault(envelope)) (void)answer->ByteSizeLong();
  (void)envelope.IsInitialized();

  std::string first = zorva::ZSocCodec::serialize(envelope);
  if (first.size() != envelope.ByteSizeLong()) std::abort();
  auto again = zorva::ZSocCodec::parse(first);
  if (!again.ok()) std::abort();
  if (zorva::ZSocCodec::serialize(again.value()) != first) std::abort();
  return 0;
}
