// Feeds arbitrary bytes, in arbitrary chunks, to the TCP link's framing on receipt (channel::my_read): every packet it gives is
// exactly as long as its first word says, and in clear the packets put together are the bytes fed,
// in order, up to where it stopped. A keyed run must not read past what was fed either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/base/MediaLog.h"
#include "media/net/Channel.h"
#include "media/net/TcpRead.h"
#include "media/protocol/Decoder.h"

namespace {
int quiet(const char*, ...) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva::media;
  media_set_log_hook(quiet);
  if (size < 2) return 0;
  const std::size_t chunk = 1 + data[0] % 64;
  const bool keyed = data[1] & 1;
  data += 2;
  size -= 2;
  tcp_frame_read frame;
  link_rc4 cipher;
  if (keyed) cipher.set_key("fuzz-link-key-16");
  std::string taken;
  bool broken = false;
  for (std::size_t at = 0; at < size && !broken; at += chunk) {
    const std::size_t n = size - at < chunk ? size - at : chunk;
    frame.feed(data + at, n);
    for (;;) {
      audio_buffer* packet = nullptr;
      const auto r = channel::my_read(frame, cipher, &packet);
      if (r == channel::read_result::broken || r == channel::read_result::no_memory) {
        broken = true;
        break;
      }
      if (r == channel::read_result::more) break;
      if (proto_stream_packet_length(packet->data) != packet->length) std::abort();
      taken.append(reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->length));
      packet->release(packet);
    }
  }
  if (taken.size() > size) std::abort();
  if (!keyed && std::memcmp(taken.data(), data, taken.size()) != 0) std::abort();
  return 0;
}
