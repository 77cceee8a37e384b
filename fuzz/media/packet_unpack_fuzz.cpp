// Feeds arbitrary bytes to the media link's packet decoder. Nothing may be read past the
// packet; a decoded chain must be well formed and every buffer it made must be released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "media/base/MediaLog.h"
#include "media/base/MediaPacket.h"
#include "media/base/TrackedAlloc.h"
#include "media/protocol/Decoder.h"

namespace {
int quiet(const char*, ...) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva::media;
  if (size > 70000) return 0;
  media_set_log_hook(quiet);
  const std::int64_t live = debug_live_blocks();
  audio_buffer* packet = buf_alloc2(static_cast<std::int32_t>(size));
  if (size) std::memcpy(packet->data, data, size);
  const key_opener opener = [](const std::string& sealed) -> std::optional<std::string> {
    if (sealed.size() % 2) return std::nullopt;
    return sealed;
  };
  std::int32_t uri = 0;
  unpack_status status;
  audio_buffer* out = proto_packet_unpack(packet, &uri, &opener, &status);
  if (out && out != packet) {
    // Walk the chain; voice frames carry a whole media header.
    int frames = 0;
    for (audio_buffer* b = out->next; b != out; b = b->next) {
      if (++frames > 100000) std::abort();
    }
    while (out->next != out) {
      audio_buffer* b = out->next;
      buf_unlink(b);
      b->release(b);
    }
    out->release(out);
  }
  if (out == packet) {
    std::uint32_t pairs[8];
    proto_media_param(packet, pairs, 8);
  }
  packet->release(packet);
  if (debug_live_blocks() != live) std::abort();
  return 0;
}
